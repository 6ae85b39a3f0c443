// Small helpers that every module of the application shares. None keeps state.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Case-sensitive suffix test; an empty suffix always matches.
bool endsWith(const std::string& text, const std::string& suffix);
// Cuts a line at every TAB, keeping empty fields: n TABs give n + 1 fields. Only the first `limit`
// fields are kept, as views into the line, and nothing past the end of the last one is read: a
// reply line of millions of fields costs no more than the few its reader uses.
std::vector<std::string_view> splitTabs(std::string_view line, std::size_t limit);
// Local date text "%B %d %Y %H:%M:%S" with English month names; "Unknown" for 0 or out of range.
std::string dateText(std::uint64_t seconds);
// Creates the folder and its parents; failures are ignored.
void ensureDir(const std::string& path);
// The first n code points; invalid bytes count as one character each.
std::string utf8Prefix(const std::string& text, std::size_t n);
// The longest prefix of at most n bytes that does not end inside a multi-byte character.
std::string utf8BytePrefix(const std::string& text, std::size_t n);
// Reads the first line of a text file, without its line end (LF or CR LF); false when none.
bool readFirstLine(const std::string& path, std::string& line);
