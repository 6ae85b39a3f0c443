// UTF-8 checks.
#pragma once

#include <string_view>

namespace base {

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, no cut sequence. Zero
// bytes pass: callers that refuse them check separately.
bool validUtf8(std::string_view text);

}  // namespace base
