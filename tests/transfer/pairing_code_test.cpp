/*
 * Checks how makePairingCode turns 32-bit random draws into six digits printed in two groups of
 * three. A scripted source hands out fixed numbers and counts them, so a case can check both the
 * text and how many draws it took. The last test covers a source that fails, after which the
 * caller's string must be as it was.
 */
#include "transfer/pairing_code.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Hands out the given 32-bit numbers as little-endian draws, then fails.
transfer::RandomSource scripted(std::vector<std::uint32_t> draws, int& calls) {
    return [draws, &calls](void* buffer, std::size_t count) {
        // A request for any size but four bytes fails too, which holds the generator to 32-bit
        // draws. Failed requests are not counted.
        if (count != 4 || calls >= static_cast<int>(draws.size())) return false;
        const std::uint32_t r = draws[static_cast<std::size_t>(calls++)];
        const unsigned char bytes[4] = {static_cast<unsigned char>(r), static_cast<unsigned char>(r >> 8),
                                        static_cast<unsigned char>(r >> 16), static_cast<unsigned char>(r >> 24)};
        std::memcpy(buffer, bytes, 4);
        return true;
    };
}

struct CodeCase {
    std::vector<std::uint32_t> draws;
    const char* code;
    int calls;
};

class PairingCode : public testing::TestWithParam<CodeCase> {};

TEST_P(PairingCode, IsPrintedFromTheFirstFairDraw) {
    int calls = 0;
    std::string code = "untouched";
    ASSERT_TRUE(transfer::makePairingCode(scripted(GetParam().draws, calls), code));
    EXPECT_EQ(code, GetParam().code);
    EXPECT_EQ(calls, GetParam().calls);
}

// The code is the draw modulo 1000000, so 1000999 gives 000-999. 4294000000 is the largest
// multiple of a million that fits in 32 bits; draws from there up would favour the low codes, so
// they are thrown away and cost another draw.
INSTANTIATE_TEST_SUITE_P(Draws, PairingCode,
                         testing::Values(CodeCase{{0}, "000-000", 1},
                                         CodeCase{{7}, "000-007", 1},
                                         CodeCase{{123456}, "123-456", 1},
                                         CodeCase{{1000999}, "000-999", 1},
                                         CodeCase{{4293999999u}, "999-999", 1},
                                         CodeCase{{4294000000u, 42042}, "042-042", 2},
                                         CodeCase{{4294967295u, 4294000001u, 5}, "000-005", 3}));

TEST(PairingCodeFailure, LeavesTheCodeUntouchedWhenADrawFails) {
    int calls = 0;
    std::string code = "untouched";
    EXPECT_FALSE(transfer::makePairingCode(scripted({}, calls), code));
    // The assignment resets the count and passes the same variable on. The single draw is too high
    // to use, so it is the second request that fails.
    EXPECT_FALSE(transfer::makePairingCode(scripted({4294967295u}, calls = 0), code));
    EXPECT_EQ(code, "untouched");
}

}  // namespace
