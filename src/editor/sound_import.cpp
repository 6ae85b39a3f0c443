// Sound into the note's tracks: decoding a file (the platform decoder, then the mixer, then SDL's
// WAV loader), installing the samples, and the actions of the Sound dialog.
#include <SDL_mixer.h>

#include <algorithm>

#include "app/app.h"
#include "editor/sound_tracks.h"
#include "platform/desktop.h"

namespace {

// 16 MiB, measured on the file as stored, not on the decoded sound.
constexpr Sint64 kMixerFileLimit = 16777216;
// renderSoundDialog asks about and halts this channel by the literal 4, so the two must be changed
// together.
constexpr int kPreviewChannel = 4;

bool validSlot(int slot) { return slot >= 0 && slot <= 3; }

// The optional callback hears of a mixer call just before it is made; the callers keep that order.
void observe(App& app, const char* call) {
    if (app.trackAudio.observe) app.trackAudio.observe(call, kPreviewChannel);
}

void haltPreview(App& app) {
    if (!app.audioOpen) return;
    observe(app, "halt");
    Mix_HaltChannel(kPreviewChannel);
}

// The mixer decodes into its device format; that is the track format only when the device was
// opened as asked, so anything else is left to the SDL loader.
bool mixerDecode(const std::string& path, int maxSeconds, std::vector<std::int16_t>& samples, bool& trimmed) {
    int frequency = 0;
    Uint16 format = 0;
    int channels = 0;
    // Mix_QuerySpec gives 0 when no device is open, which counts as a refusal here too.
    if (Mix_QuerySpec(&frequency, &format, &channels) == 0 || !editor::isTrackFormat(frequency, format, channels)) {
        return false;
    }
    SDL_RWops* file = SDL_RWFromFile(path.c_str(), "rb");
    if (file == nullptr) return false;
    const Sint64 size = SDL_RWsize(file);
    // SDL_RWsize is negative when the size cannot be told, and such a file is refused as well. The
    // 0 leaves the stream open, so that it is closed exactly once on the next line.
    Mix_Chunk* chunk = size >= 0 && size <= kMixerFileLimit ? Mix_LoadWAV_RW(file, 0) : nullptr;
    SDL_RWclose(file);  // closed here: the mixer leaks the stream of a file it cannot decode
    if (chunk == nullptr) return false;
    // The samples are copied out here because abuf is released together with the chunk.
    editor::takeChunkSamples(chunk->abuf, chunk->alen, maxSeconds, samples, trimmed);
    Mix_FreeChunk(chunk);
    return true;
}

}  // namespace

void App::importAudio() {
    if (!note.open) return;
    const std::string path = desktop::chooseFile(window, desktop::FileType::Audio, "");
    if (path.empty()) return;
    // Only the part after the last slash is kept for the message, so "/music/a.wav" is reported as
    // "a.wav"; a path without a slash is used whole.
    const std::size_t slash = path.find_last_of('/');
    importAudioFile(path, slash == std::string::npos ? path : path.substr(slash + 1), audioMenu.track);
}

// Tries three decoders in turn and hands the first success to installAudio. True therefore means
// more than decoded: the sound also fitted the note and the note was saved.
bool App::importAudioFile(const std::string& path, const std::string& name, int slot) {
    if (!note.open || !validSlot(slot)) return false;
    const int maxSeconds = editor::trackMaxSeconds(slot);
    std::vector<std::int16_t> samples;
    bool trimmed = false;
    std::string error;
    if (desktop::importAudio(path, maxSeconds, samples, trimmed, error)) {
        return installAudio(std::move(samples), slot, name, trimmed);
    }
    if (audioOpen && mixerDecode(path, maxSeconds, samples, trimmed)) {
        return installAudio(std::move(samples), slot, name, trimmed);
    }

    SDL_RWops* file = SDL_RWFromFile(path.c_str(), "rb");
    SDL_AudioSpec spec{};
    Uint8* data = nullptr;
    Uint32 length = 0;
    // The 1 makes SDL close the stream whether or not loading succeeds, so neither path closes it
    // here.
    if (file == nullptr || SDL_LoadWAV_RW(file, 1, &spec, &data, &length) == nullptr) {
        // The last of three decoders: a WAV loader's complaint would mislead about an M4A or MP3.
        setToast("Could not read that sound file.");
        return false;
    }
    const bool converted = editor::convertWav(spec, data, length, maxSeconds, samples, trimmed, error);
    // Freed before the result is looked at, so success and failure both release it; convertWav has
    // already copied what it needs.
    SDL_FreeWAV(data);
    if (!converted) {
        setToast(error);
        return false;
    }
    return installAudio(std::move(samples), slot, name, trimmed);
}

bool App::installAudio(std::vector<std::int16_t> samples, int slot, const std::string& name, bool trimmed) {
    if (!note.open || !validSlot(slot)) return false;
    const auto index = static_cast<std::size_t>(slot);
    // Checked before anything is replaced, so a refused import leaves the old sound in place. The
    // samples being replaced do not count against the limit.
    if (!editor::fitsNoteSampleLimit(note.document, index, samples.size())) {
        setToast("There is not enough Tamberlino space for this audio");
        return false;
    }
    editor::installTrackSamples(note.document, index, std::move(samples), editor.frame);
    markDirty();
    if (audioOpen) rebuildAudio();
    // When saving fails the new samples are already in the note and the note is marked dirty, yet
    // the import reports false and shows no success message.
    if (!saveDocument(true)) return false;
    setToast(asWritten("Imported " + name + " to " + editor::trackName(index) + (trimmed ? " (trimmed)" : "")));
    return true;
}

void App::openAudioMenu() {
    canvasView.menuOpen = false;
    stopPlayback(true);
    audioMenu.track = 0;
    audioMenu.eraseArmed = -1;
    scanImports();
    modal = Modal::Sound;
}

void App::closeAudioMenu() {
    consumeAudioUpload();  // a sound that has just arrived is still installed
    haltPreview(*this);
    upload.server.stop();
    upload.photoMode = false;
    upload.address.clear();
    upload.code.clear();
    audioMenu.eraseArmed = -1;
    modal = Modal::None;
}

// The track is clamped to 0..3, and an erase armed for the former track is dropped, so it cannot
// be confirmed after coming back to that track.
void App::selectAudioTrack(int track, bool stopPreview) {
    audioMenu.track = std::clamp(track, 0, 3);
    audioMenu.eraseArmed = -1;
    if (stopPreview) haltPreview(*this);
}

void App::toggleTrackCue() {
    // Track 0 is the music and takes no cue here. Only the cue list changes, so there is no audio
    // rebuild, and unlike an import the change is marked dirty without being saved at once.
    if (!note.open || audioMenu.track < 1 || audioMenu.track > 3) return;
    editor::toggleCue(note.document, static_cast<std::size_t>(audioMenu.track), editor.frame);
    markDirty();
}

void App::setMusicTiming(bool attached) {
    if (!note.open || note.document.metadata.musicAttachedToSpeed == attached) return;
    note.document.metadata.musicAttachedToSpeed = attached;
    markDirty();
    // The playable music is stretched to the speed only when attached, so its buffer has to be
    // made again. The early return above spares that work when nothing changes.
    if (audioOpen) rebuildAudio();
}

void App::previewAudioTrack(bool fromKey) {
    const auto t = static_cast<std::size_t>(audioMenu.track);
    const bool hasAudio = note.open && t < note.document.tracks.size() && !note.document.tracks[t].samples.empty();
    if (!hasAudio) {
        // The dialog's button is disabled for an empty track, so only the key needs an answer.
        if (fromKey) setToast("No audio in this track yet");
        return;
    }
    if (!audioOpen) return;
    // Acts as a toggle: whatever is playing on the preview channel is stopped, and nothing new
    // starts in the same call.
    if (Mix_Playing(kPreviewChannel) != 0) {
        haltPreview(*this);
        return;
    }
    if (t >= 4 || trackAudio.chunks[t] == nullptr) return;
    observe(*this, "play");
    Mix_PlayChannel(kPreviewChannel, trackAudio.chunks[t], 0);
}
