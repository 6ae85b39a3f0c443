// The editing rules of the text-entry dialog, free of App so that they are tested alone.
#pragma once

#include <cstddef>
#include <string>

#include "app/shell_types.h"

// The entry holds at most this many bytes through typing and pasting, unless its kind holds less.
inline constexpr std::size_t kEntryLimit = 240;

// The one message of every entry that refuses a control character (base::hasControlCharacter).
inline constexpr const char* kControlCharacterMessage = "Control characters such as tabs cannot be used here.";

// What an entry of one kind holds at most: bytes, or characters (code points) for the nickname.
// Typing and pasting stop there, so that nothing typed is cut away silently at the commit.
struct EntryLimit {
    std::size_t most = kEntryLimit;
    bool characters = false;
};
EntryLimit entryLimit(TextEntryKind kind);
// The text's length in its limit's unit.
std::size_t entryLength(const std::string& text, EntryLimit limit);
// The counter under the field: "12 / 40 bytes", and "Limit reached · " before it once the text
// holds the limit or more.
std::string entryCounterText(const std::string& text, EntryLimit limit);

// Bytes at the start of text that form well-formed UTF-8 without a zero byte: a note or a settings
// file refuses anything else, so nothing after the first bad sequence may enter the buffer.
std::size_t validUtf8Length(const std::string& text);

enum class EntryInput {
    Taken,    // all of it, or as much as the limit left room for
    Refused,  // nothing: it holds a control character
};
// Appends typed or pasted text up to the limit, never splitting a character; nothing once the
// buffer holds the limit or more, and nothing at all when the text holds a control character.
EntryInput appendToEntry(std::string& buffer, const std::string& text, EntryLimit limit = {});
// The clipboard text as pasted: every CR and LF removed (a copied line often ends in one), then
// appended like typing, so any other control character refuses the paste.
EntryInput pasteIntoEntry(std::string& buffer, const std::string& clipboard, EntryLimit limit = {});
// Removes the last character (a lead byte and its continuation bytes).
void eraseLastCharacter(std::string& buffer);
// The text as stored for a nickname: its first 24 characters.
std::string nicknameFrom(const std::string& text);

// How far the field's line moves left so that its end (the caret) stays in view: 0 while the text
// and the caret fit the room, else the overflow.
int entryScroll(int textWidth, int caretWidth, int room);
