/*
 * Tests the frame operations directly on a bench, without the app around them. Each test builds a
 * context over the bench's note, selection and history, calls the operation, and then checks the
 * result code together with what changed in the bench. The selection is often set after the
 * context is built, and the operations act on the new value. The dirty count shows whether a
 * refused call left the note alone.
 */
#include <gtest/gtest.h>

#include "edit_bench.h"
#include "editor/frames.h"

namespace {

using editor::ClipboardState;
using editor::EraseResult;
using editor::InsertResult;
using editor_test::EditBench;

// Frames without pixels, so notes near the frame limit fit in a test.
void fillWithEmptyFrames(dulk::Document& note, std::size_t count) {
    dulk::Frame empty;
    for (auto& layer : empty.layers) layer.clear();
    note.frames.assign(count, empty);
}

TEST(Frames, TriggersMoveWithTheirFrames) {
    EditBench bench(8);
    bench.note.tracks.resize(2);
    bench.note.tracks[1].triggers = {3, 5};
    bench.editor.frame = 2;
    auto context = bench.context();
    ClipboardState clipboard;
    // The new frame goes in after frame 2 and becomes frame 3, so triggers at 3 and 5 move up to 4
    // and 6.
    ASSERT_EQ(editor::insertFrame(context, clipboard, false, false), InsertResult::Inserted);
    EXPECT_EQ(bench.editor.frame, 3u);
    EXPECT_EQ(bench.note.tracks[1].triggers, (std::vector<std::uint16_t>{4, 6}));
    bench.editor.frame = 4;
    // Erasing frame 4 drops the trigger that sat on it, and the one at 6 moves down to 5.
    ASSERT_EQ(editor::eraseFrame(context), EraseResult::Erased);
    EXPECT_EQ(bench.note.tracks[1].triggers, (std::vector<std::uint16_t>{5}));
    EXPECT_EQ(bench.dirtyCount, 2);
}

TEST(Frames, InsertingAfterTheLastFrameAppends) {
    EditBench bench(3);
    bench.editor.frame = 2;
    bench.at(0, 0, 2) = 4;
    auto context = bench.context();
    ClipboardState clipboard;
    // The last argument asks for a copy of the current frame, and the one before it for a paste
    // from the clipboard.
    ASSERT_EQ(editor::insertFrame(context, clipboard, false, true), InsertResult::Inserted);
    EXPECT_EQ(bench.note.frames.size(), 4u);
    EXPECT_EQ(bench.editor.frame, 3u);
    EXPECT_EQ(bench.at(0, 0, 3), 4);  // "copy to new page"
    // Inserting a frame takes no undo step.
    EXPECT_TRUE(bench.history.undo.empty());
}

TEST(Frames, PasteUsesAFullClipboardAndOtherwiseABlankFrame) {
    EditBench bench(2);
    bench.at(5, 5, 0) = 7;
    auto context = bench.context();
    ClipboardState clipboard;
    ASSERT_EQ(editor::insertFrame(context, clipboard, true, false), InsertResult::Inserted);
    EXPECT_EQ(bench.painted(1), 0);

    bench.editor.frame = 0;
    ASSERT_TRUE(editor::copyFrame(context, clipboard));
    EXPECT_TRUE(clipboard.full);
    // The first paste left three frames, so frame 2 is now the last and the next paste lands at
    // index 3.
    bench.editor.frame = 2;
    ASSERT_EQ(editor::insertFrame(context, clipboard, true, false), InsertResult::Inserted);
    EXPECT_EQ(bench.editor.frame, 3u);
    EXPECT_EQ(bench.at(5, 5, 3), 7);
}

TEST(Frames, TheFrameLimit) {
    EditBench bench;
    fillWithEmptyFrames(bench.note, 9998);
    // 9997 is the last index of 9998 frames. The first insert reaches the limit of 9999; the
    // second must change neither the frames, the selection nor the dirty count.
    bench.editor.frame = 9997;
    auto context = bench.context();
    ClipboardState clipboard;
    EXPECT_EQ(editor::insertFrame(context, clipboard, false, false), InsertResult::Inserted);
    EXPECT_EQ(bench.note.frames.size(), 9999u);
    EXPECT_EQ(editor::insertFrame(context, clipboard, false, false), InsertResult::AtLimit);
    EXPECT_EQ(bench.note.frames.size(), 9999u);
    EXPECT_EQ(bench.editor.frame, 9998u);
    EXPECT_EQ(bench.dirtyCount, 1);
}

TEST(Frames, TheLastFrameCannotBeErased) {
    EditBench bench(1);
    auto context = bench.context();
    EXPECT_EQ(editor::eraseFrame(context), EraseResult::Refused);
    EXPECT_EQ(bench.note.frames.size(), 1u);
    EXPECT_EQ(bench.dirtyCount, 0);
    bench.open = false;
    auto closed = bench.context();
    EXPECT_EQ(editor::eraseFrame(closed), EraseResult::Refused);
    ClipboardState clipboard;
    // With no open note, inserting has a result of its own, while erasing reports the same refusal
    // as for a single frame.
    EXPECT_EQ(editor::insertFrame(closed, clipboard, false, false), InsertResult::NoNote);
}

TEST(Frames, ErasingTheLastFrameSelectsTheNewLast) {
    EditBench bench(3);
    bench.editor.frame = 2;
    auto context = bench.context();
    ASSERT_EQ(editor::eraseFrame(context), EraseResult::Erased);
    EXPECT_EQ(bench.editor.frame, 1u);
}

TEST(Frames, SelectingClampsToTheLastFrame) {
    EditBench bench(4);
    auto context = bench.context();
    bool changed = false;
    // The return value tells whether there was a frame to select, and changed whether the
    // selection moved. Index 99 of four frames becomes 3, so asking for 3 afterwards succeeds
    // without a change.
    ASSERT_TRUE(editor::selectFrame(context, 99, changed));
    EXPECT_TRUE(changed);
    EXPECT_EQ(bench.editor.frame, 3u);
    ASSERT_TRUE(editor::selectFrame(context, 3, changed));
    EXPECT_FALSE(changed);
    bench.note.frames.clear();
    EXPECT_FALSE(editor::selectFrame(context, 0, changed));
}

TEST(Frames, ClearLayerFromTheMenuLeavesAnEmptyLayerAlone) {
    EditBench bench;
    auto context = bench.context();
    // With true, as from the menu, a layer that is already empty returns false and costs no undo
    // step.
    EXPECT_FALSE(editor::clearLayer(context, true));
    EXPECT_TRUE(bench.history.undo.empty());
    EXPECT_TRUE(editor::clearLayer(context, false));  // the X button takes a step even then
    EXPECT_EQ(bench.history.undo.size(), 1u);

    bench.at(9, 9) = 3;
    EXPECT_TRUE(editor::clearLayer(context, true));
    EXPECT_EQ(bench.painted(), 0);
    EXPECT_EQ(bench.history.undo.size(), 2u);
    ASSERT_TRUE(editor::undo(context));
    EXPECT_EQ(bench.at(9, 9), 3);
}

}  // namespace
