#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "note/sibling_file.h"
#include "support/file_bytes.h"
#include "support/file_size_limit.h"
#include "support/temp_folder.h"

namespace {

using testsupport::readFileBytes;
using testsupport::TempFolder;
using testsupport::writeFileBytes;

const std::vector<std::uint8_t> kOld = {'o', 'l', 'd'};

TEST(SiblingFile, CommitReplacesTheTargetAndLeavesNoTemporaryFile) {
    TempFolder folder;
    const std::string target = folder.file("out.bin");
    ASSERT_TRUE(writeFileBytes(target, kOld));
    dulk::SiblingFile file;
    ASSERT_TRUE(file.create(target));
    EXPECT_EQ(readFileBytes(target), kOld);  // untouched until the commit
    ASSERT_TRUE(file.write("new!", 4));
    ASSERT_TRUE(file.seek(1));
    ASSERT_TRUE(file.write("E", 1));
    ASSERT_TRUE(file.seekToEnd());
    EXPECT_EQ(file.position(), 4u);
    ASSERT_TRUE(file.commit());
    EXPECT_EQ(readFileBytes(target), (std::vector<std::uint8_t>{'n', 'E', 'w', '!'}));
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"out.bin"});
}

TEST(SiblingFile, EmptyFileCommits) {
    TempFolder folder;
    dulk::SiblingFile file;
    ASSERT_TRUE(file.create(folder.file("empty")));
    ASSERT_TRUE(file.commit());
    EXPECT_TRUE(std::filesystem::exists(folder.file("empty")));
    EXPECT_EQ(std::filesystem::file_size(folder.file("empty")), 0u);
}

TEST(SiblingFile, MissingFolderOrEmptyTargetCreatesNothing) {
    TempFolder folder;
    dulk::SiblingFile file;
    EXPECT_FALSE(file.create(folder.file("missing/out.bin")));
    EXPECT_FALSE(file.create(""));
    EXPECT_TRUE(folder.entries().empty());
}

TEST(SiblingFile, DiscardAndDestructionLeaveTheTargetAsItWas) {
    TempFolder folder;
    const std::string target = folder.file("out.bin");
    ASSERT_TRUE(writeFileBytes(target, kOld));
    {
        dulk::SiblingFile file;
        ASSERT_TRUE(file.create(target));
        ASSERT_TRUE(file.write("partial", 7));
    }
    dulk::SiblingFile file;
    ASSERT_TRUE(file.create(target));
    file.discard();
    EXPECT_FALSE(file.commit());
    EXPECT_EQ(readFileBytes(target), kOld);
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"out.bin"});
}

TEST(SiblingFile, FailedRenameRemovesTheTemporaryFile) {
    TempFolder folder;
    // A folder that is not empty cannot be replaced by a file.
    const std::string target = folder.file("taken");
    std::filesystem::create_directories(target + "/inside");
    dulk::SiblingFile file;
    ASSERT_TRUE(file.create(target));
    ASSERT_TRUE(file.write("x", 1));
    EXPECT_FALSE(file.commit());
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"taken"});
    EXPECT_TRUE(std::filesystem::is_directory(target + "/inside"));
}

TEST(SiblingFile, FailedWriteKeepsTheOldTarget) {
    TempFolder folder;
    const std::string target = folder.file("out.bin");
    ASSERT_TRUE(writeFileBytes(target, kOld));
    bool created = false;
    bool committed = false;
    {
        testsupport::FileSizeLimit limit(1000);
        ASSERT_TRUE(limit.active());
        dulk::SiblingFile file;
        created = file.create(target);
        const std::vector<std::uint8_t> big(100000, 7);
        file.write(big.data(), big.size());
        committed = file.commit();
    }
    EXPECT_TRUE(created);
    EXPECT_FALSE(committed);
    EXPECT_EQ(readFileBytes(target), kOld);
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"out.bin"});
}

}  // namespace
