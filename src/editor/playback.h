// Playback timing: the fixed speeds, the drift-free frame clock, held stepping and which sounds
// a frame starts.
#pragma once

#include <array>
#include <cstdint>

#include "note/model.h"

namespace editor {

inline constexpr std::array<double, 8> kSpeedRates = dulk::kFixedSpeeds;
inline constexpr std::array<int, 8> kSpeedFps = {1, 1, 2, 4, 6, 12, 20, 30};

// The speed index 1..8 nearest to a whole-number frame rate; a tie goes to the lower speed.
int documentSpeed(std::uint8_t fps);
inline int documentSpeed(const dulk::Metadata& metadata) { return documentSpeed(metadata.fps); }

// The speed the Editor Options dialog shows: the note's speed, or documentSpeed of its fps, or
// the default speed without an open note.
int currentSpeed(const dulk::Document* note, int defaultSpeed);

struct PlaybackState {
    bool playing = false;
    std::uint32_t lastTicks = 0;
    double carryMs = 0.0;
};

// One turn of the playback clock: true when a frame step is due at `now`, in which case the clock
// moves on by that step and carries the fraction of a millisecond, so the average rate is exact.
bool playbackClockStep(PlaybackState& playback, double rate, std::uint32_t now);

// The held-Right repeat period: max(1, round(1000 / rate)) ms.
int frameStepMs(double rate);

// After a stall the repeat catches up at most this many steps in one update.
inline constexpr int kMaxHeldStepsPerUpdate = 3;

// How many held steps are due at `now`; advances `repeatTicks` past them. A backlog beyond the
// cap is dropped, so a stall never appends hundreds of frames at once.
int heldStepsDue(std::uint32_t& repeatTicks, std::uint32_t now, int stepMs);

// Where attached music starts for a frame: floor(frame * 48000 / rate) sample frames.
std::uint64_t musicStartOffset(std::uint64_t frame, double rate);

// The effect track fires on this frame.
bool triggersOnFrame(const dulk::AudioTrack& track, std::uint64_t frame);

}  // namespace editor
