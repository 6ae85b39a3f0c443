// The App side of editing the open note: marking it changed, undo and redo, selecting, inserting,
// erasing and copying frames, clearing a layer, and taking in a replaced note.
#include "app/app.h"
#include "editor/frames.h"

// Without an open note the pointer is null, which is what the editor functions test for. The
// mapping is computed from zoom and pan during this call, so make a new context for each operation
// and do not keep one across a view change.
editor::EditContext App::editContext() {
    return editor::EditContext{note.open ? &note.document : nullptr,
                               note.generation,
                               editor,
                               tools,
                               stroke,
                               press,
                               fillWave,
                               history,
                               editor::canvasMapping(canvasView.zoom, canvasView.panX, canvasView.panY),
                               {preferences.stabilizer, preferences.stabilizeAfter, preferences.stabilizerStrength},
                               [this] { markDirty(); }};
}

// Runs after each change to the document. The frame cache is invalidated without naming a frame,
// because inserting and erasing also change which frame an index stands for.
void App::markDirty() {
    note.dirty = true;
    note.changedTicks = now();
    ++note.revision;
    frameCache.bumpGeneration();
    invalidateFrames();
}

// Drops what still refers to the former document: playback, the fill wave, undo steps and frame
// textures. Audio is rebuilt only if it is open.
void App::noteReplaced() {
    ++note.generation;
    stopPlayback(false);
    editor::stopFillWave(fillWave);
    editor::clearHistory(history);
    invalidateFrames();
    if (audioOpen) rebuildAudio();
}

void App::pushUndo() {
    auto context = editContext();
    editor::pushUndo(context);
}

void App::undo() {
    auto context = editContext();
    if (editor::undo(context)) playEvent("undo", "undo");
}

void App::redo() {
    auto context = editContext();
    if (editor::redo(context)) playEvent("redo", "redo");
}

void App::setFrame(std::uint64_t frame, bool cue, const char* event) {
    auto context = editContext();
    // Kept for choosing the cue, since selectFrame overwrites editor.frame. Going from 4 to 5
    // plays "frame_next" unless the caller names an event.
    const std::uint64_t before = editor.frame;
    bool changed = false;
    if (!editor::selectFrame(context, frame, changed)) return;
    if (changed && cue) {
        const char* chosen = event != nullptr ? event : (editor.frame > before ? "frame_next" : "frame_previous");
        playEvent(chosen, "button_on");
    }
    // Not tied to `changed`: during playback the frame's sound also plays when the selection
    // stayed on the same frame.
    if (playback.playing && audioOpen) playFrameSound();
}

void App::insertFrame(bool paste) {
    auto context = editContext();
    // The failing results return before the cue, so a sound means a frame was really added.
    switch (editor::insertFrame(context, clipboard, paste, preferences.copyToNewPage)) {
    case editor::InsertResult::NoNote: return;
    case editor::InsertResult::AtLimit: setToast("This Tamberlino has reached its 9999 frame limit"); return;
    case editor::InsertResult::OutOfMemory: setToast("Not enough memory for another frame"); return;
    case editor::InsertResult::Inserted: break;
    }
    if (paste) playEvent("frame_paste", "pic_stamp");
    else playEvent("frame_new", "page_new");
}

void App::eraseFrame() {
    auto context = editContext();
    if (editor::eraseFrame(context) == editor::EraseResult::Refused) {
        setToast("A Tamberlino must keep at least one frame");
        return;
    }
    playEvent("frame_erase", "draw_tool_btn_on");
}

void App::copyFrame() {
    auto context = editContext();
    if (!editor::copyFrame(context, clipboard)) return;
    playEvent("frame_copy", "pic_stamp");
    setToast("Frame copied");
}

void App::clearLayer(bool fromMenu) {
    auto context = editContext();
    // fromMenu doubles as onlyWhenNotEmpty: from the menu an empty layer gives no undo step and no
    // sound, while the other route clears and plays its cue regardless.
    if (!editor::clearLayer(context, fromMenu)) return;
    if (fromMenu) playEvent("frame_erase", "edit_page_remove");
    else playEvent("clear_layer", "erase");
}
