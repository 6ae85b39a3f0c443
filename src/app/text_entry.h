// The editing rules of the text-entry dialog, free of App so that they are tested alone.
#pragma once

#include <cstddef>
#include <string>

// The entry holds at most this many bytes through typing and pasting.
inline constexpr std::size_t kEntryLimit = 240;

// Bytes at the start of text that form well-formed UTF-8 without a zero byte: a note or a settings
// file refuses anything else, so nothing after the first bad sequence may enter the buffer.
std::size_t validUtf8Length(const std::string& text);
// Appends typed or pasted text up to the limit, never splitting a character; nothing once the
// buffer holds the limit or more.
void appendToEntry(std::string& buffer, const std::string& text);
// The clipboard text as pasted: every CR and LF removed, then appended like typing.
void pasteIntoEntry(std::string& buffer, const std::string& clipboard);
// Removes the last character (a lead byte and its continuation bytes).
void eraseLastCharacter(std::string& buffer);
// The text as stored for a nickname: its first 24 characters.
std::string nicknameFrom(const std::string& text);
