// UTF-8 checks.
#pragma once

#include <string_view>

namespace base {

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, no cut sequence. Zero
// bytes pass: callers that refuse them check separately.
bool validUtf8(std::string_view text);

// A control character: C0 (U+0000 to U+001F, tab and line breaks among them), DEL (U+007F) or C1
// (U+0080 to U+009F, encoded C2 80 to C2 9F). The one rule of every text a user enters: such a
// character draws as a box, breaks a one-line settings file and can hide what a name really says.
// UTF-8 validity is validUtf8's to judge; a broken sequence is not looked into here.
bool hasControlCharacter(std::string_view text);

}  // namespace base
