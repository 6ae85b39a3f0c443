// The note's playable audio: every track converted to 48 kHz stereo signed 16-bit PCM, and the
// music stretched to the note's current speed when it is attached to the speed.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "note/model.h"

namespace editor {

inline constexpr int kPlaybackSampleRate = 48000;
inline constexpr std::size_t kMaxPlayableFrames = 16777216;  // 64 MiB of stereo 16-bit audio
inline constexpr std::size_t kPcmFrameBytes = 4;

// The frame rate a track was laid at: the fixed speed's rate, else its fps byte (0 when unknown).
double recordedRate(const dulk::AudioTrack& track);

// Converts a track to 48 kHz stereo S16LE, at most `maxFrames` frames. False, with `pcm`
// untouched, for an unsupported layout (no samples, not 1 or 2 channels, rate outside 8,000 to
// 48,000 Hz) or a failed or empty conversion.
bool convertTrackAudio(const dulk::AudioTrack& track, std::vector<std::uint8_t>& pcm,
                       std::size_t maxFrames = kMaxPlayableFrames);

// Stretches stereo S16LE by ratio b (new rate / recorded rate) with linear interpolation:
// ceil(n / b) frames, limited to 1..kMaxPlayableFrames. False, with `out` untouched, for empty
// input, a ratio that is not positive or a failed allocation.
bool retimeMusic(const std::vector<std::uint8_t>& in, double ratio, std::vector<std::uint8_t>& out);

// The playable buffers of tracks 0..3; a track that cannot be played is left empty.
void buildPlayableAudio(const dulk::Document& note, std::array<std::vector<std::uint8_t>, 4>& pcm);

}  // namespace editor
