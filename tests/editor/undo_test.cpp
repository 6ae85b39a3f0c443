/*
 * Exercises the undo history on a small bench that bundles a note, the editor state and the
 * history. pushUndo saves the target layer before an edit; undo swaps the saved pixels with the
 * current ones and moves the step to the redo list, and redo does the reverse. A push must
 * therefore come before the change it covers. Steps remember their frame and layer, and inserting
 * or erasing frames has to keep those numbers right.
 */
#include <gtest/gtest.h>

#include "edit_bench.h"
#include "editor/frames.h"
#include "editor/undo.h"

namespace {

using editor_test::EditBench;

TEST(Undo, ThirtyThreePushesKeepThirtyTwo) {
    EditBench bench;
    auto context = bench.context();
    // Push i saves the value i - 1 and then i is written. The 33rd push drops the oldest step,
    // which held 0, so undoing everything left ends at 1.
    for (int i = 1; i <= 33; ++i) {
        editor::pushUndo(context);
        bench.at(0, 0) = static_cast<std::uint8_t>(i);
    }
    EXPECT_EQ(bench.history.undo.size(), 32u);
    int undone = 0;
    while (editor::undo(context)) ++undone;
    EXPECT_EQ(undone, 32);
    EXPECT_EQ(bench.at(0, 0), 1);  // the first change can no longer be undone
    EXPECT_EQ(bench.history.redo.size(), 32u);
}

TEST(Undo, UndoAndRedoSwapTheLayer) {
    EditBench bench;
    auto context = bench.context();
    editor::pushUndo(context);
    bench.at(1, 1) = 9;
    ASSERT_TRUE(editor::undo(context));
    EXPECT_EQ(bench.at(1, 1), 0);
    // Undo and redo both change the note, so each marks it dirty.
    EXPECT_EQ(bench.dirtyCount, 1);
    ASSERT_TRUE(editor::redo(context));
    EXPECT_EQ(bench.at(1, 1), 9);
    EXPECT_EQ(bench.dirtyCount, 2);
    EXPECT_FALSE(editor::redo(context));
    EXPECT_EQ(bench.history.undo.size(), 1u);
}

TEST(Undo, ANewEditClearsRedo) {
    EditBench bench;
    auto context = bench.context();
    editor::pushUndo(context);
    // The step moves to the redo list even though no pixel was changed after the push.
    ASSERT_TRUE(editor::undo(context));
    ASSERT_EQ(bench.history.redo.size(), 1u);
    editor::pushUndo(context);
    EXPECT_TRUE(bench.history.redo.empty());
    EXPECT_FALSE(editor::redo(context));
}

TEST(Undo, SelectsTheStepsFrameAndLayer) {
    EditBench bench(8);
    bench.editor.frame = 7;
    bench.editor.layer = 2;
    auto context = bench.context();
    editor::pushUndo(context);
    bench.at(4, 4, 7, 2) = 3;
    // Moves elsewhere, so that the undo has to bring the selection back to the edited layer.
    bench.editor.frame = 2;
    bench.editor.layer = 0;
    ASSERT_TRUE(editor::undo(context));
    EXPECT_EQ(bench.editor.frame, 7u);
    EXPECT_EQ(bench.editor.layer, 2);
    EXPECT_EQ(bench.at(4, 4, 7, 2), 0);
}

TEST(Undo, PushNeedsAValidTargetAndStopsTheWave) {
    EditBench bench;
    bench.editor.layer = -1;
    auto context = bench.context();
    // Zero reports that nothing was stored; a stored step gives another value.
    EXPECT_EQ(editor::pushUndo(context), 0u);
    bench.editor.layer = 0;
    bench.editor.frame = 3;
    auto past = bench.context();
    EXPECT_EQ(editor::pushUndo(past), 0u);
    EXPECT_TRUE(bench.history.undo.empty());

    bench.editor.frame = 0;
    auto valid = bench.context();
    ASSERT_TRUE(editor::beginFillWave(valid, 0, 0, 0));
    EXPECT_NE(editor::pushUndo(valid), 0u);
    EXPECT_FALSE(bench.wave.active);
}

TEST(Undo, StepsFollowInsertedAndErasedFrames) {
    EditBench bench(5);
    // Gives frames 1, 3 and 4 the values 11, 13 and 14, so a step applied to the wrong frame would
    // show.
    for (std::uint64_t f : {1u, 3u, 4u}) {
        bench.editor.frame = f;
        auto context = bench.context();
        editor::pushUndo(context);
        bench.at(0, 0, f) = static_cast<std::uint8_t>(10 + f);
    }
    bench.editor.frame = 2;
    auto context = bench.context();
    editor::ClipboardState clipboard;
    ASSERT_EQ(editor::insertFrame(context, clipboard, false, false), editor::InsertResult::Inserted);  // at 3
    std::vector<std::uint64_t> frames;
    for (const auto& step : bench.history.undo) frames.push_back(step.frame);
    // The new frame sits at 3, so the steps of frames 3 and 4 move to 4 and 5 while frame 1 stays.
    EXPECT_EQ(frames, (std::vector<std::uint64_t>{1, 4, 5}));

    bench.editor.frame = 4;
    ASSERT_EQ(editor::eraseFrame(context), editor::EraseResult::Erased);  // the old frame 3 goes
    frames.clear();
    for (const auto& step : bench.history.undo) frames.push_back(step.frame);
    // The erased frame takes its own step with it, and the step above moves down from 5 to 4.
    EXPECT_EQ(frames, (std::vector<std::uint64_t>{1, 4}));

    ASSERT_TRUE(editor::undo(context));  // the old frame 4's step, now on frame 4
    EXPECT_EQ(bench.editor.frame, 4u);
    EXPECT_EQ(bench.at(0, 0, 4), 0);
    EXPECT_EQ(bench.at(0, 0, 1), 11);
    ASSERT_TRUE(editor::undo(context));
    EXPECT_EQ(bench.at(0, 0, 1), 0);
}

TEST(Undo, AStepThatNoLongerFitsIsDroppedNotApplied) {
    EditBench bench(2);
    bench.editor.frame = 1;
    auto context = bench.context();
    editor::pushUndo(context);
    bench.note.frames.resize(1);  // shrunk behind the editor's back
    EXPECT_FALSE(editor::undo(context));
    // The step leaves the undo list without entering redo, since it was not applied.
    EXPECT_TRUE(bench.history.undo.empty());
    EXPECT_TRUE(bench.history.redo.empty());
}

TEST(Undo, NothingWithoutAnOpenNote) {
    EditBench bench;
    auto context = bench.context();
    editor::pushUndo(context);
    bench.open = false;
    auto closed = bench.context();
    EXPECT_FALSE(editor::undo(closed));
    // A refused undo keeps the step, unlike one whose frame is gone.
    EXPECT_EQ(bench.history.undo.size(), 1u);
    editor::clearHistory(bench.history);
    EXPECT_TRUE(bench.history.undo.empty());
}

}  // namespace
