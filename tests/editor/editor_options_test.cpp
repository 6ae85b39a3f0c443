/*
 * Clicks the controls of the editor options panel and checks which preferences and note settings
 * change. The click helper passes panel coordinates to panelClick, which draws the contents once
 * with a pointer release at that point, so the effect can be read as soon as it returns.
 * Coordinates are written as a control's corner plus an offset into it.
 */
#include "dialog_click.h"
#include "editor_app.h"

namespace {

using editor_test::EditorApp;

class EditorOptions : public EditorApp {
protected:
    void click(int x, int y) {
        editor_test::panelClick(app(), x, y, [this](int px, int py, int w, int h) {
            app().renderEditorOptions(px, py, w, h);
        });
    }
};

TEST_F(EditorOptions, SpeedSixSetsTheDefaultsAndTheOpenNote) {
    openNote(1);
    app().modal = Modal::EditorOptions;
    // Speed buttons are 64 apart starting at x = 58, so the sixth begins at 64 x 6 - 6 = 378.
    // Speed 6 means 12 frames a second.
    click(64 * 6 - 6 + 20, 118 + 20);
    EXPECT_EQ(app().preferences.defaultFps, 12);
    EXPECT_EQ(app().preferences.defaultSpeed, 6);
    EXPECT_EQ(app().note.document.metadata.fps, 12);
    EXPECT_EQ(app().note.document.metadata.speed, 6);
    EXPECT_TRUE(app().note.dirty);
}

TEST_F(EditorOptions, WithoutANoteLoopAndSpinOffsDoNotReact) {
    app().note.open = false;
    app().modal = Modal::EditorOptions;
    const bool loop = app().note.document.metadata.loop;
    click(312 + 50, 274 + 20);
    click(58 + 50, 338 + 20);
    EXPECT_EQ(app().note.document.metadata.loop, loop);
    EXPECT_FALSE(app().note.dirty);
    const bool grid = app().preferences.grid;
    // The grid is a preference, not part of a note, so its pill works with no note open.
    click(312 + 50, 202 + 20);
    EXPECT_NE(app().preferences.grid, grid);
}

// The two columns of pills leave a gap between them: a press there changes nothing, and a press
// just inside either edge changes only that pill.
TEST_F(EditorOptions, TheColumnsOfPillsDoNotOverlap) {
    openNote(1);
    app().modal = Modal::EditorOptions;
    const bool copy = app().preferences.copyToNewPage;
    const bool loop = app().note.document.metadata.loop;
    click(309, 274 + 24);
    EXPECT_EQ(app().preferences.copyToNewPage, copy);
    EXPECT_EQ(app().note.document.metadata.loop, loop);
    click(296, 274 + 24);
    EXPECT_NE(app().preferences.copyToNewPage, copy);
    EXPECT_EQ(app().note.document.metadata.loop, loop);
    click(322, 274 + 24);
    EXPECT_NE(app().note.document.metadata.loop, loop);
    EXPECT_NE(app().preferences.copyToNewPage, copy);
}

}  // namespace
