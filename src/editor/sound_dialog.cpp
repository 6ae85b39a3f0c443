// The Sound dialog's contents: transfer box, track tabs, length, cue or music timing, preview,
// the import-folder list, the two-step erase, the file import and Close.
#include <SDL_mixer.h>

#include <algorithm>

#include "app/app.h"
#include "app/colors.h"
#include "editor/sound_tracks.h"

void App::renderSoundDialog(int x, int y, int w, int) {
    modalTitle("Sound", x, y, w);
    auto& tracks = note.document.tracks;
    // Clamped because t also indexes the per-track chunks. The note itself may hold fewer than
    // four tracks, so `exists` has to be true before tracks[t] is read.
    const auto t = static_cast<std::size_t>(std::clamp(audioMenu.track, 0, 3));
    const bool exists = note.open && t < tracks.size();
    const bool hasAudio = exists && !tracks[t].samples.empty();
    // Only a start requested for this dialog shows the waiting text and blocks Close. While
    // another task's start is pending the Receive pill is still drawn, but its click requests
    // nothing.
    const bool starting = serverStart.pending && serverStart.task == ServerStartTask::SoundPage;

    rounded(x + 40, y + 75, w - 80, 75, 12, LIGHT);
    if (starting) {
        centered("Starting the local sound server\xE2\x80\xA6", x + 52, y + 84, w - 104, 54, 18, GRAY, false);
    } else if (upload.server.isRunning()) {
        text(upload.address, x + 53, y + 82, 18, INK, false);
        const transfer::PairingLock lock = upload.server.pairingLock();
        if (upload.server.isReceiving()) {
            text("Receiving a sound\xE2\x80\xA6", x + 53, y + 111, 22, GREEN, true);
        } else if (upload.server.isConnected()) {
            text("Connected", x + 53, y + 111, 22, GREEN, true);
        } else {
            // Locked for some devices, the code still pairs the others; locked for all, it pairs nobody.
            const bool everyone = lock == transfer::PairingLock::Everyone;
            // When everyone is locked out the code is hidden and the notice takes its place at x +
            // 53; otherwise the notice moves right to x + 230 to leave room for the code.
            if (!everyone) text("Code  " + upload.code, x + 53, y + 111, 22, ORANGE, true);
            pairingLockNotice(lock, ServerStartTask::SoundPage,
                              everyone ? SDL_Rect{x + 53, y + 116, w - 260, 16} : SDL_Rect{x + 230, y + 119, w - 430, 14},
                              {x + w - 182, y + 92, 130, 44});
        }
    } else if (pill("Receive audio from another device", {x + 81, y + 89, 458, 46}, false, 17, "button_on")) {
        if (!serverStart.pending) requestServerStart(ServerStartTask::SoundPage);
    }

    for (int i = 0; i < 4; ++i) {
        const std::string label = i == 0 ? "BGM" : "SE" + std::to_string(i);
        // A click changes audioMenu.track, but t was read earlier, so the rest of this pass still
        // shows the former track. An armed erase cannot fire in between, since selectAudioTrack
        // disarms it.
        if (pill(label, {x + 46 + 132 * i, y + 164, 122, 42}, static_cast<std::size_t>(i) == t, 17, "button_on")) {
            selectAudioTrack(i, true);
        }
    }

    if (hasAudio) text("Audio: " + editor::trackLengthText(tracks[t]), x + 53, y + 221, 18, INK, false);
    else text("No audio in this track", x + 53, y + 221, 18, GRAY, false);

    if (t > 0) {
        text("Frame " + std::to_string(editor.frame + 1) + " sound effect", x + 53, y + 255, 17, GRAY, false);
        // A track that does not exist yet reads as Off, and the pill still works: toggleTrackCue
        // creates the missing tracks.
        const bool on = exists && editor::hasCue(tracks[t], editor.frame);
        if (pill(on ? "Cue on this frame: On" : "Cue on this frame: Off", {x + 48, y + 282, 260, 43}, on, 16,
                 "button_on")) {
            toggleTrackCue();
        }
        text("SE stays at its recorded speed.", x + 329, y + 293, 15, GRAY, false);
    } else {
        text("Music timing", x + 53, y + 255, 17, GRAY, false);
        const bool attached = note.document.metadata.musicAttachedToSpeed;
        if (pill("Attached to speed", {x + 48, y + 282, 241, 43}, attached, 16, "button_on")) setMusicTiming(true);
        if (pill("Loose timing", {x + 312, y + 282, 241, 43}, !attached, 16, "button_on")) setMusicTiming(false);
    }

    const bool previewing = audioOpen && Mix_Playing(4) != 0;
    // Samples alone are not enough: the device must be open and a chunk must have been built for
    // the track, the same conditions previewAudioTrack checks before playing.
    const bool canPreview = hasAudio && audioOpen && trackAudio.chunks[t] != nullptr;
    if (actionPill("ui/icons/Play.png", previewing ? "Stop" : "Preview", {x + 48, y + 342, 180, 42}, false, canPreview,
                   "")) {
        previewAudioTrack(false);
    }

    if (!audioMenu.importFiles.empty()) {
        const std::uint64_t n = audioMenu.importFiles.size();
        centered(asWritten(audioMenu.importFiles[audioMenu.importIndex % n]), x + 245, y + 342, 225, 42, 14, INK, false);
        if (pill("<", {x + 475, y + 342, 38, 42}, false, 17, "button_on")) {
            // The stored index may lie past the end of the list, so it is reduced by n wherever it
            // is used. With three files, 0 steps back to 2, and a stale 4 counts as 1 and steps
            // back to 0.
            audioMenu.importIndex = audioMenu.importIndex % n == 0 ? n - 1 : audioMenu.importIndex % n - 1;
        }
        if (pill(">", {x + 518, y + 342, 38, 42}, false, 17, "button_on")) {
            audioMenu.importIndex = (audioMenu.importIndex + 1) % n;
        }
    }

    // eraseArmed holds a track number rather than a flag, so the confirmation applies only to the
    // track it was armed for. The confirm pill takes the same rectangle on the next pass, and -1
    // means nothing is armed.
    if (audioMenu.eraseArmed != static_cast<int>(t)) {
        if (pill("Erase track", {x + 48, y + 405, 145, 42}, false, 16, hasAudio, "button_on")) {
            audioMenu.eraseArmed = static_cast<int>(t);
        }
    } else if (dangerPill("Confirm erase", {x + 48, y + 405, 145, 42}, 15, hasAudio)) {
        // The preview is stopped before the samples go and the audio is rebuilt, so the erased
        // sound does not play on.
        if (audioOpen) Mix_HaltChannel(4);
        editor::eraseTrack(tracks[t]);
        markDirty();
        if (audioOpen) rebuildAudio();
        saveDocument(true);
        audioMenu.eraseArmed = -1;
    }

    if (pill("Open Audio File\xE2\x80\xA6", {x + 208, y + 405, 240, 42}, true, 16, "button_on")) {
        audioMenu.eraseArmed = -1;
        importAudio();
    }
    // closeAudioMenu stops the server, so Close is held back while a start for this dialog is
    // still pending.
    if (pill("Close", {x + 478, y + 405, 108, 42}, false, 18, !starting, "button_on")) closeAudioMenu();
}
