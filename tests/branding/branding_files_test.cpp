/*
 * Checks how custom names, the logo and the loading frames are kept in a data folder, above all
 * that a failed write changes nothing. The name tests follow file bytes to lines and on to the
 * names in use, with two levels of strictness: startup falls back line by line, while the pick-up
 * wants all three names or none. The file tests send one table of writers through the same
 * failures, then compare old contents and the folder's listing, where a leftover temporary file
 * would show up.
 */
#include "branding/branding_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "branding/branding_state.h"
#include "support/file_bytes.h"
#include "support/file_size_limit.h"
#include "support/temp_folder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

std::string text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }
Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

TEST(BrandingNames, StartupTakesEachLineOfAnAllowedLength) {
    const testsupport::TempFolder folder;
    const std::string dir = folder.path().string();
    struct Case {
        std::string bytes;
        std::string app, singular, plural;
    };
    // One longer than the 40 allowed for an app name; the two words may have 24 each.
    const std::string name41(41, 'n');
    // An empty, missing or overlong line falls back to its own default and leaves the others
    // alone. Lines end at the newline only, so a carriage return stays in the name and counts: 40
    // letters and a "\r" make 41, which is refused. The last newline may be missing, and a fourth
    // line is ignored.
    const std::vector<Case> cases = {
        {name41 + "\nFlip\nFlips\n", "Tamberlino Studio", "Flip", "Flips"},
        {"Only\n", "Only", "Tamberlino", "Tamberlinos"},
        {"\nFlip\n", "Tamberlino Studio", "Flip", "Tamberlinos"},
        {"Win\r\nA\r\nB\r\n", "Win\r", "A\r", "B\r"},
        {std::string(40, 'x') + "\r\nA\nB\n", "Tamberlino Studio", "A", "B"},
        {"App\nW\n" + std::string(25, 'p') + "\n", "App", "W", "Tamberlinos"},
        {"App\nW\nWs", "App", "W", "Ws"},
        {"App\nW\nWs\nFourth\n", "App", "W", "Ws"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(testsupport::writeFileBytes(branding::namesFile(dir), bytesOf(c.bytes)));
        std::vector<std::string> lines;
        ASSERT_TRUE(branding::readNameLines(dir, lines));
        // A new state for each case, so a name taken earlier cannot pass for a default.
        BrandingState state;
        branding::takeStartupNames(lines, state);
        EXPECT_EQ(state.appName, c.app) << c.bytes;
        EXPECT_EQ(state.noteWord, c.singular) << c.bytes;
        EXPECT_EQ(state.notesWord, c.plural) << c.bytes;
    }
    std::filesystem::remove(branding::namesFile(dir));
    // Filled beforehand to show that a failed read empties the list instead of leaving old lines
    // in it.
    std::vector<std::string> lines{"stale"};
    EXPECT_FALSE(branding::readNameLines(dir, lines));
    EXPECT_TRUE(lines.empty());
}

TEST(BrandingNames, ThePickUpNeedsAllThreeLinesOfAllowedLengths) {
    struct Case {
        std::vector<std::string> lines;
        bool complete;
    };
    // Lengths 40 and 24 just pass, 41 and 25 just fail. Unlike at startup, one bad or empty line
    // refuses the whole set.
    for (const Case& c : {Case{{"A", "B", "C"}, true}, Case{{std::string(40, 'a'), std::string(24, 'b'), "C"}, true},
                          Case{{"A", "B"}, false}, Case{{std::string(41, 'a'), "B", "C"}, false},
                          Case{{"A", "", "C"}, false}, Case{{"A", "B", std::string(25, 'c')}, false}}) {
        branding::Names names;
        EXPECT_EQ(branding::namesComplete(c.lines, names), c.complete) << c.lines.size();
        // What names holds after a refusal is not pinned down.
        if (c.complete) {
            EXPECT_EQ(names.plural, c.lines[2]);
        }
    }
}

TEST(BrandingNames, ANameHasNoControlByteAndIsUtf8) {
    using branding::NameField;
    using branding::NameProblem;
    for (const char* good : {"Acme Paint", "Caf\xC3\xA9", "\xE2\x9C\x8F\xEF\xB8\x8F Pens"}) {
        EXPECT_EQ(branding::nameProblem(good, NameField::App), NameProblem::None) << good;
    }
    // The names are stored one to a line, so a newline inside one would shift those after it. The
    // explicit length 5 keeps the zero byte and the x behind it in the string.
    for (const std::string& bad : {std::string("two\nlines"), std::string("cr\r"), std::string("tab\t"),
                                  std::string("del\x7F"), std::string("nul\0x", 5), std::string("\xC3"),
                                  std::string("\xFF\xFE"), std::string("\xED\xA0\x80"), std::string("a~b")}) {
        EXPECT_EQ(branding::nameProblem(bad, NameField::App), NameProblem::Characters) << bad;
    }
}

TEST(BrandingNames, WrittenNamesReadBackAsThreeLines) {
    const testsupport::TempFolder folder;
    const std::string dir = folder.path().string();
    ASSERT_EQ(branding::writeNames(dir, {"Acme Paint", "Clip", "Clips"}), branding::FileWrite::Done);
    EXPECT_EQ(text(testsupport::readFileBytes(branding::namesFile(dir))), "Acme Paint\nClip\nClips\n");
    std::vector<std::string> lines;
    ASSERT_TRUE(branding::readNameLines(dir, lines));
    EXPECT_EQ(lines, (std::vector<std::string>{"Acme Paint", "Clip", "Clips"}));
    // The only entry, so the write left no temporary file behind.
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"branding.ini"});
}

// Every writer of a branding file, with the files it replaces.
struct Writer {
    const char* name;
    // Gets a single content string; a writer of several files puts it into all of them, and the
    // names writer uses it as the app name.
    std::function<branding::FileWrite(const std::string& dir, const std::string& bytes)> write;
    // The order matters to the blocked-folder test, which obstructs the last one.
    std::vector<std::string> files;
};

std::vector<Writer> writers() {
    std::vector<std::string> frames;
    for (int i = 0; i < branding::kFrameCount; ++i) frames.push_back("branding-loading" + std::to_string(i) + ".png");
    return {
        {"names", [](const std::string& dir, const std::string& bytes) {
             return branding::writeNames(dir, {bytes, "B", "C"});
         }, {"branding.ini"}},
        {"logo", [](const std::string& dir, const std::string& bytes) { return branding::writeLogo(dir, bytes); },
         {"branding-logo.png"}},
        {"frames", [](const std::string& dir, const std::string& bytes) {
             std::array<std::string, branding::kFrameCount> all;
             all.fill(bytes);
             // The empty last argument means that no check looks at the written frames.
             return branding::writeFrames(dir, all, {});
         }, frames},
        {"import staging", [](const std::string& dir, const std::string& bytes) {
             return branding::stageImportLogo(dir, bytes);
         }, {"branding-logo.import"}},
        {"pending logo", [](const std::string& dir, const std::string& bytes) {
             return branding::writePendingLogo(dir, bytes);
         }, {"branding-logo.pending"}},
        {"pending frame", [](const std::string& dir, const std::string& bytes) {
             return branding::writePendingFrame(dir, 6, bytes);
         }, {"branding-loading6.pending"}},
    };
}

TEST(BrandingFiles, AWriteThatRunsOutOfDiskLeavesEveryOldFileByteForByte) {
    for (const Writer& writer : writers()) {
        const testsupport::TempFolder folder;
        const std::string dir = folder.path().string();
        for (std::size_t i = 0; i < writer.files.size(); ++i) {
            // Each old file gets its own number, so files swapped with each other would be noticed
            // as well.
            ASSERT_TRUE(testsupport::writeFileBytes(folder.file(writer.files[i]), bytesOf("old " + std::to_string(i))));
        }
        const std::vector<std::string> before = folder.entries();
        // 30000 bytes cannot be written under a limit of 1000.
        EXPECT_TRUE(testsupport::inChildWithFileSizeLimit(1000, [&] {
            // Either failure will do: buffered bytes may hit the limit during the write or only
            // when the file is finished. The lambda returns a bool because an expectation failing
            // in a child process would not reach this test's result.
            const branding::FileWrite result = writer.write(dir, std::string(30000, 'n'));
            return result == branding::FileWrite::WriteFailed || result == branding::FileWrite::FinishFailed;
        })) << writer.name;
        for (std::size_t i = 0; i < writer.files.size(); ++i) {
            EXPECT_EQ(text(testsupport::readFileBytes(folder.file(writer.files[i]))), "old " + std::to_string(i))
                << writer.name;
        }
        EXPECT_EQ(folder.entries(), before) << writer.name;
        // With room to write, the same writer replaces them all.
        EXPECT_EQ(writer.write(dir, "new"), branding::FileWrite::Done) << writer.name;
        // Same names as before: the new contents replaced the old files and nothing was added.
        EXPECT_EQ(folder.entries(), before) << writer.name;
    }
}

TEST(BrandingFiles, AFolderInTheWayIsLeftAsItWasAndSoAreTheOtherFrames) {
    for (const Writer& writer : writers()) {
        const testsupport::TempFolder folder;
        const std::string dir = folder.path().string();
        for (const std::string& file : writer.files) {
            ASSERT_TRUE(testsupport::writeFileBytes(folder.file(file), bytesOf("old " + file)));
        }
        // The last file's name is taken by a folder with something in it.
        const std::string blocked = folder.file(writer.files.back());
        std::filesystem::remove(blocked);
        std::filesystem::create_directory(blocked);
        // The file inside keeps the folder from being removed as an empty one would be, and shows
        // afterwards that it was not touched.
        ASSERT_TRUE(testsupport::writeFileBytes(blocked + "/inside", bytesOf("kept")));
        const std::vector<std::string> before = folder.entries();
        EXPECT_EQ(writer.write(dir, "new"), branding::FileWrite::OpenFailed) << writer.name;
        EXPECT_EQ(text(testsupport::readFileBytes(blocked + "/inside")), "kept") << writer.name;
        // Leaves out the last, blocked file. For the frames this covers the seven before it, which
        // a writer that replaced files one by one would already have changed by the time it met
        // the folder. For writers of a single file there is nothing to compare.
        for (std::size_t i = 0; i + 1 < writer.files.size(); ++i) {
            EXPECT_EQ(text(testsupport::readFileBytes(folder.file(writer.files[i]))), "old " + writer.files[i])
                << writer.name;
        }
        EXPECT_EQ(folder.entries(), before) << writer.name;
    }
}

TEST(BrandingFiles, ACheckThatRefusesTheWrittenFrameKeepsAllEightOldOnes) {
    const testsupport::TempFolder folder;
    const std::string dir = folder.path().string();
    for (int i = 0; i < branding::kFrameCount; ++i) {
        ASSERT_TRUE(testsupport::writeFileBytes(branding::frameFile(dir, i), bytesOf("old")));
    }
    std::array<std::string, branding::kFrameCount> frames;
    frames.fill("new");
    std::vector<int> checked;
    // Gets the frame's index and the path of its written copy. Index 5 is the sixth frame; the
    // ones before it pass only if the new bytes can already be read at that path.
    const auto refuseSixth = [&checked](int index, const std::string& written) {
        checked.push_back(index);
        return index != 5 && text(testsupport::readFileBytes(written)) == "new";
    };
    EXPECT_EQ(branding::writeFrames(dir, frames, refuseSixth), branding::FileWrite::CheckFailed);
    // Checking goes in index order and stops at the first refusal, so frames 6 and 7 are not
    // looked at.
    EXPECT_EQ(checked, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    for (int i = 0; i < branding::kFrameCount; ++i) {
        EXPECT_EQ(text(testsupport::readFileBytes(branding::frameFile(dir, i))), "old") << i;
    }
    // Eight entries are the old frames alone: the copies made for checking are gone.
    EXPECT_EQ(folder.entries().size(), static_cast<std::size_t>(branding::kFrameCount));
}

TEST(BrandingFiles, TheStagedLogoIsRenamedIntoPlaceAndRemovingAMissingLogoIsNoError) {
    const testsupport::TempFolder folder;
    const std::string dir = folder.path().string();
    ASSERT_EQ(branding::writeLogo(dir, "old logo"), branding::FileWrite::Done);
    ASSERT_EQ(branding::stageImportLogo(dir, "staged logo"), branding::FileWrite::Done);
    EXPECT_TRUE(branding::installStagedLogo(dir));
    EXPECT_EQ(text(testsupport::readFileBytes(branding::logoFile(dir))), "staged logo");
    // The staged file was moved, not copied, so only the logo remains.
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"branding-logo.png"});
    // With nothing staged any more, installing reports failure and must leave the present logo
    // alone.
    EXPECT_FALSE(branding::installStagedLogo(dir));
    EXPECT_EQ(text(testsupport::readFileBytes(branding::logoFile(dir))), "staged logo");

    EXPECT_TRUE(branding::isInstalledLogo(dir, folder.file("branding-logo.png")));
    // The same file spelled differently still counts, so comparing the path text would not be
    // enough.
    EXPECT_TRUE(branding::isInstalledLogo(dir, dir + "/./branding-logo.png"));
    EXPECT_FALSE(branding::isInstalledLogo(dir, folder.file("other.png")));
    EXPECT_TRUE(branding::removeLogo(dir));
    // The second removal finds no file and still succeeds, since what counts is that the logo is
    // gone.
    EXPECT_TRUE(branding::removeLogo(dir));
    // The path is the right one, but with no file there it no longer names an installed logo.
    EXPECT_FALSE(branding::isInstalledLogo(dir, folder.file("branding-logo.png")));
    EXPECT_TRUE(folder.entries().empty());
}

}  // namespace
