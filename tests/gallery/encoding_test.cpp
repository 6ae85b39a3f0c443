/*
 * Compares the hex, Base64 and percent codecs with fixed strings, then sends byte values through
 * an encoder and back. The tables are parameterized suites, so each row passes or fails on its
 * own, and LenientCase carries the rows of both the Base64 and the percent decoding tables. The
 * encoders are held to one exact spelling, while the decoders must return something sensible for
 * broken input without reporting an error.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gallery/encoding.h"

namespace {

std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }
std::string textOf(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

TEST(HexEncode, UpperCaseHighNibbleFirst) {
    const std::uint8_t bytes[] = {0x00, 0xAB, 0xFF};
    EXPECT_EQ(hexEncode(bytes, 3), "00ABFF");
    EXPECT_EQ(hexEncode(bytes, 0), "");
    const std::array<std::uint8_t, 2> pair{0x0F, 0xF0};
    EXPECT_EQ(hexEncode(pair), "0FF0");
}

struct Base64Case {
    const char* plain;
    const char* encoded;
};
class Base64Vectors : public testing::TestWithParam<Base64Case> {};

// The published vectors of RFC 4648, section 10.
TEST_P(Base64Vectors, EncodeAndDecodeAgree) {
    EXPECT_EQ(base64Encode(bytesOf(GetParam().plain)), GetParam().encoded);
    EXPECT_EQ(textOf(base64Decode(GetParam().encoded)), GetParam().plain);
}
INSTANTIATE_TEST_SUITE_P(Rfc4648, Base64Vectors,
                         testing::Values(Base64Case{"", ""}, Base64Case{"f", "Zg=="}, Base64Case{"fo", "Zm8="},
                                         Base64Case{"foo", "Zm9v"}, Base64Case{"foob", "Zm9vYg=="},
                                         Base64Case{"fooba", "Zm9vYmE="}, Base64Case{"foobar", "Zm9vYmFy"},
                                         Base64Case{"a", "YQ=="}, Base64Case{"ab", "YWI="},
                                         Base64Case{"abc", "YWJj"}));

TEST(Base64, EveryByteValueSurvivesTheRoundTrip) {
    // 769 bytes leave a remainder of 1 after division by 3, so the padded ending is covered too: 4
    // * (771 / 3) gives 1028 characters. As 7 is odd, i * 7 modulo 256 takes all 256 values in
    // each run of 256.
    std::vector<std::uint8_t> all(256 * 3 + 1);
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<std::uint8_t>(i * 7);
    const std::string text = base64Encode(all);
    EXPECT_EQ(text.size(), 4 * ((all.size() + 2) / 3));
    EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
              std::string::npos);
    EXPECT_EQ(base64Decode(text), all);
}

struct LenientCase {
    const char* input;
    const char* expected;
};
class Base64Lenient : public testing::TestWithParam<LenientCase> {};

TEST_P(Base64Lenient, SkipsForeignCharactersAndStopsAtPadding) {
    EXPECT_EQ(textOf(base64Decode(GetParam().input)), GetParam().expected);
}
// "Y" alone carries six bits, too few for a byte, while "YWI" carries 18 and yields two bytes
// without padding. "-" and "_" are skipped like a line break, not read as the URL-safe digits 62
// and 63.
INSTANTIATE_TEST_SUITE_P(Edges, Base64Lenient,
                         testing::Values(LenientCase{"YW\nJj", "abc"}, LenientCase{"YW\r\n Jj\t", "abc"},
                                         LenientCase{"YQ==garbage", "a"}, LenientCase{"Y", ""},
                                         LenientCase{"YWJj=YWJj", "abc"}, LenientCase{"-_Y-W_J-j", "abc"},
                                         LenientCase{"=YWJj", ""}, LenientCase{"YWI", "ab"}));

TEST(Base64, NonAsciiBytesAreSkipped) {
    // Where char is signed these bytes are negative, so a table lookup has to go through an
    // unsigned value.
    EXPECT_EQ(textOf(base64Decode("\xC3\xA4YWJj\xFF")), "abc");
}

TEST(PercentEncode, KeepsUnreservedAndEscapesEverythingElseInUpperCase) {
    EXPECT_EQ(percentEncode("a~b c/\xC3\xA4"), "a~b%20c%2F%C3%A4");
    EXPECT_EQ(percentEncode("AZaz09-._~"), "AZaz09-._~");
    EXPECT_EQ(percentEncode("+&=%"), "%2B%26%3D%25");
    // The explicit length keeps the leading zero byte, which would otherwise end the string at
    // once.
    EXPECT_EQ(percentEncode(std::string("\0\x7F", 2)), "%00%7F");
    EXPECT_EQ(percentEncode(""), "");
}

class PercentDecodeCases : public testing::TestWithParam<LenientCase> {};

TEST_P(PercentDecodeCases, DecodesLeniently) {
    EXPECT_EQ(percentDecode(GetParam().input), GetParam().expected);
}
// A "%" without two hex digits after it stays as text and the scan resumes at the very next
// character: in "%%41" the first "%" is kept and "%41" then becomes "A".
INSTANTIATE_TEST_SUITE_P(Edges, PercentDecodeCases,
                         testing::Values(LenientCase{"a+b%20c", "a b c"}, LenientCase{"100%", "100%"},
                                         LenientCase{"%4", "%4"}, LenientCase{"%zz1", "%zz1"},
                                         LenientCase{"%c3%a4", "\xC3\xA4"}, LenientCase{"%C3%A4", "\xC3\xA4"},
                                         LenientCase{"%%41", "%A"}, LenientCase{"%2B", "+"},
                                         LenientCase{"%4g%41", "%4gA"}, LenientCase{"", ""}));

TEST(PercentDecode, InvertsPercentEncode) {
    std::string all;
    for (int c = 0; c < 256; ++c) all.push_back(static_cast<char>(c));
    // Holds although the decoder turns "+" into a space, because the encoder writes a real plus as
    // "%2B".
    EXPECT_EQ(percentDecode(percentEncode(all)), all);
}

}  // namespace
