/*
 * Brings imported sound into one layout, interleaved 48 kHz stereo 16-bit values, and keeps the
 * cues that go with it. convertWav and takeChunkSamples produce the values, fitsNoteSampleLimit
 * decides whether they may go in, and installTrackSamples then stores them without checking again.
 * The functions that write to a slot call ensureTracks first, so the slot exists before it is
 * indexed. Cues are 16-bit frame numbers in ascending order, which toggleCue both relies on and
 * preserves.
 */
#include "editor/sound_tracks.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace editor {

std::string trackName(std::size_t slot) { return slot == 0 ? "BGM" : "SE" + std::to_string(slot); }

bool fitsNoteSampleLimit(const dulk::Document& note, std::size_t slot, std::uint64_t n) {
    // n counts single values, not frames: one second of stereo is 96,000. Rejecting a huge n first
    // also keeps the sum below from starting near overflow.
    if (n < 1 || n > kNoteSampleLimit) return false;
    std::uint64_t total = n;
    for (std::size_t i = 0; i < note.tracks.size(); ++i) {
        // A slot the note does not have yet matches no index, so every existing track is counted.
        if (i != slot) total += note.tracks[i].samples.size();
    }
    return total <= kNoteSampleLimit;
}

void ensureTracks(dulk::Document& note, std::size_t count) {
    while (note.tracks.size() < count) {
        dulk::AudioTrack track;
        track.name = trackName(note.tracks.size());
        track.sampleRate = kTrackRate;
        track.channels = kTrackChannels;
        note.tracks.push_back(std::move(track));
    }
}

void installTrackSamples(dulk::Document& note, std::size_t slot, std::vector<std::int16_t>&& samples,
                         std::uint64_t frame) {
    ensureTracks(note, slot + 1);
    dulk::AudioTrack& track = note.tracks[slot];
    track.name = trackName(slot);
    track.sampleRate = kTrackRate;
    track.channels = kTrackChannels;
    track.recordedFps = 0;
    // Music remembers the note's speed at import as the speed it was laid at, the reference for
    // later stretching. Effects keep 0.
    track.recordedSpeed = slot == 0 ? note.metadata.speed : 0;
    track.samples = std::move(samples);
    // Replacing an effect keeps the cues it already has; only a track without any gets the current
    // frame, as it would otherwise have no frame to sound on.
    if (slot > 0 && track.triggers.empty()) track.triggers.push_back(static_cast<std::uint16_t>(frame));
}

bool hasCue(const dulk::AudioTrack& track, std::uint64_t frame) {
    return std::find(track.triggers.begin(), track.triggers.end(), static_cast<std::uint16_t>(frame)) !=
           track.triggers.end();
}

void toggleCue(dulk::Document& note, std::size_t slot, std::uint64_t frame) {
    ensureTracks(note, slot + 1);
    std::vector<std::uint16_t>& triggers = note.tracks[slot].triggers;
    const auto value = static_cast<std::uint16_t>(frame);
    // The binary search needs a sorted list and yields both the match and the place to insert.
    // Toggling 5 in {2, 7} gives {2, 5, 7}, and toggling it again gives {2, 7}.
    const auto at = std::lower_bound(triggers.begin(), triggers.end(), value);
    if (at != triggers.end() && *at == value) triggers.erase(at);
    else triggers.insert(at, value);
}

void eraseTrack(dulk::AudioTrack& track) {
    track.samples.clear();
    track.triggers.clear();
    track.recordedFps = 0;
    track.recordedSpeed = 0;
}

std::string trackLengthText(const dulk::AudioTrack& track) {
    double v = 0.0;
    if (track.channels != 0 && track.sampleRate != 0) {
        // Works in tenths of a second so that rounding carries properly: 1,200,000 stereo values
        // at 48 kHz give 125 and "12.5 s", while 1.96 s rounds to 20 and reads "2.0 s". A zero
        // rate or channel count reads "0.0 s".
        v = 10.0 * (static_cast<double>(track.samples.size()) /
                    (static_cast<double>(track.channels) * static_cast<double>(track.sampleRate)));
    }
    const long t = std::lround(v);
    return std::to_string(t / 10) + "." + std::to_string(t % 10) + " s";
}

bool isTrackFormat(int frequency, SDL_AudioFormat format, int channels) {
    return frequency == kTrackRate && format == AUDIO_S16LSB && channels == kTrackChannels;
}

void takeChunkSamples(const std::uint8_t* bytes, std::uint32_t length, int maxSeconds,
                      std::vector<std::int16_t>& samples, bool& trimmed) {
    const std::uint64_t limit = static_cast<std::uint64_t>(maxSeconds) * kTrackRate * kTrackChannels * 2;
    // The limit is in bytes, 384,000 for two seconds. Dividing and multiplying by 4 drops a
    // partial stereo frame, which would otherwise leave a left value without its right one.
    const std::uint64_t taken = std::min<std::uint64_t>(limit, length) / 4 * 4;
    std::vector<std::int16_t> out(static_cast<std::size_t>(taken / 2));
    if (taken > 0) std::memcpy(out.data(), bytes, static_cast<std::size_t>(taken));
    samples = std::move(out);
    // Dropped bytes of a partial frame also count as trimmed.
    trimmed = taken < length;
}

bool convertWav(const SDL_AudioSpec& spec, const std::uint8_t* data, std::uint32_t length, int maxSeconds,
                std::vector<std::int16_t>& samples, bool& trimmed, std::string& error) {
    const int bits = SDL_AUDIO_BITSIZE(spec.format);
    // The tests for at least one channel and 8 bits also keep frameBytes above zero for the
    // division below.
    if (spec.freq <= 0 || spec.channels < 1 || spec.channels > 2 || bits < 8 || data == nullptr || length == 0) {
        error = "Use a valid mono or stereo WAV file";
        return false;
    }
    // Counts in 64 bits: a long file at a high rate overflows 32-bit products.
    const std::uint64_t frameBytes = static_cast<std::uint64_t>(spec.channels) * static_cast<std::uint64_t>(bits / 8);
    const std::uint64_t frames = length / frameBytes;
    // The cut is made at the file's own rate, before conversion, so a long file never needs a
    // buffer for its full length. Two seconds at 44,100 Hz keep 88,200 frames.
    const std::uint64_t kept = std::min<std::uint64_t>(frames, static_cast<std::uint64_t>(maxSeconds) *
                                                                   static_cast<std::uint64_t>(spec.freq));
    // Reached with data shorter than one frame, although length was not zero.
    if (kept == 0) {
        error = "This audio file is empty";
        return false;
    }
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_S16LSB, kTrackChannels, kTrackRate) <
        0) {
        error = "WAV format is not supported";
        return false;
    }
    const std::uint64_t keptBytes = kept * frameBytes;
    // SDL converts in place, and the data may grow on the way, so the buffer must hold len_mult
    // times the input.
    const std::uint64_t bufferBytes = keptBytes * static_cast<std::uint64_t>(std::max(cvt.len_mult, 1));
    // SDL_AudioCVT counts bytes in an int, so anything larger could not be described to it.
    if (bufferBytes > 0x7FFFFFFFu) {
        error = "Not enough memory to import audio";
        return false;
    }
    std::vector<std::uint8_t> buffer;
    try {
        buffer.resize(static_cast<std::size_t>(bufferBytes));
    } catch (const std::bad_alloc&) {
        error = "Not enough memory to import audio";
        return false;
    }
    std::memcpy(buffer.data(), data, static_cast<std::size_t>(keptBytes));
    std::uint64_t converted = keptBytes;
    // When the file is already in the track format there is nothing to convert, and the copied
    // bytes are used as they are.
    if (cvt.needed != 0) {
        cvt.buf = buffer.data();
        cvt.len = static_cast<int>(keptBytes);
        if (SDL_ConvertAudio(&cvt) < 0 || cvt.len_cvt < 0) {
            error = "Could not convert WAV audio";
            return false;
        }
        converted = static_cast<std::uint64_t>(cvt.len_cvt);
    }
    std::vector<std::int16_t> out;
    try {
        // Whole 4-byte frames, two values each: 10 converted bytes would give 4 values.
        out.resize(static_cast<std::size_t>(converted / 4 * 2));
    } catch (const std::bad_alloc&) {
        error = "Not enough memory to import audio";
        return false;
    }
    if (!out.empty()) std::memcpy(out.data(), buffer.data(), out.size() * 2);
    samples = std::move(out);
    trimmed = kept < frames;
    return true;
}

}  // namespace editor
