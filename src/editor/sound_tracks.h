// The note's sound tracks: installing decoded samples with the note-wide limit, cues on frames,
// the length shown for a track, and turning a WAV file or a mixer chunk into 48 kHz stereo samples.
#pragma once

#include <SDL_audio.h>

#include <cstdint>
#include <string>
#include <vector>

#include "note/model.h"

namespace editor {

inline constexpr int kTrackRate = 48000;
inline constexpr int kTrackChannels = 2;
inline constexpr int kMusicSeconds = 60;
inline constexpr int kEffectSeconds = 2;
inline constexpr std::uint64_t kNoteSampleLimit = dulk::kMaxTotalSamples;

// The longest import into a track: a minute of music, two seconds of an effect.
inline int trackMaxSeconds(int slot) { return slot == 0 ? kMusicSeconds : kEffectSeconds; }

// "BGM" for track 0, "SE" + index otherwise.
std::string trackName(std::size_t slot);

// Whether n new sample values fit into track `slot` of the note: 1..limit, and together with every
// other track (the one replaced not counted) at most the note's limit.
bool fitsNoteSampleLimit(const dulk::Document& note, std::size_t slot, std::uint64_t n);

// Appends empty 48 kHz stereo tracks until the note has `count` tracks.
void ensureTracks(dulk::Document& note, std::size_t count);

// Puts 48 kHz stereo samples into track `slot`, creating the tracks before it; an effect track
// without a cue gets `frame` as its first one. Checks nothing: fitsNoteSampleLimit comes first.
void installTrackSamples(dulk::Document& note, std::size_t slot, std::vector<std::int16_t>&& samples,
                         std::uint64_t frame);

// Switches the cue of `frame` on track `slot` on or off, keeping the list sorted and unique;
// creates the tracks up to `slot` first.
void toggleCue(dulk::Document& note, std::size_t slot, std::uint64_t frame);

bool hasCue(const dulk::AudioTrack& track, std::uint64_t frame);

// Empties a track's samples and cues; its name, rate and channel count stay.
void eraseTrack(dulk::AudioTrack& track);

// The track's length in tenths of a second as "12.5 s".
std::string trackLengthText(const dulk::AudioTrack& track);

// The device format the mixer is asked for; a chunk is taken as it stands only in this format.
bool isTrackFormat(int frequency, SDL_AudioFormat format, int channels);

// The first maxSeconds of a mixer chunk already in the track format: a whole number of stereo frames.
void takeChunkSamples(const std::uint8_t* bytes, std::uint32_t length, int maxSeconds,
                      std::vector<std::int16_t>& samples, bool& trimmed);

// Converts WAV data in `spec`'s format to 48 kHz stereo signed 16-bit, at most maxSeconds of it.
// On failure `error` holds the message the user sees and the outputs are untouched.
bool convertWav(const SDL_AudioSpec& spec, const std::uint8_t* data, std::uint32_t length, int maxSeconds,
                std::vector<std::int16_t>& samples, bool& trimmed, std::string& error);

}  // namespace editor
