// The complete rule set of a note, and the small predicates the format and lineage rules share.
#pragma once

#include <string>
#include <string_view>

#include "note/ids.h"
#include "note/model.h"

namespace dulk {

// Checks every rule in a fixed order; the first broken rule's message wins. Clears `error` on success.
bool validate(const Document& document, std::string& error);
// validate for a note read without all its frames' pixels: the file held frameCount frames (their
// layers checked as they were read); the frames kept, if any, must have full layers.
bool validateRead(const Document& document, std::size_t frameCount, std::string& error);

// Exactly 16 hex digits (either case), not all "0".
bool isValidWkid(std::string_view text);

// The identifier with a-f turned into A-F; every other character is kept as it is.
std::string upperId(std::string_view id);

// Two identifiers name the same thing when they differ only in the case of a-f.
bool sameId(std::string_view a, std::string_view b);

}  // namespace dulk
