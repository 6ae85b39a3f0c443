/*
 * Runs the editing commands through the whole app and checks what they add around the change to
 * the note: sound cues, toasts, the dirty state, dropped textures and undo. Each test opens a note
 * with a given number of frames, calls app methods as the controls would, and then looks at the
 * app's state and at the cues played so far. That record builds up during a test, so a check for
 * silence has to clear it first or look for a cue not yet played.
 */
#include "editor_app.h"

namespace {

using editor_test::EditorApp;

class NoteEditing : public EditorApp {};

TEST_F(NoteEditing, UndoAndRedoRestoreSelectAndPlayTheirCues) {
    openNote(8);
    app().editor.frame = 7;
    app().editor.layer = 2;
    // The undo step saves the selected frame and layer, so both must be selected, and the step
    // taken, before the pixel is written.
    app().pushUndo();
    pixel(3, 3, 7, 2) = 9;
    // Moving the selection away shows that undo brings back frame 7 and layer 2 along with the
    // pixels.
    app().editor.frame = 2;
    app().editor.layer = 0;
    app().undo();
    EXPECT_EQ(pixel(3, 3, 7, 2), 0);
    EXPECT_EQ(app().editor.frame, 7u);
    EXPECT_EQ(app().editor.layer, 2);
    EXPECT_TRUE(played("undo"));
    EXPECT_TRUE(app().note.dirty);
    app().redo();
    EXPECT_EQ(pixel(3, 3, 7, 2), 9);
    EXPECT_TRUE(played("redo"));
}

TEST_F(NoteEditing, MarkDirtyStampsTheTimeAndDropsFrameTextures) {
    openNote(2);
    harness.setTicks(5000);
    ASSERT_NE(app().frameTexture(0), nullptr);
    EXPECT_EQ(app().frameCache.size(), 1u);
    const std::uint64_t generation = app().frameCache.generation();
    app().markDirty();
    EXPECT_TRUE(app().note.dirty);
    EXPECT_EQ(app().note.changedTicks, 5000u);
    // A single markDirty() moves the generation on by two, while one invalidate() moves it by one.
    EXPECT_EQ(app().frameCache.generation(), generation + 2);
    EXPECT_EQ(app().frameCache.size(), 0u);
}

TEST_F(NoteEditing, TheFrameLimitIsAToastAndNothingElse) {
    openNote(1);
    dulk::Frame empty;
    for (auto& layer : empty.layers) layer.clear();
    app().note.document.frames.assign(9999, empty);
    app().editor.frame = 9998;
    // Cleared here so that the check below can tell whether the refused insert marked the note as
    // changed.
    app().note.dirty = false;
    app().insertFrame(false);
    EXPECT_EQ(app().toast.text, "This Tamberlino has reached its 9999 frame limit");
    EXPECT_EQ(app().toast.untilTicks, app().now() + 2500);
    EXPECT_EQ(app().note.document.frames.size(), 9999u);
    EXPECT_FALSE(app().note.dirty);
    EXPECT_FALSE(played("page_new"));
}

TEST_F(NoteEditing, InsertPasteEraseAndCopyPlayTheirEvents) {
    openNote(1);
    app().insertFrame(false);
    EXPECT_TRUE(played("page_new"));
    EXPECT_EQ(app().note.document.frames.size(), 2u);
    app().insertFrame(true);  // an empty clipboard still pastes a blank frame
    EXPECT_TRUE(played("edit_page_paste"));
    EXPECT_EQ(app().note.document.frames.size(), 3u);
    app().copyFrame();
    EXPECT_EQ(app().toast.text, "Frame copied");
    EXPECT_TRUE(app().clipboard.full);
    EXPECT_TRUE(played("edit_page_copy"));
    app().eraseFrame();
    EXPECT_TRUE(played("edit_page_remove"));
    EXPECT_EQ(app().note.document.frames.size(), 2u);
}

TEST_F(NoteEditing, TheLastFrameStays) {
    openNote(1);
    app().eraseFrame();
    EXPECT_EQ(app().toast.text, "A Tamberlino must keep at least one frame");
    EXPECT_EQ(app().note.document.frames.size(), 1u);
}

TEST_F(NoteEditing, SetFrameClampsAndCuesByDirection) {
    openNote(4);
    app().setFrame(99, true);
    EXPECT_EQ(app().editor.frame, 3u);
    EXPECT_TRUE(played("page_forward"));
    app().setFrame(1, true);
    EXPECT_TRUE(played("page_backward"));
    // Earlier cues are removed, because the two calls below must add none: the first does not
    // move, and the second asks for silence.
    harness.played.clear();
    app().setFrame(1, true);  // unchanged: no cue
    app().setFrame(2, false);
    EXPECT_TRUE(harness.played.empty());
}

TEST_F(NoteEditing, ClearLayerFromTheMenuOrTheXButton) {
    openNote(1);
    app().clearLayer(true);
    EXPECT_TRUE(app().history.undo.empty());
    app().clearLayer(false);
    EXPECT_EQ(app().history.undo.size(), 1u);
    // Clearing an empty layer with the X button takes an undo step but plays no cue.
    EXPECT_FALSE(played("edit_page_remove"));
    pixel(1, 1) = 4;
    app().clearLayer(true);
    EXPECT_EQ(pixel(1, 1), 0);
    EXPECT_TRUE(played("edit_page_remove"));
}

TEST_F(NoteEditing, AReplacedNoteStartsWithoutHistoryOrTheOldWave) {
    openNote(1);
    app().pushUndo();
    app().beginFillWave(10, 10);
    ASSERT_TRUE(app().fillWave.active);
    app().startPlayback();
    const std::uint64_t generation = app().note.generation;
    // Opening a note over one with a history, a running wave and playback must end all three.
    openNote(1);
    EXPECT_EQ(app().note.generation, generation + 1);
    EXPECT_TRUE(app().history.undo.empty());
    EXPECT_FALSE(app().fillWave.active);
    EXPECT_FALSE(app().playback.playing);
    harness.advance(1000);
    // A second has passed, so a wave that survived the change would now paint (10, 10) in the new
    // note.
    app().stepFillWave();
    EXPECT_EQ(pixel(10, 10), 0);
}

}  // namespace
