/*
 * Checks SHA-256, HMAC-SHA-256 and the random byte source. The digest and MAC tests run over
 * tables: a case goes through sha256, or through paddedKey and hmacSha256, and the result is
 * compared as hex text with the expected value. Two more tests cut a message into several update
 * calls, since the digest from finish must not depend on where the cuts fall. Random output has no
 * expected value, so it is checked loosely, by two buffers that must differ.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/text.h"
#include "note/hash.h"
#include "note/ids.h"

namespace {

std::string hex(const dulk::Digest& digest) { return base::hexText(digest.data(), digest.size(), false); }

std::string sha256(const std::string& message) {
    dulk::Sha256 hash;
    hash.update(message.data(), message.size());
    return hex(hash.finish());
}

// HMAC itself fills a short key with zeros up to the 64-byte hash block, so filling it to 32 first
// gives the same block. A key longer than 32 bytes would be copied past the end of the array.
std::array<std::uint8_t, 32> paddedKey(const std::string& key) {
    std::array<std::uint8_t, 32> padded{};
    std::copy(key.begin(), key.end(), padded.begin());
    return padded;
}

// The byte pattern the expected digests of the padding-boundary lengths were computed over.
std::string pattern(std::size_t length) {
    std::string bytes(length, '\0');
    // Gives 3, 10, 17 and so on; at i = 37 the sum 262 wraps to 6. As 7 is odd, no value repeats
    // within 256 positions, so a dropped or swapped byte changes the input in these short
    // messages.
    for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    return bytes;
}

struct DigestCase {
    const char* name;
    std::string message;
    const char* digest;
};

// googletest finds this function through the namespace of its argument, so it has to stay beside
// the struct. A failure then shows the case name instead of a dump of the struct's bytes.
void PrintTo(const DigestCase& c, std::ostream* os) { *os << c.name; }

class Sha256Vectors : public testing::TestWithParam<DigestCase> {};

// Padding appends one byte that starts with a 1 bit and an 8-byte length. So 55 + 1 + 8 = 64 just
// fills one block, 56 already needs a second, and 63, 64 and 65 lie around the block size itself.
TEST_P(Sha256Vectors, MatchesThePublishedDigest) { EXPECT_EQ(sha256(GetParam().message), GetParam().digest); }

// Published example digests, then lengths around the padding boundary (expected values from Python's hashlib).
INSTANTIATE_TEST_SUITE_P(Messages, Sha256Vectors, testing::Values(
    DigestCase{"Empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    DigestCase{"Abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    DigestCase{"TwoBlocks448Bits", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
               "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    DigestCase{"TwoBlocks896Bits",
               "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
               "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
    DigestCase{"MillionA", std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    DigestCase{"Length55", pattern(55), "e7313d333c272e639f790978283f9eb392e843d0f29b7016828bb1daa4aac70b"},
    DigestCase{"Length56", pattern(56), "4324d65f3c103567f5589c710bc08f8523f929a9272e3af36fc968e52abc6c27"},
    DigestCase{"Length63", pattern(63), "81c80242132f230c3bd41b3e63bbcff16107339549214a99614ff26664625055"},
    DigestCase{"Length64", pattern(64), "39e3d7b6b5d075d37d053ad89b24b41bef4f3c29760c84447cab3f3be1882241"},
    DigestCase{"Length65", pattern(65), "aacca6ff74fdbb296d165a45cecfa04e5127bc008770fbbdd48006f2d2fae95e"}),
    [](const testing::TestParamInfo<DigestCase>& param) { return std::string(param.param.name); });

TEST(Sha256, PiecesOfAnySizeGiveTheOneShotDigest) {
    // The fixed seed gives the same message and the same cuts on each run, so a failing trial can
    // be repeated. The generator runs on between trials, which is why they cut the message
    // differently.
    std::mt19937 random(20261217);
    // 1000 is 15 * 64 + 40, so finish also has a partly filled block to pad.
    std::string message(1000, '\0');
    for (char& c : message) c = static_cast<char>(random());
    const std::string whole = sha256(message);
    for (int trial = 0; trial < 200; ++trial) {
        dulk::Sha256 hash;
        std::size_t at = 0;
        while (at < message.size()) {
            // Pieces from empty to more than one block, so some cross block boundaries.
            const std::size_t piece = std::min<std::size_t>(random() % 150, message.size() - at);
            // The cap on the piece keeps update from reading past the end of the message. An empty
            // piece leaves at where it was, and the loop draws again.
            hash.update(message.data() + at, piece);
            at += piece;
        }
        ASSERT_EQ(hex(hash.finish()), whole) << "trial " << trial;
    }
}

TEST(Sha256, EmptyUpdatesChangeNothing) {
    dulk::Sha256 hash;
    // A null pointer must be accepted when the length is 0, both before the first data and,
    // further down, while two bytes wait in an unfinished block.
    hash.update(nullptr, 0);
    hash.update("ab", 2);
    hash.update(nullptr, 0);
    hash.update("c", 1);
    EXPECT_EQ(hex(hash.finish()), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

struct MacCase {
    const char* name;
    std::string key;  // at most 32 bytes; zero-padded to 32, which leaves HMAC's result unchanged
    std::string message;
    const char* mac;  // a truncated MAC is compared on its prefix
};

void PrintTo(const MacCase& c, std::ostream* os) { *os << c.name; }

class HmacVectors : public testing::TestWithParam<MacCase> {};

TEST_P(HmacVectors, MatchesThePublishedMac) {
    const MacCase& c = GetParam();
    const std::string mac = hex(dulk::hmacSha256(paddedKey(c.key), c.message.data(), c.message.size()));
    // The truncated case lists 32 hex digits, which is 16 of the 32 MAC bytes, so the computed
    // text is cut to the expected length. With 64 digits listed, substr keeps the whole MAC.
    EXPECT_EQ(mac.substr(0, std::string(c.mac).size()), c.mac);
}

// Built by push_back because bytesFrom(0, 32) begins with a zero byte, where a C string would end.
// bytesFrom(1, 25) gives the bytes 01 to 19 in hex.
std::string bytesFrom(int first, int count) {
    std::string bytes;
    for (int i = 0; i < count; ++i) bytes.push_back(static_cast<char>(first + i));
    return bytes;
}

// The case names become part of the test names, so they must be unique and consist of letters,
// digits and underscores. A new case needs a key of at most 32 bytes, the size of paddedKey's
// array.
INSTANTIATE_TEST_SUITE_P(Rfc4231AndRfc4868, HmacVectors, testing::Values(
    MacCase{"Rfc4231Case1", std::string(20, '\x0b'), "Hi There",
            "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
    MacCase{"Rfc4231Case2", "Jefe", "what do ya want for nothing?",
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
    MacCase{"Rfc4231Case3", std::string(20, '\xaa'), std::string(50, '\xdd'),
            "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
    MacCase{"Rfc4231Case4", bytesFrom(1, 25), std::string(50, '\xcd'),
            "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
    MacCase{"Rfc4231Case5Truncated", std::string(20, '\x0c'), "Test With Truncation", "a3b6167473100ee06e0c796c2955552b"},
    MacCase{"Rfc4868Auth256Case1", std::string(32, '\x0b'), "Hi There",
            "198a607eb44bfbc69903a0f1cf2bbdc5ba0aa3f3d9ae3c1c7a3b1696a0b68cf7"},
    MacCase{"Rfc4868Auth256Case2", "JefeJefeJefeJefeJefeJefeJefeJefe", "what do ya want for nothing?",
            "167f928588c5cc2eef8e3093caa0e87c9ff566a14794aa61648d81621a2a40c6"},
    MacCase{"Rfc4868Auth256Case3", std::string(32, '\xaa'), std::string(50, '\xdd'),
            "cdcb1220d1ecccea91e53aba3092f962e549fe6ce9ed7fdc43191fbde45c30b0"},
    MacCase{"Rfc4868Auth256Case4", bytesFrom(1, 32), std::string(50, '\xcd'),
            "372efcf9b40b35c2115b1346903d2ef42fced46f0846e7257bb156d3d7b30d3f"},
    // Expected value from Python's hmac module.
    MacCase{"EmptyMessage", bytesFrom(0, 32), "", "d38b42096d80f45f826b44a9d5607de72496a415d3f4a1a8c88e3bb9da8dc1cb"}),
    [](const testing::TestParamInfo<MacCase>& param) { return std::string(param.param.name); });

TEST(RandomBytes, FillsTheBufferAndNothingWhenEmpty) {
    std::array<std::uint8_t, 4> untouched = {1, 2, 3, 4};
    // The pointer is valid but the length is 0, so a stray write would disturb the four marker
    // values.
    dulk::randomBytes(untouched.data(), 0);
    EXPECT_EQ(untouched, (std::array<std::uint8_t, 4>{1, 2, 3, 4}));

    // Both buffers start as zeros, so calls that wrote nothing would leave them equal and fail
    // below. Two random 32-byte values agree with a chance of 1 in 2^256, so a chance failure is
    // not a concern.
    std::array<std::uint8_t, 32> a{};
    std::array<std::uint8_t, 32> b{};
    dulk::randomBytes(a.data(), a.size());
    dulk::randomBytes(b.data(), b.size());
    EXPECT_NE(a, b);
    EXPECT_NE(a, (std::array<std::uint8_t, 32>{}));
}

}  // namespace
