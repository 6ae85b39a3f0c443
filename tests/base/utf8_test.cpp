/*
 * Checks the UTF-8 validator on hand-picked good and broken sequences, then runs it and the
 * control character search over every Unicode scalar value. The sweep makes its text with an
 * encoder of its own, so the library's results are compared with something independent of it.
 */
#include <gtest/gtest.h>

#include "base/utf8.h"

#include <string>

namespace {

struct Utf8Case {
    // Ends at the first zero byte, so a case cannot contain one.
    const char* bytes;
    bool valid;
};
class Utf8Check : public testing::TestWithParam<Utf8Case> {};
TEST_P(Utf8Check, AcceptsOnlyWellFormedText) {
    EXPECT_EQ(base::validUtf8(GetParam().bytes), GetParam().valid) << GetParam().bytes;
}
INSTANTIATE_TEST_SUITE_P(Texts, Utf8Check,
                         testing::Values(Utf8Case{"", true}, Utf8Case{"plain", true}, Utf8Case{"\xC3\xA4", true},
                                         Utf8Case{"\xE2\x82\xAC", true}, Utf8Case{"\xF0\x9F\x8E\xB5", true},
                                         Utf8Case{"\x80", false},              // lone continuation byte
                                         Utf8Case{"\xC3", false},              // cut short
                                         Utf8Case{"\xC0\xAF", false},          // overlong
                                         Utf8Case{"\xE0\x80\xAF", false},      // overlong
                                         Utf8Case{"\xED\xA0\x80", false},      // surrogate
                                         Utf8Case{"\xF4\x90\x80\x80", false},  // above U+10FFFF
                                         Utf8Case{"a\xFF", false}));

// Picks one to four bytes by the size of c and puts six bits in each byte after the first. It does
// not check c: the caller must leave out surrogates and values above 0x10FFFF.
std::string encoded(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        // For U+00E9, 0xE9 >> 6 is 3, giving C3, and the low six bits 0x29 give A9.
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// Unicode's general category Cc is exactly U+0000..U+001F and U+007F..U+009F: every scalar value,
// alone and between letters, is judged by that.
TEST(ControlCharacters, AreExactlyTheUnicodeCcCategory) {
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        // Surrogates are no scalar values, and the validator refuses their encoded form.
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        const bool cc = c <= 0x1F || (c >= 0x7F && c <= 0x9F);
        const std::string one = encoded(c);
        ASSERT_TRUE(base::validUtf8(one)) << std::hex << static_cast<unsigned>(c);
        ASSERT_EQ(base::hasControlCharacter(one), cc) << std::hex << static_cast<unsigned>(c);
        // The longer text is tried for all control characters but otherwise only for multiples of
        // 97, which keeps the sweep short and still reaches every encoded length.
        if (c % 97 == 0 || cc) {
            ASSERT_EQ(base::hasControlCharacter("ab" + one + "cd"), cc) << std::hex << static_cast<unsigned>(c);
        }
    }
    EXPECT_FALSE(base::hasControlCharacter(""));
    // The explicit length is needed; without it the string would end before the zero byte.
    EXPECT_TRUE(base::hasControlCharacter(std::string("a\0b", 3)));
    // A lone C2 at the end is broken UTF-8, no control character.
    EXPECT_FALSE(base::hasControlCharacter("a\xC2"));
}

}  // namespace
