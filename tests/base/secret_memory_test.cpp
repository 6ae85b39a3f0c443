#include "base/secret_memory.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

#include "support/memory_map.h"

namespace {

bool has(const std::vector<std::string>& flags, const char* flag) {
    return std::find(flags.begin(), flags.end(), flag) != flags.end();
}

// Whether this process may lock another page or so (the limit is 0 in some sandboxes). The
// sanitizers' runtimes make mlock do nothing and report success, so nothing is locked under them.
bool mayLock() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return false;
#else
    rlimit limit{};
    return getrlimit(RLIMIT_MEMLOCK, &limit) == 0 && limit.rlim_cur >= 1 << 20;
#endif
}

// The kernel's own word on where secrets live: every page of every block is out of core dumps, and
// locked where the limit allows.
TEST(SecretMemory, EveryBlockIsLeftOutOfCoresAndLocked) {
    base::SecretArray<64> key;
    base::SecretBytes grown;
    for (int i = 0; i < 10000; ++i) grown.push_back(static_cast<std::uint8_t>(i));
    std::vector<std::uint8_t> ordinary(64, 1);
    struct Case {
        const char* what;
        const void* address;
    };
    for (const Case& c : {Case{"array", key.data()}, Case{"array end", key.data() + 63},
                          Case{"grown bytes", grown.data()}, Case{"grown bytes end", &grown.back()}}) {
        SCOPED_TRACE(c.what);
        const std::vector<std::string> flags = testsupport::mappingFlags(c.address);
        ASSERT_FALSE(flags.empty());
        EXPECT_TRUE(has(flags, "dd"));
        if (mayLock()) {
            EXPECT_TRUE(has(flags, "lo"));
        }
    }
    // The check can tell: ordinary heap memory is dumped.
    EXPECT_FALSE(has(testsupport::mappingFlags(ordinary.data()), "dd"));
}

TEST(SecretMemory, ArraysStartZeroCopyDeeplyAndWipe) {
    base::SecretArray<32> a;
    EXPECT_TRUE(std::all_of(a.begin(), a.end(), [](std::uint8_t b) { return b == 0; }));
    a.fill(7);
    a[3] = 9;
    base::SecretArray<32> b = a;
    EXPECT_NE(b.data(), a.data());
    EXPECT_TRUE(b == a);
    base::SecretArray<32> moved = std::move(a);  // a copy: what it came from keeps its bytes
    EXPECT_TRUE(moved == b && a == b);
    a.wipe();
    EXPECT_TRUE(std::all_of(a.begin(), a.end(), [](std::uint8_t v) { return v == 0; }));
    EXPECT_EQ(b[3], 9);
}

}  // namespace
