/*
 * Checks the path joining, hex, white space and letter case helpers against literal results, with
 * most inputs chosen at the edges of the accepted byte ranges.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "base/paths.h"
#include "base/text.h"

namespace {

TEST(Join, AlwaysPutsOneSlashBetween) {
    EXPECT_EQ(base::join("a", "b"), "a/b");
    EXPECT_EQ(base::join("", "b"), "/b");
    // join does not look at what it is given: a slash already there is doubled.
    EXPECT_EQ(base::join("a/", "b"), "a//b");
    EXPECT_EQ(base::join("a", ""), "a/");
}

TEST(HexText, WritesTheHighNibbleFirstInEitherCase) {
    const std::uint8_t bytes[] = {0x00, 0x0f, 0x9f, 0xa0, 0xa5, 0xff};
    EXPECT_EQ(base::hexText(bytes, sizeof bytes, true), "000F9FA0A5FF");
    EXPECT_EQ(base::hexText(bytes, sizeof bytes, false), "000f9fa0a5ff");
    EXPECT_EQ(base::hexText(bytes, 0, false), "");
}

TEST(HexValue, ReadsEitherCaseAndRefusesEverythingElse) {
    const std::string digits = "0123456789abcdefABCDEF";
    const int values[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 10, 11, 12, 13, 14, 15};
    for (std::size_t i = 0; i < digits.size(); ++i) EXPECT_EQ(base::hexValue(digits[i]), values[i]) << digits[i];
    // Most of these sit right beside the digit and letter ranges. The last two are negative where
    // char is signed, so they must not serve as a table index unconverted.
    for (const char c : {'g', 'G', '/', ':', '@', '`', ' ', '\0', '\xC3', '\xFF'}) {
        EXPECT_EQ(base::hexValue(c), -1) << static_cast<int>(c);
    }
}

TEST(IsAsciiSpace, TakesTheSixWhiteSpaceBytesOnly) {
    for (const char c : {' ', '\t', '\n', '\r', '\v', '\f'}) EXPECT_TRUE(base::isAsciiSpace(c)) << static_cast<int>(c);
    // 0xA0 and 0x85 are spaces in Latin-1, but here only ASCII counts.
    for (const char c : {'\0', 'a', '_', '\x1C', '\x7F', '\xA0', '\x85'}) {
        EXPECT_FALSE(base::isAsciiSpace(c)) << static_cast<int>(c);
    }
}

TEST(AsciiCase, ChangesOnlyTheLettersOfTheOtherCase) {
    // The bytes C3 89 are one non-ASCII capital letter and must pass through unchanged.
    EXPECT_EQ(base::lowerAscii("Audio/WAV; X=\xC3\x89"), "audio/wav; x=\xC3\x89");
    EXPECT_EQ(base::upperAscii("png; x=\xC3\xA9 [z]"), "PNG; X=\xC3\xA9 [Z]");
}

}  // namespace
