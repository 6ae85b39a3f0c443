// Playback of the open note: the frame clock, its music on mixer channel 0 and its sound effects
// on channels 1 to 3, the playable audio, and stepping frames while Right is held.
#include "app/app.h"
#include "editor/retime.h"

namespace {

// The observer hears of the halt before the mixer acts, so it sees calls in the order they are
// issued.
void halt(App& app, int channel) {
    if (app.trackAudio.observe) app.trackAudio.observe("halt", channel);
    Mix_HaltChannel(channel);
}

void play(App& app, int channel, Mix_Chunk* chunk) {
    if (app.trackAudio.observe) app.trackAudio.observe("play", channel);
    Mix_PlayChannel(channel, chunk, 0);
}

// The tail comes from Mix_QuickLoad_RAW, so freeing it releases only the chunk; the samples still
// belong to trackAudio.pcm[0]. Callers halt channel 0 first.
void freeMusicTail(App& app) {
    if (app.trackAudio.musicTail != nullptr) Mix_FreeChunk(app.trackAudio.musicTail);
    app.trackAudio.musicTail = nullptr;
}

bool hasFrames(const App& app) { return app.note.open && !app.note.document.frames.empty(); }

}  // namespace

// Stopping first silences whatever still sounds and frees an old tail. The playing flag must be
// set before playFrameSound, which returns at once without it.
void App::startPlayback() {
    if (!hasFrames(*this)) return;
    stopPlayback(false);
    playback.playing = true;
    editor.frame = 0;
    playback.lastTicks = now();
    playback.carryMs = 0.0;
    playEvent("playback_start", "movie_play");
    if (audioOpen) playFrameSound();
}

void App::stopPlayback(bool cue) {
    if (playback.playing && cue) playEvent("playback_stop", "movie_stop");
    playback.playing = false;
    if (audioOpen) {
        for (int channel = 0; channel <= 4; ++channel) halt(*this, channel);
    }
    // Halted first: the mixer must be done with the tail before it is freed.
    freeMusicTail(*this);
}

// Music is started only on frame 0. Attached music restarts there each time, while loose music
// starts only if channel 0 is idle, so a piece longer than the note is not cut off by a loop.
void App::playFrameSound() {
    if (!playback.playing || !audioOpen || !note.open) return;
    const std::uint64_t frame = editor.frame;
    if (frame == 0 && trackAudio.chunks[0] != nullptr) {
        if (note.document.metadata.musicAttachedToSpeed || Mix_Playing(0) == 0) startBgmAtCurrentFrame();
    }
    const auto& tracks = note.document.tracks;
    // Track 0 is the music handled above, so the effects begin at 1, and a track's index is also
    // its mixer channel.
    for (std::size_t t = 1; t <= 3 && t < tracks.size(); ++t) {
        if (trackAudio.chunks[t] != nullptr && editor::triggersOnFrame(tracks[t], frame)) {
            play(*this, static_cast<int>(t), trackAudio.chunks[t]);
        }
    }
}

void App::startBgmAtCurrentFrame() {
    if (!audioOpen || trackAudio.chunks[0] == nullptr) return;
    halt(*this, 0);
    freeMusicTail(*this);
    if (note.document.metadata.musicAttachedToSpeed && editor.frame > 0) {
        const std::vector<std::uint8_t>& music = trackAudio.pcm[0];
        const std::uint64_t offset = editor::musicStartOffset(editor.frame, dulk::frameRate(note.document.metadata));
        // At least one PCM frame must remain after the offset: with 1000 in the music, offset 999
        // still plays one and offset 1000 leaves silence.
        if (music.size() / editor::kPcmFrameBytes < offset + 1) return;  // past the music's end
        const std::size_t start = static_cast<std::size_t>(offset) * editor::kPcmFrameBytes;
        // The chunk points into pcm[0] without copying it, so that vector must not be resized or
        // refilled while the tail exists.
        trackAudio.musicTail = Mix_QuickLoad_RAW(const_cast<Uint8*>(music.data() + start),
                                                 static_cast<Uint32>(music.size() - start));
        if (trackAudio.musicTail != nullptr) play(*this, 0, trackAudio.musicTail);
        return;
    }
    play(*this, 0, trackAudio.chunks[0]);
}

void App::rebuildAudio() {
    // Every channel is silenced and every chunk freed before the buffers they point into are
    // rebuilt below.
    for (const int channel : {4, 0, 1, 2, 3}) halt(*this, channel);
    freeMusicTail(*this);
    for (Mix_Chunk*& chunk : trackAudio.chunks) {
        if (chunk != nullptr) Mix_FreeChunk(chunk);
        chunk = nullptr;
    }
    editor::buildPlayableAudio(note.document, trackAudio.pcm);
    for (std::size_t i = 0; i < 4; ++i) {
        std::vector<std::uint8_t>& pcm = trackAudio.pcm[i];
        // A track without samples keeps its null chunk, which the play paths test before using it.
        if (!pcm.empty()) trackAudio.chunks[i] = Mix_QuickLoad_RAW(pcm.data(), static_cast<Uint32>(pcm.size()));
    }
    if (playback.playing) startBgmAtCurrentFrame();
}

void App::stepPlayback() {
    if (!playback.playing || !hasFrames(*this)) return;
    const double rate = dulk::frameRate(note.document.metadata);
    // One update may advance several frames to catch up with the clock; playing is tested again
    // because reaching the end stops playback inside the loop.
    while (playback.playing && editor::playbackClockStep(playback, rate, now())) {
        if (editor.frame + 1 < note.document.frames.size()) {
            setFrame(editor.frame + 1, false);
        } else if (note.document.metadata.loop) {
            // Music on loose timing runs on across the loop while it lasts; attached music starts
            // again with frame 0.
            if (audioOpen) {
                const int first = note.document.metadata.musicAttachedToSpeed ? 0 : 1;
                for (int channel = first; channel <= 3; ++channel) halt(*this, channel);
            }
            setFrame(0, false);
        } else {
            stopPlayback(false);
        }
    }
}

void App::stepHeldFrames() {
    const bool rightHeld = (pad.held & PadButton::Right) != 0;
    const bool allowed = modal == Modal::None && rightHeld &&
                         (screen.current == Screen::Sequence ||
                          (screen.current == Screen::Canvas && (pad.held & PadButton::Y) == 0));
    // Releasing Right, opening a modal or holding Y on the canvas ends the repeat, and this method
    // never sets the flag again itself.
    if (!allowed) {
        pad.repeating = false;
        return;
    }
    if (!pad.repeating || !hasFrames(*this)) return;
    const int period = editor::frameStepMs(dulk::frameRate(note.document.metadata));
    const int steps = editor::heldStepsDue(pad.repeatTicks, now(), period);
    for (int i = 0; i < steps; ++i) {
        // The frame count is read afresh for each step: on index 1 of 3 frames with two steps due,
        // the first selects index 2 and the second inserts a frame.
        if (editor.frame + 1 < note.document.frames.size()) setFrame(editor.frame + 1, true);
        else if (!note.document.metadata.locked) insertFrame(false);  // a locked note gains no frames
    }
}
