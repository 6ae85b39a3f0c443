// Undo and redo: each step is a copy of one whole layer of one frame, taken before a change.
#pragma once

#include <cstdint>
#include <vector>

namespace editor {

struct EditContext;

struct UndoState {
    std::uint64_t frame = 0;
    std::int32_t layer = 0;
    std::vector<std::uint8_t> pixels;
    std::uint64_t serial = 0;  // names the step, so a press can recognise the step it pushed
};

struct HistoryState {
    std::vector<UndoState> undo;  // last element = top
    std::vector<UndoState> redo;
    std::uint64_t nextSerial = 1;
};

inline constexpr std::size_t kUndoLimit = 32;

// Records the current layer before a change; returns the step's serial, 0 when nothing was recorded.
std::uint64_t pushUndo(EditContext& context);

// Swap the top step with the layer it names, select its frame and layer and mark the note changed.
// False when there was nothing to apply.
bool undo(EditContext& context);
bool redo(EditContext& context);

// Steps follow their frames when frames are inserted or erased.
void shiftHistoryForInsert(HistoryState& history, std::uint64_t position);
void shiftHistoryForErase(HistoryState& history, std::uint64_t erased);

void clearHistory(HistoryState& history);

}  // namespace editor
