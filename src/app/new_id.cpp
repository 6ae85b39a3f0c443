/*
 * Draws a random 32-byte key and 16-byte value, then derives the id from both; either draw failing
 * gives an empty string.
 */
#include <array>

#include "app/app.h"
#include "platform/desktop.h"
#include "note/ids.h"

std::string App::newId(const char* purpose) const {
    std::array<std::uint8_t, 32> key{};
    std::array<std::uint8_t, 16> value{};
    if (!desktop::randomBytes(key.data(), key.size())) return "";
    if (!desktop::randomBytes(value.data(), value.size())) return "";
    return dulk::deriveWkid(key, value, purpose);
}
