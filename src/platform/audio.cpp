// Sound file decoding: libsndfile reads the first audio stream as 16-bit samples and SDL's audio
// stream turns them into 48 kHz stereo, streaming, so memory stays within the cap.
#include <sndfile.h>

#include <SDL.h>

#include <algorithm>
#include <new>

#include "platform/native.h"

namespace desktop::native {

namespace {

constexpr const char* kAudioError = "Could not decode that audio file.";
constexpr int kChunkFrames = 16384;  // at most 64 KiB a read, far below the 8 MiB buffer limit
// SDL's stream keeps back the resampler's right-hand history and its flush does not always give it
// out; silence after the last frame pushes it through, and the output is cut to the length that
// the input has at 48 kHz. More than the largest history (4,096 frames at 384 kHz).
constexpr int kTailFrames = 8192;

struct Decoder {
    SNDFILE* file = nullptr;
    SDL_AudioStream* stream = nullptr;
    ~Decoder() {
        if (stream != nullptr) SDL_FreeAudioStream(stream);
        if (file != nullptr) sf_close(file);
    }
};

}  // namespace

bool importAudio(const std::string& path, int maxSeconds, std::vector<std::int16_t>& samples, bool& truncated,
                 std::string& error) {
    error = kAudioError;
    if (maxSeconds <= 0) return false;
    Decoder decoder;
    SF_INFO info{};
    decoder.file = sf_open(path.c_str(), SFM_READ, &info);
    if (decoder.file == nullptr) return false;
    if (info.channels < 1 || info.channels > 2 || info.samplerate < 8000 || info.samplerate > 384000) return false;
    decoder.stream = SDL_NewAudioStream(AUDIO_S16LSB, static_cast<Uint8>(info.channels), info.samplerate,
                                        AUDIO_S16LSB, 2, 48000);
    if (decoder.stream == nullptr) return false;

    samples.clear();
    const std::size_t cap = static_cast<std::size_t>(maxSeconds) * 96000;
    std::uint64_t inputFrames = 0;
    try {
        std::vector<std::int16_t> chunk(static_cast<std::size_t>(kChunkFrames) * static_cast<std::size_t>(info.channels));
        for (;;) {
            if (samples.size() > cap) break;
            const sf_count_t frames = sf_readf_short(decoder.file, chunk.data(), kChunkFrames);
            if (frames < 0 || sf_error(decoder.file) != SF_ERR_NO_ERROR) return false;
            const bool end = frames == 0;
            inputFrames += static_cast<std::uint64_t>(frames);
            if (!end && SDL_AudioStreamPut(decoder.stream, chunk.data(),
                                           static_cast<int>(frames * info.channels * 2)) != 0) {
                return false;
            }
            std::size_t wanted = cap + 2;  // two values past the cap show that a longer sound was cut
            if (end) {
                std::fill(chunk.begin(), chunk.end(), 0);
                const int tail = std::min(kTailFrames, kChunkFrames) * info.channels * 2;
                if (SDL_AudioStreamPut(decoder.stream, chunk.data(), tail) != 0) return false;
                if (SDL_AudioStreamFlush(decoder.stream) != 0) return false;
                const std::uint64_t outputFrames =
                    (inputFrames * 48000 + static_cast<std::uint64_t>(info.samplerate) / 2) /
                    static_cast<std::uint64_t>(info.samplerate);
                wanted = static_cast<std::size_t>(std::min<std::uint64_t>(wanted, outputFrames * 2));
            }
            const int available = SDL_AudioStreamAvailable(decoder.stream);
            if (available < 0) return false;
            const std::size_t room = wanted > samples.size() ? wanted - samples.size() : 0;
            const std::size_t take = std::min(static_cast<std::size_t>(available) / 2, room);
            if (take > 0) {
                const std::size_t at = samples.size();
                samples.resize(at + take);
                if (SDL_AudioStreamGet(decoder.stream, samples.data() + at, static_cast<int>(take * 2)) !=
                    static_cast<int>(take * 2)) {
                    return false;
                }
            }
            if (end) break;
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    truncated = samples.size() > cap;
    if (truncated) samples.resize(cap);
    if (samples.empty()) return false;
    error.clear();
    return true;
}

}  // namespace desktop::native
