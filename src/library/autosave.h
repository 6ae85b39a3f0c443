// When the autosave writes the open note: more than 1500 ms after its last change.
#pragma once

#include <cstdint>

namespace library {

inline constexpr std::uint32_t kAutosaveDelayMs = 1500;

// Ticks compare as an unsigned 32-bit difference, so the check survives the wrap of SDL's counter.
inline bool autosaveDue(bool dirty, std::uint32_t now, std::uint32_t changedTicks) {
    return dirty && static_cast<std::uint32_t>(now - changedTicks) > kAutosaveDelayMs;
}

}  // namespace library
