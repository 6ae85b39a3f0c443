/*
 * Checks that commitBytes either puts the whole new content in place or keeps the old file, with
 * no temporary file left in either case. The commits work in a fresh temporary folder, whose
 * listing afterwards shows anything left over. The cases go from plain replacement, through eight
 * threads sharing one target, to failures: unusable targets from a parameter table, and a write
 * stopped by a file-size limit in a forked child.
 */
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "note/atomic_commit.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes readAll(const std::string& path) { return testsupport::readFileBytes(path); }
// ASSERT_TRUE needs a function that returns void, and its failure leaves only this helper; the
// calling test goes on.
void writeFile(const std::string& path, const Bytes& bytes) { ASSERT_TRUE(testsupport::writeFileBytes(path, bytes)); }

TEST(AtomicCommit, TemporaryNamesAreSiblingsWithASequenceNumber) {
    const std::string first = dulk::temporarySavePath("/notes/0123456789ABCDEF.dulk");
    const std::string second = dulk::temporarySavePath("/notes/0123456789ABCDEF.dulk");
    const std::string prefix = "/notes/0123456789ABCDEF.dulk.tmp-";
    ASSERT_EQ(first.rfind(prefix, 0), 0u);
    ASSERT_EQ(second.rfind(prefix, 0), 0u);
    const auto sequenceOf = [](const std::string& name) { return std::stoull(name.substr(name.rfind('-') + 1)); };
    // The step is exactly one because nothing else in the process asks for a name between the two
    // calls.
    EXPECT_EQ(sequenceOf(second), sequenceOf(first) + 1);
    EXPECT_NE(first, second);
}

TEST(AtomicCommit, ReplacesTheTargetAndLeavesNothingElse) {
    testsupport::TempFolder folder;
    const std::string target = folder.file("note.dulk");
    // Longer than the new content, so a target overwritten in place without being cut would show
    // its old tail.
    writeFile(target, Bytes(5000, 1));
    std::string error = "stale";
    const Bytes bytes = {1, 2, 3, 0, 255};
    ASSERT_TRUE(dulk::commitBytes(target, bytes, error));
    EXPECT_EQ(error, "");
    EXPECT_EQ(readAll(target), bytes);
    // Empty content is a valid commit. The listing below proves that the file is still there and
    // not merely unreadable.
    ASSERT_TRUE(dulk::commitBytes(target, Bytes{}, error));
    EXPECT_TRUE(readAll(target).empty());
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"note.dulk"});
}

TEST(AtomicCommit, ConcurrentCommitsEachUseTheirOwnTemporaryFile) {
    testsupport::TempFolder folder;
    const std::string shared = folder.file("shared.dulk");
    std::vector<std::thread> threads;
    // One slot per thread, allocated up front, so the threads count without a lock and the
    // assertion can wait for the join.
    std::vector<int> failures(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            // Length and value both encode the thread: 4099 bytes must all be 3. A mix of two
            // payloads breaks that match.
            const Bytes payload(4096 + t, static_cast<std::uint8_t>(t));
            const std::string own = folder.file("own" + std::to_string(t) + ".dulk");
            for (int i = 0; i < 25; ++i) {
                std::string error;
                if (!dulk::commitBytes(shared, payload, error)) ++failures[t];
                if (!dulk::commitBytes(own, payload, error)) ++failures[t];
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures, std::vector<int>(8, 0));
    const Bytes last = readAll(shared);
    ASSERT_GE(last.size(), 4096u);
    EXPECT_EQ(last, Bytes(last.size(), static_cast<std::uint8_t>(last.size() - 4096)));  // one whole payload
    const auto names = folder.entries();
    EXPECT_EQ(names.size(), 9u);
    for (const auto& name : names) {
        EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name;
    }
}

// The name picks the setup branch in the test and also becomes part of the test's name; the
// message is the exact error expected.
struct FailureCase {
    const char* name;
    const char* message;
};

class AtomicCommitFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(AtomicCommitFailure, LeavesTheTargetAndNoTemporaryFile) {
    testsupport::TempFolder folder;
    const std::string what = GetParam().name;
    std::string target;
    if (what == "empty path") {
        target = "";
    } else if (what == "missing folder") {
        target = folder.file("missing/note.dulk");
    } else if (what == "parent is a file") {
        writeFile(folder.file("plain"), Bytes{9});
        target = folder.file("plain/note.dulk");
    } else {  // the target is a folder that holds a file, so no rename can replace it
        std::filesystem::create_directory(folder.file("note.dulk"));
        writeFile(folder.file("note.dulk/inside"), Bytes{7});
        target = folder.file("note.dulk");
    }
    // Taken after the setup, so the files made there do not count as leftovers.
    const auto before = folder.entries();
    std::string error;
    EXPECT_FALSE(dulk::commitBytes(target, Bytes(100, 4), error));
    EXPECT_EQ(error, GetParam().message);
    EXPECT_EQ(folder.entries(), before);
    if (what == "target is a folder") {
        EXPECT_EQ(readAll(folder.file("note.dulk/inside")), Bytes{7});
    }
}

INSTANTIATE_TEST_SUITE_P(Structural, AtomicCommitFailure, testing::Values(
    FailureCase{"empty path", "empty save path"},
    FailureCase{"missing folder", "could not create temporary save file"},
    FailureCase{"parent is a file", "could not create temporary save file"},
    FailureCase{"target is a folder", "could not replace save file"}),
    [](const testing::TestParamInfo<FailureCase>& test) {
        // Test names may not contain spaces, so "empty path" becomes "empty_path".
        std::string name = test.param.name;
        for (char& c : name) if (c == ' ') c = '_';
        return name;
    });

// A short write is provoked with a file-size limit in a child process (root ignores permissions).
TEST(AtomicCommit, AFailedWriteKeepsTheOldTargetAndRemovesTheTemporaryFile) {
    testsupport::TempFolder folder;
    const std::string target = folder.file("note.dulk");
    writeFile(target, Bytes(10, 3));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Going over the limit raises SIGXFSZ, which by default kills the process. Ignored, it
        // lets the write fail and commitBytes report it.
        std::signal(SIGXFSZ, SIG_IGN);
        // Lets 1000 of the 5000 bytes through. The limit is set in the child because it would
        // otherwise hold for the rest of the test run.
        const rlimit limit{1000, 1000};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::string error;
        const bool ok = dulk::commitBytes(target, Bytes(5000, 8), error);
        // Assertions made in the child would not reach the parent, so the exit code carries the
        // result. _exit also skips destructors and the remaining tests, which belong to the
        // parent.
        _exit(!ok && error == "could not write complete temporary save file" ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(readAll(target), Bytes(10, 3));
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"note.dulk"});
}

}  // namespace
