/*
 * Checks App::exportDocument from the proposed file name to the written file and the message
 * shown. The fixture replaces the Save dialog with a function that records its arguments in script
 * and returns script.answer, so a test sets the answer before exporting and reads the record
 * afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "library/library_fixtures.h"
#include "platform/services.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace {

using library_test::currentFolder;
using library_test::NoteSpec;
using library_test::writeNote;
namespace fs = std::filesystem;

// What the scripted Save dialog saw and answers.
struct DialogScript {
    desktop::FileType type = desktop::FileType::Note;
    std::string defaultName;
    std::string answer;
    int calls = 0;
};
// Shared by the dialog function and the tests, and reset in SetUp so that nothing carries over
// from one test to the next.
DialogScript script;

std::string scriptedChoose(SDL_Window*, desktop::FileType type, const std::string& defaultName) {
    script.type = type;
    script.defaultName = defaultName;
    ++script.calls;
    return script.answer;
}

class Export : public testing::Test {
protected:
    void SetUp() override {
        script = DialogScript{};
        ASSERT_TRUE(harness.start());
        // Starts from a copy of the current services, so that the dialog alone is replaced.
        desktop::Services table = desktop::services();
        table.chooseFile = scriptedChoose;
        dialog = std::make_unique<desktop::ScopedServices>(table);
        dulk::Document note = testsupport::minimalNote();
        // The literal is split before the 1 because a hex escape would otherwise take that digit
        // in as well.
        note.metadata.title = "Caf\xC3\xA9: \xC2\xBA" "1";
        app().note.document = note;
        app().note.open = true;
    }
    // Ends the override while the harness still exists.
    void TearDown() override { dialog.reset(); }
    App& app() { return harness.app(); }
    AppHarness harness;
    std::unique_ptr<desktop::ScopedServices> dialog;
    testsupport::TempFolder out;
};

TEST_F(Export, TheCoverGoesWhereTheSaveDialogSays) {
    script.answer = out.file("cover.png");
    app().exportDocument(ExportKind::Png);
    EXPECT_EQ(script.type, desktop::FileType::Png);
    EXPECT_EQ(script.defaultName, "Caf______1.png");
    EXPECT_EQ(app().toast.text, "Export saved.");
    const std::vector<std::uint8_t> png = testsupport::readFileBytes(script.answer);
    ASSERT_GT(png.size(), 8u);
    // A PNG file starts with the byte 0x89, followed by the letters PNG.
    EXPECT_EQ(png[1], 'P');
}

TEST_F(Export, TheVideoOfAnUntitledNoteUsesTheFixedWord) {
    app().note.document.metadata.title.clear();
    script.answer = out.file("video.mp4");
    app().exportDocument(ExportKind::Mp4);
    EXPECT_EQ(script.type, desktop::FileType::Mp4);
    EXPECT_EQ(script.defaultName, "Tamberlino.mp4");
    EXPECT_EQ(app().toast.text, "Export saved.");
    EXPECT_TRUE(fs::exists(script.answer));
}

TEST_F(Export, ACancelledDialogIsSilentAndNoOpenNoteDoesNothing) {
    // script.answer is still empty, which stands for a cancelled dialog.
    app().exportDocument(ExportKind::Png);
    EXPECT_EQ(script.calls, 1);
    EXPECT_TRUE(app().toast.text.empty());
    app().note.open = false;
    app().exportDocument(ExportKind::Png);
    // Without an open note the dialog is not even asked, so the count stays at 1.
    EXPECT_EQ(script.calls, 1);
}

TEST_F(Export, AFailedExportSaysWhy) {
    // The parent folder does not exist, so the file cannot be created.
    script.answer = out.file("missing-folder/cover.png");
    app().exportDocument(ExportKind::Png);
    EXPECT_EQ(app().toast.text.rfind("Export failed: ", 0), 0u) << app().toast.text;
}

TEST_F(Export, TheDetailsScreenExportsTheEntryItShows) {
    writeNote(currentFolder(app()) + "/SHOWN.dulk", NoteSpec{.title = "Shown entry"});
    app().scanLibrary();
    // On this screen the shown entry is exported instead of the open note, so the proposed name
    // comes from "Shown entry", with its space replaced.
    app().screen.current = Screen::Details;
    app().library.selection = 1;  // shown as entry 1 modulo 1, the only entry
    script.answer = out.file("shown.png");
    app().exportDocument(ExportKind::Png);
    EXPECT_EQ(script.defaultName, "Shown_entry.png");
    EXPECT_EQ(app().toast.text, "Export saved.");
    EXPECT_EQ(app().note.document.metadata.title, "Caf\xC3\xA9: \xC2\xBA" "1");  // the open note is untouched
}

}  // namespace
