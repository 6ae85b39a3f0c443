// The branding bundle ("branding.config"): a stored ZIP archive of "branding.json" (the three
// names) and "logo.png" (the logo bytes as they are). Any ZIP tool lists and extracts it; the
// reader accepts only the narrow stored form that the writer produces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "branding/name_rule.h"

namespace branding {

inline constexpr std::size_t kMaxLogoBytes = 8388608;

struct Bundle {
    std::string app;       // 1 to 40 bytes
    std::string singular;  // 1 to 24 bytes
    std::string plural;    // 1 to 24 bytes
    std::vector<std::uint8_t> logo;  // PNG or JPEG bytes, not decoded here; 1 to 8 MiB
};

// The text as one JSON string literal: quote and backslash are escaped, bytes 0 to 31 become
// \u00xx in lower case, every other byte (127 and 0x80 and above included) is copied.
std::string jsonEscape(std::string_view text);

// Writes the bundle to path through a temporary sibling that replaces the file only when it is
// complete. False with the message in error when a limit is broken or the file cannot be written.
bool writeConfig(const std::string& path, const Bundle& bundle, std::string& error);

// Reads and checks a bundle. On success all four fields are set; the names are checked for their
// lengths only, and an importer applies the name rule (name_rule.h) before it stores them. On failure error holds the
// message, the logo is unchanged and the names may hold partly read values.
bool readConfig(const std::string& path, Bundle& bundle, std::string& error);

}  // namespace branding
