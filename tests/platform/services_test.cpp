/*
 * Checks that ScopedServices puts a table's functions in place while it lives and that its end
 * brings the Linux ones back. recordOpen logs its targets in a shared vector, which proves that
 * the calls reached the replacement.
 */
#include <gtest/gtest.h>

#include "platform/services.h"

namespace {

std::vector<std::string> opened;

bool recordOpen(const std::string& target) {
    opened.push_back(target);
    return target != "refuse";
}

std::string scriptedFolder() {
    return "/scripted/folder";
}

TEST(PlatformSeam, ReplacedFunctionsAnswerAndTheLinuxOnesComeBack) {
    // The vector outlives the test, so a repeated run in the same process would otherwise start
    // with old entries.
    opened.clear();
    {
        desktop::Services table{};
        table.openLocation = recordOpen;
        table.dataDirectory = scriptedFolder;
        desktop::ScopedServices scoped(table);
        EXPECT_TRUE(desktop::openLocation("https://example.invalid/"));
        EXPECT_FALSE(desktop::openLocation("refuse"));
        EXPECT_EQ(desktop::dataDirectory(), "/scripted/folder");
        // An entry left null keeps the Linux function.
        EXPECT_EQ(desktop::services().randomBytes, desktop::linuxServices().randomBytes);
    }
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.invalid/", "refuse"}));
    EXPECT_EQ(desktop::services().openLocation, desktop::linuxServices().openLocation);
    EXPECT_EQ(desktop::services().dataDirectory, desktop::linuxServices().dataDirectory);
}

}  // namespace
