/*
 * Works out speeds, due steps and sound positions from values the caller passes in. The clock and
 * the held-key repeat advance the caller's own tick counters by whole steps.
 */
#include "editor/playback.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace editor {

int documentSpeed(std::uint8_t fps) {
    static constexpr int anchors[8] = {3, 5, 8, 12, 15, 18, 24, 30};
    int best = 0;
    for (int i = 1; i < 8; ++i) {
        // The strict comparison keeps the lower speed on a tie: 10 fps is 2 away from both 8 and
        // 12 and gives speed 3.
        if (std::abs(anchors[i] - fps) < std::abs(anchors[best] - fps)) best = i;
    }
    return best + 1;
}

int currentSpeed(const dulk::Document* note, int defaultSpeed) {
    if (note == nullptr) return defaultSpeed;
    if (note->metadata.speed >= 1 && note->metadata.speed <= 8) return note->metadata.speed;
    return documentSpeed(note->metadata.fps);
}

bool playbackClockStep(PlaybackState& playback, double rate, std::uint32_t now) {
    const double interval = 1000.0 / rate;
    const double x = playback.carryMs + interval;
    auto due = static_cast<std::uint32_t>(std::floor(x));
    if (due == 0) due = 1;
    // Unsigned subtraction stays right when the tick counter wraps.
    if (now - playback.lastTicks < due) return false;
    // Adding due instead of jumping to now keeps lateness from piling up. At 30 fps the steps are
    // 33 ms, with about every third one 34 as the carry fills.
    playback.lastTicks += due;
    playback.carryMs = x - static_cast<double>(due);
    return true;
}

int frameStepMs(double rate) { return std::max(1, static_cast<int>(std::lround(1000.0 / rate))); }

int heldStepsDue(std::uint32_t& repeatTicks, std::uint32_t now, int stepMs) {
    int steps = 0;
    // The signed difference also orders ticks correctly across a wrap.
    while (static_cast<std::int32_t>(now - repeatTicks) >= 0) {
        if (steps == kMaxHeldStepsPerUpdate) {
            // 200 ms late with 33 ms steps, three steps are returned and the next falls 33 ms from
            // now.
            repeatTicks = now + static_cast<std::uint32_t>(stepMs);
            break;
        }
        ++steps;
        repeatTicks += static_cast<std::uint32_t>(stepMs);
    }
    return steps;
}

std::uint64_t musicStartOffset(std::uint64_t frame, double rate) {
    return static_cast<std::uint64_t>(std::floor(static_cast<double>(frame) * 48000.0 / rate));
}

bool triggersOnFrame(const dulk::AudioTrack& track, std::uint64_t frame) {
    return std::find(track.triggers.begin(), track.triggers.end(), frame) != track.triggers.end();
}

}  // namespace editor
