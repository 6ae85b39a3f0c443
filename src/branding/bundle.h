// The branding bundle ("branding.config"): a stored ZIP archive of "branding.json" (the three
// names) and "logo.png" (the logo bytes as they are). Any ZIP tool lists and extracts it; the
// reader accepts only the narrow stored form that the writer produces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace branding {

inline constexpr std::size_t kMaxAppNameBytes = 40;
inline constexpr std::size_t kMaxNoteWordBytes = 24;
inline constexpr std::size_t kMaxLogoBytes = 8388608;

struct Bundle {
    std::string app;       // 1 to 40 bytes
    std::string singular;  // 1 to 24 bytes
    std::string plural;    // 1 to 24 bytes
    std::vector<std::uint8_t> logo;  // PNG or JPEG bytes, not decoded here; 1 to 8 MiB
};

// 1 to maxBytes bytes and no control byte (below 32, or 127): the names are stored one a line in
// "branding.ini", so a line feed or any other control byte must never get into one.
bool storableName(const std::string& name, std::size_t maxBytes);

// The text as one JSON string literal: quote and backslash are escaped, bytes 0 to 31 become
// \u00xx in lower case, every other byte (127 and 0x80 and above included) is copied.
std::string jsonEscape(std::string_view text);

// Writes the bundle to path through a temporary sibling that replaces the file only when it is
// complete. False with the message in error when a limit is broken or the file cannot be written.
bool writeConfig(const std::string& path, const Bundle& bundle, std::string& error);

// Reads and checks a bundle. On success all four fields are set. On failure error holds the
// message, the logo is unchanged and the names may hold partly read values.
bool readConfig(const std::string& path, Bundle& bundle, std::string& error);

}  // namespace branding
