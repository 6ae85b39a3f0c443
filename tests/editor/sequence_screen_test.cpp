/*
 * Runs the sequence screen through whole frames. Each test opens a note of a given length and
 * makes it savable, then clicks at fixed window positions and checks the note, the current frame,
 * the toast or the screen reached. Tests write the frame, clipboard or lock straight into app()
 * before a click, so the click acts on that state.
 */
#include "dialog_click.h"
#include "screen_app.h"

namespace {

using SequenceScreen = editor_test::ScreenApp<Screen::Sequence>;

TEST_F(SequenceScreen, SeekClicksAndFilmStripTilesSelectFrames) {
    openNote(20);
    editor_test::makeSavable(app());
    clickAt(908, 664);
    EXPECT_EQ(app().editor.frame, 19u);
    clickAt(300 + 80, 664);  // left end of the bar
    EXPECT_EQ(app().editor.frame, 0u);
    app().editor.frame = 10;  // the strip shows 8..13; the fourth tile is frame 11
    // Tiles lie 188 pixels apart from x 83, so 83 + 564 + 80 = 727 falls in the tile with index 3,
    // and 8 + 3 = 11.
    clickAt(83 + 188 * 3 + 80, 520);
    EXPECT_EQ(app().editor.frame, 11u);
}

TEST_F(SequenceScreen, CopyThenPasteInsertsTheCopyAfterTheCurrentFrame) {
    openNote(3);
    editor_test::makeSavable(app());
    // The marked pixel tells the pasted copy of frame 0 from the blank frames around it.
    app().note.document.frames[0].layers[2][77] = 9;
    clickAt(1170, 242);  // Paste: disabled while the clipboard is empty
    EXPECT_EQ(app().note.document.frames.size(), 3u);
    clickAt(1170, 176);  // Copy
    app().editor.frame = 1;
    clickAt(1170, 242);
    ASSERT_EQ(app().note.document.frames.size(), 4u);
    EXPECT_EQ(app().editor.frame, 2u);
    EXPECT_EQ(app().note.document.frames[2].layers[2][77], 9);
}

TEST_F(SequenceScreen, ALockedNoteIsOnlyWatched) {
    openNote(2);
    editor_test::makeSavable(app());
    app().note.document.metadata.locked = true;
    app().editor.frame = 1;
    // With a full clipboard the lock is the only reason left for Paste to be refused.
    app().clipboard.full = true;
    clickAt(1170, 44);   // New
    clickAt(1170, 110);  // Erase
    clickAt(1170, 242);  // Paste
    clickAt(1143, 668);  // next on the last frame would append
    EXPECT_EQ(app().note.document.frames.size(), 2u);
    clickAt(50, 665);  // Back
    EXPECT_EQ(app().screen.effective(), Screen::Sequence);
    EXPECT_EQ(app().toast.text, "This Tamberlino is locked and cannot be edited");
    EXPECT_FALSE(app().enterCanvasFromSequence());
}

TEST_F(SequenceScreen, BackGoesToTheCanvasForAnUnlockedNote) {
    openNote(2);
    editor_test::makeSavable(app());
    clickAt(50, 665);
    EXPECT_EQ(app().screen.effective(), Screen::Canvas);
}

TEST_F(SequenceScreen, ScreenshotOfADrawnNote) {
    openNote(12);
    editor_test::makeSavable(app());
    for (std::size_t f = 0; f < 12; ++f) {
        auto& layer = app().note.document.frames[f].layers[1];
        for (int y = 150; y < 210; ++y) {
            for (int x = 40 + 45 * static_cast<int>(f); x < 100 + 45 * static_cast<int>(f); ++x) {
                layer[static_cast<std::size_t>(y) * 640 + static_cast<std::size_t>(x)] = 7;
            }
        }
    }
    app().editor.frame = 5;
    app().markDirty();
    harness.frame();
    const dulk::Color ink = app().note.document.palette[7];
    // Note pixel (295, 180) maps to window pixel (615, 217). Frame 5's block covers x 265 to 324,
    // while frame 4 ends at 279 and frame 6 starts at 310, so ink here proves that frame 5 is the
    // one shown.
    const SDL_Color shown = harness.pixel(331 + 295 * 618 / 640, 46 + 180 * 342 / 360);
    EXPECT_EQ(shown.r, ink.r);
    EXPECT_EQ(shown.g, ink.g);
    EXPECT_EQ(shown.b, ink.b);
    EXPECT_FALSE(harness.screenshot("sequence_screen").empty());
    harness.present();
}

}  // namespace
