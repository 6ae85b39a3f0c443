/*
 * Checks the two limits PairingGuard puts on wrong codes, one for each address and one for all
 * addresses together, and the exact text form isPairingCode accepts. The tests follow the order a
 * caller keeps: ask mayTry for the address, then report a bad guess with wrong, while lock sums up
 * the state for display. The counts live in the guard object, so a new object starts from zero.
 */
#include "transfer/pairing_guard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using transfer::PairingGuard;
using transfer::PairingLock;

// Wrong codes from `addresses` addresses, `each` from every one of them, in turns.
void guessFrom(PairingGuard& guard, std::uint32_t addresses, std::uint32_t each) {
    for (std::uint32_t round = 0; round < each; ++round) {
        for (std::uint32_t peer = 1; peer <= addresses; ++peer) {
            if (guard.mayTry(peer)) guard.wrong(peer);
        }
    }
}

TEST(PairingGuard, EightWrongCodesLockOnlyTheirAddress) {
    PairingGuard guard;
    // Seven wrong codes are the most an address can send and still be allowed another try; the
    // eighth, below, locks it.
    for (int i = 0; i < 7; ++i) guard.wrong(10);
    EXPECT_TRUE(guard.mayTry(10));
    EXPECT_EQ(guard.lock(), PairingLock::None);
    guard.wrong(10);
    EXPECT_FALSE(guard.mayTry(10));
    EXPECT_TRUE(guard.mayTry(11));
    EXPECT_TRUE(guard.mayTry(0));
    EXPECT_EQ(guard.lock(), PairingLock::SomeAddresses);
}

// However many addresses guess, the server answers at most 100 wrong codes in a run: a chance of
// 100 in 10^6 to find the code.
TEST(PairingGuard, AHundredWrongCodesInAllLockEveryone) {
    struct Case {
        std::uint32_t addresses;
        std::uint32_t each;
        PairingLock lock;
    };
    // 12 addresses with 8 guesses make 96, so each address is locked but the total is not reached.
    // 13 with 8 would make 104: seven rounds give 91, and the ninth guess of the last round is the
    // hundredth. 99 single guesses lock nobody, one more locks everyone.
    for (const Case& c : {Case{12, 8, PairingLock::SomeAddresses}, Case{13, 8, PairingLock::Everyone},
                          Case{100, 1, PairingLock::Everyone}, Case{99, 1, PairingLock::None},
                          Case{1000, 8, PairingLock::Everyone}}) {
        PairingGuard guard;
        std::uint32_t answered = 0;
        for (std::uint32_t round = 0; round < c.each; ++round) {
            for (std::uint32_t peer = 1; peer <= c.addresses; ++peer) {
                if (!guard.mayTry(peer)) continue;
                guard.wrong(peer);
                ++answered;
            }
        }
        EXPECT_LE(answered, 100u) << c.addresses;
        EXPECT_EQ(answered, std::min(100u, c.addresses * c.each)) << c.addresses;
        EXPECT_EQ(guard.lock(), c.lock) << c.addresses;
        // Address 5000 never guesses in any case, so only the total limit can turn it away.
        EXPECT_EQ(guard.mayTry(5000), c.lock != PairingLock::Everyone) << c.addresses;
    }
}

TEST(PairingGuard, ANewGuardIsANewRun) {
    PairingGuard guard;
    // Five rounds of 20 reach 100 while each address has only five wrong codes, so the total alone
    // causes this lock.
    guessFrom(guard, 20, 8);
    EXPECT_EQ(guard.lock(), PairingLock::Everyone);
    PairingGuard fresh;
    EXPECT_TRUE(fresh.mayTry(1));
    EXPECT_EQ(fresh.lock(), PairingLock::None);
}

TEST(PairingCodeShape, IsThreeDigitsAHyphenAndThreeDigits) {
    for (const char* code : {"000-000", "123-456", "999-999"}) EXPECT_TRUE(transfer::isPairingCode(code)) << code;
    // The literal with the two non-ASCII bytes is split because a hex escape would otherwise run
    // on into the digits 2 and 3.
    for (const char* text : {"", "1", "123456", "123-4567", "12-3456", "1234-56", "12a-456", "123 456", " 123-456",
                             "123-456 ", "\"123-456\"", "+23-456", "123--56", "\xD9\xA1" "23-456"}) {
        EXPECT_FALSE(transfer::isPairingCode(text)) << text;
    }
}

}  // namespace
