/*
 * Checks the choice and creation of the data folder, the account name, random bytes and free
 * space, mostly against the running system. The choice of path is tested as a plain function of
 * three candidate strings, while creation goes through the environment and a temporary folder. The
 * environment belongs to the whole process, so the creation test puts XDG_DATA_HOME back before
 * its first check.
 */
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "platform/native.h"
#include "support/temp_folder.h"

namespace {

using desktop::native::dataDirectoryPath;

// A candidate counts only if it is absolute, so "relative" and "" fall through to the next one.
// The XDG folder is used directly, while the home and passwd folders get .local/share added. With
// no usable candidate the result is empty.
TEST(DataFolder, PathPrefersAbsoluteXdgThenHomeThenPasswd) {
    EXPECT_EQ(dataDirectoryPath("/x/data", "/home/u", "/pw"), "/x/data/Tamberlino Studio");
    EXPECT_EQ(dataDirectoryPath("/x/data/", "/home/u", "/pw"), "/x/data/Tamberlino Studio");
    EXPECT_EQ(dataDirectoryPath("relative", "/home/u", "/pw"), "/home/u/.local/share/Tamberlino Studio");
    EXPECT_EQ(dataDirectoryPath(nullptr, "/home/u", "/pw"), "/home/u/.local/share/Tamberlino Studio");
    EXPECT_EQ(dataDirectoryPath("", "", "/pw"), "/pw/.local/share/Tamberlino Studio");
    EXPECT_EQ(dataDirectoryPath(nullptr, nullptr, nullptr), "");
    EXPECT_EQ(dataDirectoryPath("rel", "rel", "rel"), "");
}

TEST(DataFolder, IsCreatedWithItsParentsPrivateToTheUser) {
    testsupport::TempFolder temp;
    const std::string base = temp.file("a/b");
    const char* previous = std::getenv("XDG_DATA_HOME");
    // Copied because setenv may invalidate the text that getenv pointed to; afterwards the old
    // pointer is only compared with null.
    const std::string saved = previous ? previous : "";
    setenv("XDG_DATA_HOME", base.c_str(), 1);
    const std::string folder = desktop::native::dataDirectory();
    if (previous) setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");

    EXPECT_EQ(folder, base + "/Tamberlino Studio");
    // The parents are checked too, since "a" and "a/b" did not exist before the call.
    for (const std::string& made : {temp.file("a"), base, folder}) {
        struct stat info {};
        ASSERT_EQ(stat(made.c_str(), &info), 0) << made;
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        EXPECT_EQ(info.st_mode & 0777, 0700u) << made;
    }
}

TEST(DataFolder, AFileInTheWayGivesNoFolder) {
    testsupport::TempFolder temp;
    std::ofstream(temp.file("blocked")) << "x";
    // A plain file blocks both the folder of that name and any folder below it.
    EXPECT_FALSE(desktop::native::makeFolders(temp.file("blocked")));
    EXPECT_FALSE(desktop::native::makeFolders(temp.file("blocked/inner")));
    EXPECT_TRUE(desktop::native::makeFolders(temp.file("fine")));
    EXPECT_TRUE(desktop::native::makeFolders(temp.file("fine")));  // existing is fine
}

TEST(AccountName, IsThePasswdName) {
    const passwd* own = getpwuid(getuid());
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(desktop::native::displayName(), own->pw_name);
}

TEST(RandomBytes, RefusesMoreThanTheGeneratorTakesWithoutTouchingTheBuffer) {
    std::uint8_t buffer[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // 4294967296 is 2 to the power 32. Cut to 32 bits it would be 0, and the call would seem to
    // succeed without writing a byte. The buffer holds only 8 bytes, so the refusal has to come
    // before any write.
    EXPECT_FALSE(desktop::native::randomBytes(buffer, 4294967296ull));
    EXPECT_FALSE(desktop::native::randomBytes(buffer, ~0ull));
    EXPECT_EQ(std::vector<std::uint8_t>(buffer, buffer + 8), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_TRUE(desktop::native::randomBytes(buffer, 0));
    EXPECT_EQ(buffer[0], 1);
}

TEST(RandomBytes, FillsLargeBuffersCompletely) {
    // Larger than one getrandom call returns at once, so the loop over short reads is exercised.
    std::vector<std::uint8_t> big(40u << 20, 0);
    ASSERT_TRUE(desktop::native::randomBytes(big.data(), big.size()));
    // Counts the zero bytes at the end. A fill that stopped early would leave a long run of them,
    // while eight random zeros in a row are too unlikely to matter.
    const std::size_t tailZeros = static_cast<std::size_t>(
        std::find_if(big.rbegin(), big.rend(), [](std::uint8_t b) { return b != 0; }) - big.rbegin());
    EXPECT_LT(tailZeros, 8u);
    std::vector<std::uint8_t> a(32), b(32);
    ASSERT_TRUE(desktop::native::randomBytes(a.data(), a.size()));
    ASSERT_TRUE(desktop::native::randomBytes(b.data(), b.size()));
    EXPECT_NE(a, b);
}

}  // namespace

namespace {

TEST(FreeSpace, ReportsTheUsersSpaceOnAFolderAndFailsOnAMissingOne) {
    testsupport::TempFolder folder;
    std::uint64_t available = 0;
    ASSERT_TRUE(desktop::native::freeSpace(folder.path().string(), available));
    EXPECT_GT(available, 0u);
    // The 7 is a marker: a failed call must leave the caller's value as it was.
    std::uint64_t untouched = 7;
    EXPECT_FALSE(desktop::native::freeSpace(folder.path().string() + "/missing/deeper", untouched));
    EXPECT_EQ(untouched, 7u);
}

}  // namespace
