// Frame editing: selecting, inserting, erasing, copying frames and clearing a layer. Sound
// triggers and undo steps move with the frames they belong to.
#pragma once

#include <cstdint>

#include "editor/edit_context.h"

namespace editor {

enum class InsertResult { NoNote, AtLimit, OutOfMemory, Inserted };
enum class EraseResult { Refused, Erased };

// Makes min(index, frame count - 1) current; false without an open note that has frames.
// `changed` tells whether the current frame moved.
bool selectFrame(EditContext& context, std::uint64_t index, bool& changed);

// Inserts a frame after the current one: the clipboard's (paste with a full clipboard), a copy of
// the current frame (copyToNewPage), or a blank one. Marks the note changed.
InsertResult insertFrame(EditContext& context, const ClipboardState& clipboard, bool paste, bool copyToNewPage);

// Removes the current frame; refused when the note would be left without frames.
EraseResult eraseFrame(EditContext& context);

bool copyFrame(EditContext& context, ClipboardState& clipboard);

// Clears the current layer as one undo step. With onlyWhenNotEmpty an empty layer is left alone.
bool clearLayer(EditContext& context, bool onlyWhenNotEmpty);

// Sound triggers follow inserted and erased frames.
void shiftTriggersForInsert(dulk::Document& note, std::uint64_t position);
void shiftTriggersForErase(dulk::Document& note, std::uint64_t erased);

}  // namespace editor
