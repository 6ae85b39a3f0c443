/*
 * Turns a note's tracks into stereo 16-bit PCM ready for playback. buildPlayableAudio sends each
 * of the first four tracks through convertTrackAudio, and the first one also through retimeMusic
 * when the music follows the note's speed. Each stage works in its own buffer and replaces the
 * caller's only on success, so a failure leaves the previous stage's result usable.
 */
#include "editor/retime.h"

#include <SDL.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

#include "editor/playback.h"

namespace editor {

namespace {

// Joins the bytes low first, so the result does not depend on the machine's byte order.
std::int16_t sampleAt(const std::uint8_t* bytes, std::size_t index) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[index * 2] | (bytes[index * 2 + 1] << 8)));
}

void putSample(std::uint8_t* bytes, std::size_t index, long value) {
    const auto v = static_cast<std::uint16_t>(static_cast<std::int16_t>(std::clamp(value, -32768L, 32767L)));
    bytes[index * 2] = static_cast<std::uint8_t>(v & 0xFF);
    bytes[index * 2 + 1] = static_cast<std::uint8_t>(v >> 8);
}

}  // namespace

// Speeds count from 1, hence the - 1. The fallback can be 0, which buildPlayableAudio checks
// before dividing.
double recordedRate(const dulk::AudioTrack& track) {
    if (track.recordedSpeed >= 1 && track.recordedSpeed <= 8) return kSpeedRates[track.recordedSpeed - 1];
    return static_cast<double>(track.recordedFps);
}

bool convertTrackAudio(const dulk::AudioTrack& track, std::vector<std::uint8_t>& pcm, std::size_t maxFrames) {
    if (track.samples.empty() || track.channels < 1 || track.channels > 2 || track.sampleRate < 8000 ||
        track.sampleRate > 48000) {
        return false;
    }
    const std::size_t channels = track.channels;
    std::size_t frames = track.samples.size() / channels;
    // Every track is bounded, not only attached music: convert no more input than fills the cap.
    const std::size_t inputLimit = maxFrames * track.sampleRate / kPlaybackSampleRate + 1;
    // The + 1 in the limit makes up for the integer division rounding down, so the cap can still
    // be filled.
    frames = std::min(frames, inputLimit);
    if (frames == 0) return false;
    const std::size_t bytes = frames * channels * 2;
    // SDL takes buffer lengths as int, so both the input size and the enlarged buffer are checked
    // against INT_MAX.
    if (bytes > static_cast<std::size_t>(INT_MAX)) return false;

    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, AUDIO_S16LSB, static_cast<Uint8>(channels), static_cast<int>(track.sampleRate),
                          AUDIO_S16LSB, 2, kPlaybackSampleRate) < 0) {
        return false;
    }
    // SDL converts in place and may need len_mult times the input size on the way, so the buffer
    // is made that large beforehand.
    const std::size_t capacity = bytes * static_cast<std::size_t>(std::max(cvt.len_mult, 1));
    if (capacity > static_cast<std::size_t>(INT_MAX)) return false;
    std::vector<std::uint8_t> buffer;
    try {
        buffer.resize(capacity);
    } catch (const std::bad_alloc&) {
        return false;
    }
    std::memcpy(buffer.data(), track.samples.data(), bytes);
    std::size_t converted = bytes;
    // When the track already has the target format, the copied bytes are used as they are.
    if (cvt.needed) {
        cvt.buf = buffer.data();
        cvt.len = static_cast<int>(bytes);
        if (SDL_ConvertAudio(&cvt) != 0 || cvt.len_cvt <= 0) return false;
        converted = static_cast<std::size_t>(cvt.len_cvt);
    }
    // Drops a trailing partial frame, so left and right stay paired.
    converted -= converted % kPcmFrameBytes;
    converted = std::min(converted, maxFrames * kPcmFrameBytes);
    if (converted == 0) return false;
    buffer.resize(converted);
    buffer.shrink_to_fit();
    pcm = std::move(buffer);
    return true;
}

bool retimeMusic(const std::vector<std::uint8_t>& in, double ratio, std::vector<std::uint8_t>& out) {
    const std::size_t n = in.size() / kPcmFrameBytes;
    // Written as !(ratio > 0.0) so that NaN is refused along with zero and negatives.
    if (n == 0 || !(ratio > 0.0) || !std::isfinite(ratio)) return false;
    const double wanted = std::ceil(static_cast<double>(n) / ratio);
    // The cap is compared as a double before the cast, since a tiny ratio can give a value too
    // large for an integer.
    const std::size_t m = wanted >= static_cast<double>(kMaxPlayableFrames)
                              ? kMaxPlayableFrames
                              : std::max<std::size_t>(1, static_cast<std::size_t>(wanted));
    std::vector<std::uint8_t> result;
    try {
        result.resize(m * kPcmFrameBytes);
    } catch (const std::bad_alloc&) {
        return false;
    }
    const std::uint8_t* s = in.data();
    const double last = static_cast<double>(n - 1);
    for (std::size_t k = 0; k < m; ++k) {
        // Linear interpolation between neighbours: with ratio 0.5, k = 3 reads position 1.5,
        // halfway between frames 1 and 2. Near the end i and j both settle on the last frame, so
        // nothing past the input is read.
        const double p = std::min(static_cast<double>(k) * ratio, last);
        const auto i = static_cast<std::size_t>(std::floor(p));
        const std::size_t j = std::min(i + 1, n - 1);
        const double f = p - static_cast<double>(i);
        for (std::size_t ch = 0; ch < 2; ++ch) {
            const double a = sampleAt(s, i * 2 + ch);
            const double b = sampleAt(s, j * 2 + ch);
            putSample(result.data(), k * 2 + ch, std::lround(a + (b - a) * f));
        }
    }
    out = std::move(result);
    return true;
}

void buildPlayableAudio(const dulk::Document& note, std::array<std::vector<std::uint8_t>, 4>& pcm) {
    // Emptied first, so a track that is absent or fails to convert leaves an empty buffer, not old
    // sound.
    for (auto& buffer : pcm) {
        buffer.clear();
        buffer.shrink_to_fit();
    }
    for (std::size_t i = 0; i < note.tracks.size() && i <= 3; ++i) {
        std::vector<std::uint8_t> converted;
        if (!convertTrackAudio(note.tracks[i], converted)) continue;
        if (i == 0 && note.metadata.musicAttachedToSpeed) {
            const double recorded = recordedRate(note.tracks[i]);
            // Music recorded at 6 fps and played at 12 gives ratio 2 and half the length; the
            // pitch rises with it, as frames are simply read faster.
            const double ratio = recorded == 0.0 ? 1.0 : dulk::frameRate(note.metadata) / recorded;
            std::vector<std::uint8_t> stretched;
            // If retiming fails, the track is kept at its original length.
            if (ratio != 1.0 && retimeMusic(converted, ratio, stretched)) converted = std::move(stretched);
        }
        pcm[i] = std::move(converted);
    }
}

}  // namespace editor
