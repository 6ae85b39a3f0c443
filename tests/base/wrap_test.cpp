#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/wrap.h"

namespace {

// Ten units a byte: a line of at most 60 units holds six bytes.
int tenPerByte(const std::string& text) { return static_cast<int>(text.size()) * 10; }

using Lines = std::vector<std::string>;

TEST(WrapWords, FoldsWhiteSpaceAndFillsLinesGreedily) {
    EXPECT_EQ(base::wrapWords(" ab\t cd\n\nef  gh ", 60, tenPerByte, base::LongWords::Keep),
              (Lines{"ab cd", "ef gh"}));
    EXPECT_TRUE(base::wrapWords(" \t\r\n\v\f", 60, tenPerByte, base::LongWords::Break).empty());
}

TEST(WrapWords, AWordWiderThanTheLineStaysWholeOrIsCutBetweenCharacters) {
    // "\xC3\xA9" is one two-byte character: no cut may fall inside it.
    const std::string word = "abcde\xC3\xA9" "fgh";
    EXPECT_EQ(base::wrapWords("x " + word + " y", 60, tenPerByte, base::LongWords::Keep), (Lines{"x", word, "y"}));
    EXPECT_EQ(base::wrapWords("x " + word + " y", 60, tenPerByte, base::LongWords::Break),
              (Lines{"x", "abcde", "\xC3\xA9" "fgh", "y"}));
}

}  // namespace
