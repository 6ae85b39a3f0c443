// ASCII text helpers: white space, case folding and hexadecimal digits. None depends on the C locale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace base {

// Space, tab, line feed, carriage return, vertical tab or form feed.
bool isAsciiSpace(char c);

// A copy with A-Z turned into a-z (lowerAscii) or a-z into A-Z (upperAscii); other bytes untouched.
std::string lowerAscii(std::string_view text);
std::string upperAscii(std::string_view text);

// The value of one hexadecimal digit (either case), or -1 for any other character.
int hexValue(char c);

// Two digits a byte, high nibble first, in upper or lower case.
std::string hexText(const std::uint8_t* bytes, std::size_t length, bool upper);

}  // namespace base
