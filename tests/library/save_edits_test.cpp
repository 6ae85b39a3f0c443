// A save keeps the packed code of every layer it wrote and packs only layers changed since. So that it
// never writes a stale code, every edit path must drop the codes of what it changes: after each kind of
// edit, made through the App as the user makes it, the saved file must equal what a save of the same
// note without any kept code writes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "library/library_fixtures.h"
#include "note/packed_body.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace {

using library_test::currentFolder;
using library_test::openChanged;

// A note of four frames with something on every layer, made by the App's own user.
dulk::Document drawnNote(const App& app) {
    dulk::Document note = testsupport::minimalNote();
    dulk::Metadata& m = note.metadata;
    m.authorName = m.originalAuthorName = m.editorName = app.user.nickname;
    m.authorId = m.originalAuthorId = m.editorId = app.user.wkid;
    m.authorIdentity = m.originalAuthorIdentity = m.editorIdentity = app.user.identity.publicIdentity;
    note.frames.resize(4);
    for (std::size_t f = 0; f < note.frames.size(); ++f) {
        for (std::size_t l = 0; l < 4; ++l) {
            auto& layer = note.frames[f].layers[l];
            for (std::size_t y = 40 * l; y < 40 * l + 30; ++y)
                for (std::size_t x = 50 * f; x < 50 * f + 200; ++x) layer[y * 640 + x] = static_cast<std::uint8_t>(3 + f + l);
        }
    }
    return note;
}

// The note as saved by a writer that packs every layer afresh.
std::vector<std::uint8_t> freshlyPacked(const App& app, const testsupport::TempFolder& folder) {
    dulk::Document copy = app.note.document;
    for (dulk::Frame& frame : copy.frames) frame.packed = {};
    const std::string path = folder.file("oracle.dulk");
    std::string error;
    EXPECT_TRUE(dulk::savePublicSignedFile(path, copy, app.user.identity, error)) << error;
    return testsupport::readFileBytes(path);
}

// A stroke across the canvas as one undo step, as a press that moves makes it.
void stroke(App& app, int y, Tool tool = Tool::Pen) {
    app.tools.tool = tool;
    app.stroke = {};
    app.pushUndo();
    for (int x = 300; x < 700; x += 7) app.strokeAt(x, y, false);
}

void fill(App& app, int x, int y) {
    app.tools.tool = Tool::Pen;
    app.editor.ink = 9;
    app.beginFillWave(x, y);
    for (int step = 0; step < 400 && app.fillWave.active; ++step) {
        app.seams.ticks += 50;
        app.stepFillWave();
    }
}

struct EditCase {
    const char* name;
    std::function<void(App&)> before;  // done and saved before the edit, so its codes are kept
    std::function<void(App&)> edit;
};

const EditCase kEdits[] = {
    {"pen stroke", nullptr, [](App& app) { stroke(app, 200); }},
    {"stroke on another layer", [](App& app) { app.editor.layer = 2; },
     [](App& app) { stroke(app, 420); }},
    {"eraser stroke", [](App& app) { stroke(app, 200); }, [](App& app) { stroke(app, 200, Tool::Eraser); }},
    {"fill", nullptr, [](App& app) { fill(app, 600, 300); }},
    {"clear layer", nullptr, [](App& app) { app.clearLayer(false); }},
    {"undo", [](App& app) { stroke(app, 250); }, [](App& app) { app.undo(); }},
    {"redo",
     [](App& app) {
         stroke(app, 250);
         app.undo();
     },
     [](App& app) { app.redo(); }},
    {"insert a blank frame", nullptr, [](App& app) { app.insertFrame(false); }},
    {"insert a copy of the frame",
     [](App& app) { app.preferences.copyToNewPage = true; },
     [](App& app) {
         app.insertFrame(false);
         stroke(app, 300);  // the copy changes, the frame it was copied from does not
     }},
    {"paste a frame",
     [](App& app) {
         app.setFrame(2, false);
         app.copyFrame();
         app.setFrame(0, false);
     },
     [](App& app) {
         app.insertFrame(true);
         app.setFrame(3, false);
         stroke(app, 320);  // the frame copied from changes after the paste
     }},
    {"erase a frame (the later frames move up)", [](App& app) { app.setFrame(1, false); },
     [](App& app) { app.eraseFrame(); }},
    {"photo into a layer", nullptr,
     [](App& app) {
         app.photo.layer = 1;
         app.photo.greyscale = false;
         app.photo.pixels.assign(static_cast<std::size_t>(640) * 360 * 4, 0);
         for (std::size_t i = 0; i < app.photo.pixels.size(); ++i)
             app.photo.pixels[i] = static_cast<std::uint8_t>(i % 4 == 3 ? 255 : (i * 7) % 251);
         app.beginPhotoConversion(true);
         for (int step = 0; step < 1000 && app.photo.converting; ++step) app.stepPhotoConversion();
     }},
};

TEST(SaveAfterEdit, EveryEditPathDropsTheCodesOfWhatItChanges) {
    for (const EditCase& c : kEdits) {
        SCOPED_TRACE(c.name);
        AppHarness harness;
        ASSERT_TRUE(harness.start());
        App& app = harness.app();
        app.seams.manualClock = true;
        testsupport::TempFolder folder;
        openChanged(app, drawnNote(app));
        app.editor.frame = 1;
        app.editor.layer = 0;
        if (c.before) c.before(app);
        ASSERT_TRUE(app.saveDocument(true)) << app.toast.text;
        const std::vector<std::uint8_t> earlier = testsupport::readFileBytes(app.note.path);

        c.edit(app);
        ASSERT_TRUE(app.saveDocument(true)) << app.toast.text;
        const std::vector<std::uint8_t> saved = testsupport::readFileBytes(app.note.path);
        EXPECT_NE(saved, earlier);  // the edit changed the note
        EXPECT_EQ(saved, freshlyPacked(app, folder));
    }
}

// A spin-off is a new note made from the shown entry: its first save writes every layer as well.
TEST(SaveAfterEdit, ASpinOffIsSavedWithItsOwnLayers) {
    AppHarness harness;
    ASSERT_TRUE(harness.start());
    App& app = harness.app();
    testsupport::TempFolder folder;
    openChanged(app, drawnNote(app));
    ASSERT_TRUE(app.saveDocument(true));
    stroke(app, 200);
    library_test::showScreen(app, Screen::Details);
    library_test::releaseAt(app, 885, 660);  // "Spin-off"
    app.renderDetails(false);
    ASSERT_NE(app.note.document.metadata.parentId, "") << app.toast.text;
    const std::vector<std::uint8_t> saved = testsupport::readFileBytes(app.note.path);
    EXPECT_EQ(saved, freshlyPacked(app, folder));
}

}  // namespace
