/*
 * Builds adapter lists by hand and checks which IPv4 address chooseLanAddress returns as text for
 * a given best-route index. The ip and adapter helpers turn dotted text into the numbers an
 * Adapter holds, so only the live case depends on the machine's own interfaces. The last test
 * calls transfer::initialize from two threads at once and compares the results.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <thread>

#include "platform/native.h"

namespace {

using desktop::native::Adapter;
using desktop::native::chooseLanAddress;

std::uint32_t ip(const char* text) {
    in_addr raw{};
    inet_pton(AF_INET, text, &raw);
    return ntohl(raw.s_addr);
}

Adapter adapter(unsigned index, std::initializer_list<const char*> addresses, bool up = true, bool loopback = false) {
    Adapter a;
    a.index = index;
    a.up = up;
    a.loopback = loopback;
    for (const char* text : addresses) a.addresses.push_back(ip(text));
    return a;
}

TEST(LanAddress, TheBestRouteAdapterWinsOverAnEarlierOne) {
    const std::vector<Adapter> adapters{adapter(2, {"192.168.1.20"}), adapter(7, {"10.8.0.5"})};
    EXPECT_EQ(chooseLanAddress(adapters, 7), "10.8.0.5");
    // Neither 0 nor 9 is the index of an adapter in the list, so the first usable adapter in list
    // order answers.
    EXPECT_EQ(chooseLanAddress(adapters, 0), "192.168.1.20");
    EXPECT_EQ(chooseLanAddress(adapters, 9), "192.168.1.20");
}

TEST(LanAddress, TheBestAdaptersFirstPrivateAddressIsTaken) {
    const std::vector<Adapter> adapters{adapter(3, {"8.8.4.4", "172.31.0.9", "10.0.0.1"})};
    EXPECT_EQ(chooseLanAddress(adapters, 3), "172.31.0.9");
}

struct RangeCase {
    const char* address;
    bool counts;
};
class LanRange : public testing::TestWithParam<RangeCase> {};
TEST_P(LanRange, OnlyPrivateAndLinkLocalAddressesCount) {
    // The single adapter is up and is the best route, which leaves its address as the only reason
    // for an empty answer.
    const std::string chosen = chooseLanAddress({adapter(1, {GetParam().address})}, 1);
    EXPECT_EQ(chosen, GetParam().counts ? GetParam().address : "");
}
INSTANTIATE_TEST_SUITE_P(Ranges, LanRange,
                         testing::Values(RangeCase{"10.0.0.1", true}, RangeCase{"10.255.255.254", true},
                                         RangeCase{"172.16.0.1", true}, RangeCase{"172.31.255.1", true},
                                         RangeCase{"172.15.0.1", false}, RangeCase{"172.32.0.1", false},
                                         RangeCase{"192.168.0.1", true}, RangeCase{"192.169.0.1", false},
                                         RangeCase{"169.254.3.4", true}, RangeCase{"100.64.0.1", false},
                                         RangeCase{"11.0.0.1", false}, RangeCase{"127.0.0.1", false},
                                         RangeCase{"1.1.1.1", false}));

TEST(LanAddress, DownAndLoopbackAdaptersNeverCount) {
    const std::vector<Adapter> adapters{adapter(1, {"10.1.1.1"}, /*up*/ false), adapter(2, {"10.2.2.2"}, true, true),
                                        adapter(3, {"100.64.1.1", "8.8.8.8"})};
    EXPECT_EQ(chooseLanAddress(adapters, 1), "");
    EXPECT_EQ(chooseLanAddress(adapters, 2), "");
    EXPECT_EQ(chooseLanAddress({}, 0), "");
}

TEST(LanAddress, TheLiveAnswerIsEmptyOrPrivate) {
    const std::string live = desktop::native::lanAddress();
    if (live.empty()) return;
    EXPECT_EQ(chooseLanAddress({adapter(1, {live.c_str()})}, 1), live);
}

TEST(SocketSetUp, ConcurrentFirstCallsAgree) {
    bool first = false, second = false;
    // Each thread writes its own flag and both are joined before the flags are read, so no lock is
    // needed.
    std::thread a([&] { first = transfer::initialize(); });
    std::thread b([&] { second = transfer::initialize(); });
    a.join();
    b.join();
    EXPECT_TRUE(first);
    EXPECT_EQ(first, second);
    EXPECT_EQ(transfer::initialize(), first);
}

}  // namespace
