#include <gtest/gtest.h>

#include <filesystem>

#include "library/library_fixtures.h"
#include "support/app_harness.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace {

using library_test::NoteSpec;
using library_test::writeNote;

TEST(ScanLibrary, RecoversABackupWithItsLogLineAndClampsTheSelection) {
    AppHarness harness;
    ASSERT_TRUE(harness.start());
    App& app = harness.app();
    const std::string folder = app.library.root + "/" + app.library.folder;
    writeNote(folder + "/ABC.dulk.bak-7", NoteSpec{.title = "kept"});
    for (int i = 0; i < 3; ++i) writeNote(folder + "/N" + std::to_string(i) + ".dulk", NoteSpec{});
    app.library.selection = 9;
    app.library.page = 1;
    app.scanLibrary();
    ASSERT_EQ(app.library.items.size(), 4u);
    EXPECT_EQ(app.library.selection, 3u);
    EXPECT_EQ(app.library.page, 0);
    EXPECT_TRUE(std::filesystem::exists(folder + "/ABC.dulk"));
    EXPECT_EQ(harness.logLines().back(), "recovered previous Tamberlino save: " + folder + "/ABC.dulk");
}

TEST(ScanLibrary, RecreatesAMissingFolderAndNamesUntitledNotesAfterTheUser) {
    AppHarness harness;
    ASSERT_TRUE(harness.start());
    App& app = harness.app();
    std::filesystem::remove_all(app.library.root + "/" + app.library.folder);
    app.library.selection = 2;
    app.scanLibrary();
    EXPECT_TRUE(std::filesystem::is_directory(app.library.root + "/" + app.library.folder));
    EXPECT_TRUE(app.library.items.empty());
    EXPECT_EQ(app.library.selection, 0u);

    app.user.nickname = "";
    writeNote(app.library.root + "/" + app.library.folder + "/U.dulk", NoteSpec{.title = ""});
    app.scanLibrary();
    ASSERT_EQ(app.library.items.size(), 1u);
    EXPECT_EQ(app.library.items[0].title, "Tamberlino by Tamberlino User");
}

// At start the notes are read on a worker, so that the title shows without waiting for them. The
// list arrives with the first input that can act (which waits for it), or in the first update after
// the worker is done, as a scan at start would have left it; motion alone does not wait.
TEST(StartupScan, TheListArrivesWithTheFirstInputOrOnceTheWorkerIsDone) {
    testsupport::TempFolder data;
    std::string folder;
    {
        AppHarness first(data.path().string());
        ASSERT_TRUE(first.start());
        folder = first.app().library.root + "/" + first.app().library.folder;
    }
    writeNote(folder + "/A.dulk", NoteSpec{.title = "a", .noteId = "A000000000000001", .frames = 30});
    writeNote(folder + "/B.dulk", NoteSpec{.title = "b", .modifiedAt = testsupport::kCreatedAt + 5,
                                           .noteId = "B000000000000002"});
    writeNote(folder + "/C.dulk.bak-1", NoteSpec{.title = "c", .noteId = "C000000000000003"});
    const auto titles = [](const App& app) {
        std::vector<std::string> out;
        for (const Item& item : app.library.items) out.push_back(item.title);
        return out;
    };
    const std::vector<std::string> expected = {"b", "a", "c"};

    {
        AppHarness harness(data.path().string());
        App& app = harness.app();
        ASSERT_TRUE(app.init(0, nullptr));
        // The backup is restored before the start ends, with its log line.
        EXPECT_TRUE(std::filesystem::exists(folder + "/C.dulk"));
        SDL_Event motion{};
        motion.type = SDL_MOUSEMOTION;
        harness.push(motion);
        harness.key(SDLK_RETURN, true);
        app.poll();
        EXPECT_FALSE(app.library.pendingScan);
        EXPECT_EQ(titles(app), expected);
        EXPECT_NE(app.pad.pressed, 0u);  // and the key is then handled as usual
    }
    {
        AppHarness harness(data.path().string());
        App& app = harness.app();
        ASSERT_TRUE(app.init(0, nullptr));
        for (int i = 0; i < 2000 && app.library.pendingScan; ++i) {
            harness.frame();
            SDL_Delay(5);
        }
        EXPECT_FALSE(app.library.pendingScan);
        EXPECT_EQ(titles(app), expected);
    }
}

// A run killed while saving leaves its temporary file; the next start's scan removes it and lists the
// note as it was last saved.
TEST(StartupScan, RemovesTheTemporaryFileOfASaveKilledInTheLastRun) {
    testsupport::TempFolder data;
    std::string folder;
    {
        AppHarness first(data.path().string());
        ASSERT_TRUE(first.start());
        folder = first.app().library.root + "/" + first.app().library.folder;
    }
    writeNote(folder + "/A.dulk", NoteSpec{.title = "kept"});
    ASSERT_TRUE(testsupport::writeFileBytes(folder + "/A.dulk.tmp-81234567890-3", {'D', 'U', 'L'}));
    AppHarness harness(data.path().string());
    ASSERT_TRUE(harness.start());
    ASSERT_EQ(harness.app().library.items.size(), 1u);
    EXPECT_EQ(harness.app().library.items[0].title, "kept");
    EXPECT_FALSE(std::filesystem::exists(folder + "/A.dulk.tmp-81234567890-3"));
}

TEST(ScanImports, ListsTheWaitingSoundsAndResetsTheChoice) {
    AppHarness harness;
    ASSERT_TRUE(harness.start());
    App& app = harness.app();
    for (const char* name : {"b.wav", "a.WAV", "c.Wav", "d.mp3"}) {
        ASSERT_TRUE(testsupport::writeFileBytes(app.importDir + "/" + name, {0}));
    }
    app.audioMenu.importIndex = 4;
    app.scanImports();
    EXPECT_EQ(app.audioMenu.importFiles, (std::vector<std::string>{"a.WAV", "b.wav"}));
    EXPECT_EQ(app.audioMenu.importIndex, 0u);
}

}  // namespace
