#include "transfer/pairing_code.h"

#include <cstdint>
#include <cstdio>

namespace transfer {

bool makePairingCode(const RandomSource& random, std::string& code) {
    // The largest multiple of 1,000,000 that fits in 32 bits, less one: draws above it would make
    // the low codes more likely.
    constexpr std::uint32_t kLargestFair = 4293999999u;
    std::uint32_t r = 0;
    do {
        unsigned char bytes[4];
        if (!random(bytes, sizeof bytes)) return false;
        r = static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
            static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
    } while (r > kLargestFair);
    const std::uint32_t v = r % 1000000u;
    char text[8];
    std::snprintf(text, sizeof text, "%03u-%03u", static_cast<unsigned>(v / 1000), static_cast<unsigned>(v % 1000));
    code = text;
    return true;
}

}  // namespace transfer
