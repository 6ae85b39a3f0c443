#include <gtest/gtest.h>

#include <filesystem>

#include "library/library_fixtures.h"
#include "support/app_harness.h"
#include "support/file_bytes.h"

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
