/*
 * Checks that a whole-file read with a size limit accepts a file of exactly that size and an empty
 * one, but refuses a longer or a missing one. One vector goes through all four calls, and the
 * failures come first because its old bytes must survive them.
 */
#include "base/read_file.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace {

TEST(ReadFileUpTo, ReadsWholeFilesUpToTheLimitAndLeavesTheBytesOtherwise) {
    const testsupport::TempFolder folder;
    std::vector<std::uint8_t> bytes = {9, 9};
    ASSERT_TRUE(testsupport::writeFileBytes(folder.file("exact"), std::vector<std::uint8_t>(4096, 7)));
    // One byte over the limit, to catch an off-by-one comparison.
    ASSERT_TRUE(testsupport::writeFileBytes(folder.file("over"), std::vector<std::uint8_t>(4097, 7)));
    ASSERT_TRUE(testsupport::writeFileBytes(folder.file("empty"), {}));
    EXPECT_FALSE(base::readFileUpTo(folder.file("over"), 4096, bytes));
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{9, 9}));
    EXPECT_FALSE(base::readFileUpTo(folder.file("missing"), 4096, bytes));
    EXPECT_EQ(bytes.size(), 2u);
    EXPECT_TRUE(base::readFileUpTo(folder.file("exact"), 4096, bytes));
    EXPECT_EQ(bytes, std::vector<std::uint8_t>(4096, 7));
    EXPECT_TRUE(base::readFileUpTo(folder.file("empty"), 4096, bytes));
    EXPECT_TRUE(bytes.empty());
}

}  // namespace
