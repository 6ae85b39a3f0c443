// The text forms the gallery protocol carries: upper-case hex, Base64 and form percent encoding.
// Pure, stateless, safe on any thread; none of them reports an error.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Bytes as upper-case hexadecimal, high nibble first, no separators.
std::string hexEncode(const std::uint8_t* bytes, std::size_t length);
template <std::size_t N>
std::string hexEncode(const std::array<std::uint8_t, N>& bytes) { return hexEncode(bytes.data(), N); }

// Standard Base64 with "=" padding and no line breaks.
std::string base64Encode(const std::vector<std::uint8_t>& bytes);
// Lenient: skips characters outside the alphabet, stops at the first "=", drops leftover bits.
std::vector<std::uint8_t> base64Decode(std::string_view text);

// Keeps A-Z a-z 0-9 - . _ ~; every other byte becomes %XX in upper case (a blank is %20).
std::string percentEncode(const std::string& text);
// Lenient: "+" is a blank, a malformed "%" stays literal; the result is not checked for UTF-8.
std::string percentDecode(std::string_view text);
