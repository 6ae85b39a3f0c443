/*
 * Checks that newId gives 16 upper-case hex digits that differ over eight calls, and an empty
 * string when random bytes cannot be had.
 */
#include <gtest/gtest.h>

#include <set>

#include "app/app.h"
#include "platform/services.h"

namespace {

TEST(NewId, GivesAFreshUpperCaseHexWkidEachCall) {
    const App app;
    std::set<std::string> seen;
    for (int i = 0; i < 8; ++i) {
        const std::string id = app.newId("note");
        ASSERT_EQ(id.size(), 16u);
        EXPECT_EQ(id.find_first_not_of("0123456789ABCDEF"), std::string::npos) << id;
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 8u);
}

TEST(NewId, IsEmptyWhenTheRandomSourceFails) {
    desktop::Services failing{};
    failing.randomBytes = [](void*, std::uint64_t) { return false; };
    // Declared before the App, so the failing source is in place throughout its life.
    const desktop::ScopedServices scoped(failing);
    const App app;
    EXPECT_EQ(app.newId("import"), "");
}

}  // namespace
