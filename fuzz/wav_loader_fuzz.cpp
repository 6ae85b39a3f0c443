// Fuzzes the editor's fallback sound loaders as the import runs them: SDL_mixer's loader with the
// chunk taken into a track, then SDL's WAV loader with the conversion to the track format. The first
// byte picks the track (music or effect); whatever is taken stays within that track's length.
#include <SDL.h>
#include <SDL_mixer.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "editor/sound_tracks.h"
#include "fuzz_check.h"

namespace {

bool openMixer() {
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    return SDL_Init(SDL_INIT_AUDIO) == 0 &&
           Mix_OpenAudio(editor::kTrackRate, AUDIO_S16LSB, editor::kTrackChannels, 1024) == 0;
}

// Stereo frames, at most maxSeconds of them (a resampler may round up by a few frames).
void checkTaken(const std::vector<std::int16_t>& samples, int maxSeconds) {
    FUZZ_CHECK(samples.size() % 2 == 0);
    FUZZ_CHECK(samples.size() <= 2 * (static_cast<std::size_t>(maxSeconds) * editor::kTrackRate + 16));
}

}  // namespace

// SDL's WAV reader asks for as much memory as a header claims (a gigabyte for a 100-byte file); on
// a machine without it the allocation fails and the loaders refuse the file. Failing such requests
// here does the same and keeps each input quick.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1:max_allocation_size_mb=64"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool mixer = openMixer();
    if (size < 2) return 0;  // SDL opens no stream over no bytes
    const int maxSeconds = editor::trackMaxSeconds(data[0] % 4);
    const std::uint8_t* file = data + 1;
    const int length = static_cast<int>(size - 1);

    if (mixer) {
        SDL_RWops* stream = SDL_RWFromConstMem(file, length);
        Mix_Chunk* chunk = Mix_LoadWAV_RW(stream, 0);
        SDL_RWclose(stream);
        if (chunk != nullptr) {
            std::vector<std::int16_t> samples;
            bool trimmed = false;
            editor::takeChunkSamples(chunk->abuf, chunk->alen, maxSeconds, samples, trimmed);
            checkTaken(samples, maxSeconds);
            Mix_FreeChunk(chunk);
        }
    }

    SDL_AudioSpec spec{};
    Uint8* wav = nullptr;
    Uint32 wavLength = 0;
    if (SDL_LoadWAV_RW(SDL_RWFromConstMem(file, length), 1, &spec, &wav, &wavLength) == nullptr) return 0;
    std::vector<std::int16_t> samples = {7};
    bool trimmed = false;
    std::string error;
    if (editor::convertWav(spec, wav, wavLength, maxSeconds, samples, trimmed, error)) {
        checkTaken(samples, maxSeconds);
    } else {
        FUZZ_CHECK(!error.empty() && samples == std::vector<std::int16_t>{7});
    }
    SDL_FreeWAV(wav);
    return 0;
}
