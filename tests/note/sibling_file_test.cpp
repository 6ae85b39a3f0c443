/*
 * Drives writes that go to a temporary file beside the target and reach the target by a rename.
 * The tests follow one write through create, write, seek and commit, then through the ways it can
 * end badly: discard, destruction, a failed rename, a failed write and a killed process. The later
 * tests cover a clean-up that recognises temporary files by name and removes abandoned ones, even
 * while other writers are busy. Folder listings are compared as well as contents, because a stray
 * temporary file shows up there.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <thread>
#include <vector>

#include "note/atomic_commit.h"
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
    // The steps give "new!", then "nEw!" after the one-byte overwrite at offset 1. That overwrite
    // leaves the position at 2, so the later value of 4 shows that seekToEnd() goes to the end of
    // the data and not just past the last write.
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
    // The temporary file belongs in the target's own folder, so a folder that does not exist must
    // fail at create() and must not be made on the way.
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
    // After discard() there is nothing left to rename, and commit() must say so instead of
    // reporting success.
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
    // Creating and writing succeed because they touch the sibling alone; the directory in the way
    // is first met by the rename inside commit().
    EXPECT_FALSE(file.commit());
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"taken"});
    EXPECT_TRUE(std::filesystem::is_directory(target + "/inside"));
}

TEST(SiblingFile, FailedWriteKeepsTheOldTarget) {
    TempFolder folder;
    const std::string target = folder.file("out.bin");
    ASSERT_TRUE(writeFileBytes(target, kOld));
    // Declared outside the block so that the results are checked once the file and the size limit
    // are both gone. The file is declared after the limit and is therefore destroyed while the
    // limit still holds.
    bool created = false;
    bool committed = false;
    {
        testsupport::FileSizeLimit limit(1000);
        ASSERT_TRUE(limit.active());
        dulk::SiblingFile file;
        created = file.create(target);
        const std::vector<std::uint8_t> big(100000, 7);
        // 100000 bytes cannot fit under the limit of 1000. The result is ignored on purpose: a
        // caller that overlooks a failed write must still be stopped by commit().
        file.write(big.data(), big.size());
        committed = file.commit();
    }
    EXPECT_TRUE(created);
    EXPECT_FALSE(committed);
    EXPECT_EQ(readFileBytes(target), kOld);
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"out.bin"});
}

struct TargetCase {
    const char* name;
    const char* target;  // "" when the name is no temporary sibling's
};

// A temporary name is the target, ".tmp-", a number that may be negative, "-" and a second number
// without a sign, with nothing after it. When a name holds two such endings, the last one alone is
// taken off, so "A.dulk.tmp-1-2.dulk.tmp-3-4" belongs to "A.dulk.tmp-1-2.dulk".
TEST(TemporarySaveTarget, AcceptsExactlyTheNamesTheWriterMakes) {
    const TargetCase cases[] = {
        {"0123456789ABCDEF.dulk.tmp-123456789-0", "0123456789ABCDEF.dulk"},
        {"A.dulk.tmp--5-2", "A.dulk"},  // a negative clock reading
        {"A.dulk.tmp-1-2.dulk.tmp-3-4", "A.dulk.tmp-1-2.dulk"},
        {"notes.txt.tmp-1-2", "notes.txt"},
        {"A.dulk.tmp-1-2x", ""},
        {"A.dulk.tmp-1-", ""},
        {"A.dulk.tmp-1", ""},
        {"A.dulk.tmp--1", ""},
        {"A.dulk.tmp-a-2", ""},
        {"A.dulk.tmp-1--2", ""},
        {"A.dulk.tmp-1-2 ", ""},
        {"A.dulk.bak-1-2", ""},
        {".tmp-1-2", ""},
        {"A.dulk", ""},
        {"", ""},
    };
    for (const TargetCase& c : cases) EXPECT_EQ(dulk::temporarySaveTarget(c.name), c.target) << c.name;
    // Ties the parser to the real generator: if the two formats drift apart, leftovers would no
    // longer be recognised. The folder is cut off first because the parser is given a bare file
    // name.
    const std::string made = dulk::temporarySavePath("/notes/0123456789ABCDEF.dulk");
    EXPECT_EQ(dulk::temporarySaveTarget(made.substr(made.rfind('/') + 1)), "0123456789ABCDEF.dulk");
}

// The one temporary file in the folder besides the target.
std::string temporaryIn(const TempFolder& folder, const std::string& target) {
    // Returns the first entry that is not the target, or an empty string when there is none, which
    // the callers assert against.
    for (const std::string& name : folder.entries()) {
        if (name != target) return folder.file(name);
    }
    return {};
}

// A writer holds its temporary file from creation to rename: at no step may a clean-up take it.
TEST(RemoveAbandonedTemporary, NeverTakesTheFileOfARunningWrite) {
    // The order matters: the comparisons with >= below make Finished include the write as well.
    enum Step { Created, Written, Finished };
    for (const Step step : {Created, Written, Finished}) {
        TempFolder folder;
        const std::string target = folder.file("out.dulk");
        ASSERT_TRUE(writeFileBytes(target, kOld));
        dulk::SiblingFile file;
        ASSERT_TRUE(file.create(target));
        if (step >= Written) {
            ASSERT_TRUE(file.write("new", 3));
        }
        if (step >= Finished) {
            ASSERT_TRUE(file.finish());
        }
        const std::string temporary = temporaryIn(folder, "out.dulk");
        ASSERT_FALSE(temporary.empty());
        EXPECT_FALSE(dulk::removeAbandonedTemporary(temporary)) << step;
        EXPECT_TRUE(std::filesystem::exists(temporary)) << step;
        // finish() has already completed the data, so what remains is the rename through
        // replaceTarget(); the earlier steps let commit() do both.
        if (step == Finished) {
            EXPECT_TRUE(file.replaceTarget());
        } else {
            EXPECT_TRUE(file.commit());
        }
        EXPECT_EQ(folder.entries(), std::vector<std::string>{"out.dulk"}) << step;
        // At Created nothing was written, so the commit replaces the three old bytes with an empty
        // file.
        EXPECT_EQ(readFileBytes(target).size(), step == Created ? 0u : 3u) << step;
    }
}

// What a write killed half-way leaves: its temporary file, no longer held by anyone.
void killWriterHalfWay(const std::string& target) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dulk::SiblingFile file;
        // SIGKILL cannot be caught, so no destructor runs and the temporary file stays behind. If
        // create or write fails, the child leaves through _exit(), which skips the exit handlers
        // it inherited from the test process, and the signal check in the parent then fails.
        if (file.create(target) && file.write("half", 4)) raise(SIGKILL);
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

TEST(RemoveAbandonedTemporary, RemovesWhatAKilledWriterLeftAndOnlyRegularFiles) {
    TempFolder folder;
    const std::string target = folder.file("out.dulk");
    ASSERT_TRUE(writeFileBytes(target, kOld));
    killWriterHalfWay(target);
    const std::string leftover = temporaryIn(folder, "out.dulk");
    ASSERT_FALSE(leftover.empty());
    EXPECT_TRUE(dulk::removeAbandonedTemporary(leftover));
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"out.dulk"});
    EXPECT_EQ(readFileBytes(target), kOld);

    // Whatever else carries such a name is no save of ours and stays.
    const std::string directory = folder.file("d.dulk.tmp-1-2");
    const std::string link = folder.file("l.dulk.tmp-1-2");
    const std::string pipe = folder.file("p.dulk.tmp-1-2");
    std::filesystem::create_directory(directory);
    // The link leads to the real target, so a clean-up that followed it would be looking at a
    // regular file; the last check confirms that the target kept its bytes.
    std::filesystem::create_symlink(target, link);
    // Opening a pipe for reading normally waits for a writer, so this case also shows that the
    // clean-up does not hang on one.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    for (const std::string& path : {directory, link, pipe}) EXPECT_FALSE(dulk::removeAbandonedTemporary(path)) << path;
    EXPECT_EQ(folder.entries().size(), 4u);
    EXPECT_EQ(readFileBytes(target), kOld);
}

// Clean-ups running all the time beside busy writers: every commit still lands, and in the end no
// temporary file is left.
TEST(RemoveAbandonedTemporary, CommitsSucceedWhileCleanUpsRunBesideThem) {
    TempFolder folder;
    // Starts at the number of writers, before any thread runs, so the loop below cannot see zero
    // too early.
    std::atomic<int> writing{4};
    std::atomic<int> failures{0};
    std::vector<std::thread> writers;
    for (int w = 0; w < 4; ++w) {
        // The index is captured by value because the loop variable changes while the threads run.
        writers.emplace_back([&, w] {
            const std::vector<std::uint8_t> bytes(4096, static_cast<std::uint8_t>(w));
            const std::string target = folder.file("n" + std::to_string(w) + ".dulk");
            for (int i = 0; i < 60; ++i) {
                std::string error;
                if (!dulk::commitBytes(target, bytes, error)) ++failures;
            }
            --writing;
        });
    }
    while (writing.load() > 0) {
        std::error_code failed;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path(), failed)) {
            const std::string name = entry.path().filename().string();
            // Committed notes are filtered out by name here; whether a temporary file is abandoned
            // or in use is left to the removal itself.
            if (!dulk::temporarySaveTarget(name).empty()) dulk::removeAbandonedTemporary(entry.path().string());
        }
    }
    // A writer counts itself out just before it returns, so the join is still needed before the
    // threads are destroyed.
    for (auto& writer : writers) writer.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"n0.dulk", "n1.dulk", "n2.dulk", "n3.dulk"}));
}

}  // namespace
