// Word wrapping by a measuring function, for any font and any unit.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace base {

enum class LongWords { Keep, Break };

// The words of text (split at ASCII white space, runs of it folded) filled into lines no wider than
// maxWidth by width(), each line's words joined by one space. A word wider than maxWidth stands on a
// line of its own (Keep) or is cut between UTF-8 characters over as many lines as it needs (Break).
std::vector<std::string> wrapWords(const std::string& text, int maxWidth,
                                   const std::function<int(const std::string&)>& width, LongWords longWords);

}  // namespace base
