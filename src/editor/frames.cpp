/*
 * Edits the frame list of the note in an EditContext and keeps everything that refers to frames by
 * index in step with it. Insert and erase change the list first, then shift the sound triggers and
 * the undo history, then set the current frame and call markDirty if one is given. Checks that can
 * refuse an edit come before the first change. Selecting and copying leave the note itself as it
 * was.
 */
#include "editor/frames.h"

#include <algorithm>
#include <limits>
#include <new>

namespace editor {

bool selectFrame(EditContext& c, std::uint64_t index, bool& changed) {
    changed = false;
    if (c.note == nullptr || c.note->frames.empty()) return false;
    // Clamps instead of failing: index 12 in a note of 5 frames selects 4. The empty check above
    // keeps size() - 1 from wrapping.
    const std::uint64_t target = std::min<std::uint64_t>(index, c.note->frames.size() - 1);
    changed = target != c.editor.frame;
    c.editor.frame = target;
    return true;
}

void shiftTriggersForInsert(dulk::Document& note, std::uint64_t position) {
    for (dulk::AudioTrack& track : note.tracks) {
        for (std::uint16_t& trigger : track.triggers) {
            // A trigger on the insert position moves too, since its frame is pushed back:
            // inserting at 3 turns 3 into 4. The maximum stays put because ++ would wrap it to 0.
            if (trigger >= position && trigger < std::numeric_limits<std::uint16_t>::max()) ++trigger;
        }
    }
}

void shiftTriggersForErase(dulk::Document& note, std::uint64_t erased) {
    for (dulk::AudioTrack& track : note.tracks) {
        // Must run before the shift. With frame 5 erased, a trigger on 6 becomes 5 and would be
        // dropped as well if the order were reversed.
        std::erase_if(track.triggers, [erased](std::uint16_t t) { return t == erased; });
        for (std::uint16_t& trigger : track.triggers) {
            if (trigger > erased) --trigger;
        }
    }
}

InsertResult insertFrame(EditContext& c, const ClipboardState& clipboard, bool paste, bool copyToNewPage) {
    if (c.note == nullptr) return InsertResult::NoNote;
    auto& frames = c.note->frames;
    if (frames.size() >= dulk::kMaxFrames) return InsertResult::AtLimit;
    const std::uint64_t position = std::min<std::uint64_t>(frames.size(), c.editor.frame + 1);
    // Copying a frame and growing the list can both run out of memory, so they come before
    // triggers, history and the current frame are touched.
    try {
        dulk::Frame frame;
        if (paste && clipboard.full) {
            frame = clipboard.frame;
        } else if (copyToNewPage && c.editor.frame < frames.size()) {
            frame = frames[c.editor.frame];
        }
        frames.insert(frames.begin() + static_cast<std::ptrdiff_t>(position), std::move(frame));
    } catch (const std::bad_alloc&) {
        return InsertResult::OutOfMemory;
    }
    shiftTriggersForInsert(*c.note, position);
    shiftHistoryForInsert(c.history, position);
    c.editor.frame = position;
    if (c.markDirty) c.markDirty();
    return InsertResult::Inserted;
}

EraseResult eraseFrame(EditContext& c) {
    if (c.note == nullptr || c.note->frames.size() < 2 || c.editor.frame >= c.note->frames.size()) {
        return EraseResult::Refused;
    }
    auto& frames = c.note->frames;
    const std::uint64_t erased = c.editor.frame;
    frames.erase(frames.begin() + static_cast<std::ptrdiff_t>(erased));
    shiftTriggersForErase(*c.note, erased);
    shiftHistoryForErase(c.history, erased);
    // A wave on the erased frame would otherwise carry on into the frame that took its place.
    if (c.fillWave.active && c.fillWave.frame >= erased) stopFillWave(c.fillWave);
    // The following frame takes the erased index; erasing the last of 5 frames, index 4, selects
    // 3.
    c.editor.frame = std::min<std::uint64_t>(erased, frames.size() - 1);
    if (c.markDirty) c.markDirty();
    return EraseResult::Erased;
}

bool copyFrame(EditContext& c, ClipboardState& clipboard) {
    if (c.note == nullptr || c.editor.frame >= c.note->frames.size()) return false;
    clipboard.frame = c.note->frames[c.editor.frame];
    clipboard.full = true;
    return true;
}

bool clearLayer(EditContext& c, bool onlyWhenNotEmpty) {
    std::vector<std::uint8_t>* layer = currentLayer(c);
    if (layer == nullptr) return false;
    if (onlyWhenNotEmpty && std::all_of(layer->begin(), layer->end(), [](std::uint8_t v) { return v == 0; })) {
        return false;
    }
    // Taken before the fill, while the old pixels are still there. Without onlyWhenNotEmpty even
    // an empty layer gets an undo step.
    pushUndo(c);
    std::fill(layer->begin(), layer->end(), std::uint8_t{0});
    if (c.markDirty) c.markDirty();
    return true;
}

}  // namespace editor
