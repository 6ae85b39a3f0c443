// The pad keys of the sequence, canvas and player screens and of the editor's dialogs (Sound,
// Editor Options, Add Photo and the photo dialogs). A screen change fades out first, so keys read
// after one in the same frame still act on the screen being left; returning false ends the
// frame's keys.
#include <algorithm>

#include "app/app.h"
#include "editor/canvas_view.h"
#include "editor/playback.h"
#include "note/ids.h"

namespace {

bool hasFrames(const App& app) { return app.note.open && !app.note.document.frames.empty(); }

std::uint64_t lastFrame(const App& app) {
    return app.note.document.frames.empty() ? 0 : app.note.document.frames.size() - 1;
}

std::uint32_t stepPeriod(const App& app) {
    return static_cast<std::uint32_t>(editor::frameStepMs(dulk::frameRate(app.note.document.metadata)));
}

// Right on the canvas and the sequence: the next frame, or a new frame after the last one; either
// way the held key repeats it (the first repeat of a new frame waits three periods).
void stepRight(App& app, bool mayAppend) {
    if (!app.note.open) return;
    const bool held = (app.pad.held & PadButton::Right) != 0;
    if (hasFrames(app) && app.editor.frame < lastFrame(app)) {
        app.setFrame(app.editor.frame + 1, true);
        app.pad.repeatTicks = app.now() + stepPeriod(app);
    } else if (mayAppend) {
        app.insertFrame(false);
        app.pad.repeatTicks = app.now() + 3 * stepPeriod(app);
    } else {
        return;
    }
    // The held repeat appends at the end, which a locked note must not get.
    app.pad.repeating = held && mayAppend;
}

void stepLeft(App& app) {
    if (app.editor.frame > 0) app.setFrame(app.editor.frame - 1, true);
}

}  // namespace

bool App::sequenceKeys(std::uint32_t pressed) {
    const bool locked = note.document.metadata.locked;
    if (down(pressed, PadButton::B)) {
        // A locked note never reaches the canvas, whichever way the user tries.
        enterCanvasFromSequence();
        return false;
    }
    if (down(pressed, PadButton::Minus)) closeOpenNote();
    if (down(pressed, PadButton::Plus)) {
        settingsReturn = Screen::Sequence;
        screen = Screen::Settings;
        return false;
    }
    if (down(pressed, PadButton::Left) && editor.frame > 0) setFrame(editor.frame - 1, true);
    // A locked note gains no frames here either: stepping stops at its last frame.
    if (down(pressed, PadButton::Right)) stepRight(*this, !locked);
    if (down(pressed, PadButton::Up)) setFrame(0, true, "frame_first");
    if (down(pressed, PadButton::Down)) setFrame(lastFrame(*this), true, "frame_last");
    if (down(pressed, PadButton::A)) startPlayback();
    if (down(pressed, PadButton::Y)) enterCanvasFromSequence();
    if (down(pressed, PadButton::X) && !locked) insertFrame(false);
    if (down(pressed, PadButton::ZL)) {
        modal = Modal::DeleteNote;
        modalSelection = 0;
    }
    return true;
}

bool App::canvasKeys(std::uint32_t pressed, std::uint32_t released, std::uint32_t held) {
    if (down(pressed, PadButton::B)) {
        editor.layer = (editor.layer + 1) % 4;
        playEvent("tool_layer", "draw_tool_btn_on");
        return false;
    }
    if (down(pressed, PadButton::Minus)) {
        stopPlayback(true);
        screen = Screen::Sequence;
    }
    if (down(pressed, PadButton::Up)) canvasView.zoom = editor::zoomIn(canvasView.zoom);
    if (down(pressed, PadButton::Down)) canvasView.zoom = editor::zoomOut(canvasView.zoom);
    if (down(pressed, PadButton::A)) {
        if (playback.playing) stopPlayback(true);
        else startPlayback();
    }

    // Undo and redo while Y is held; the release of Y that ends such a combination keeps the tool.
    const std::uint32_t sides = PadButton::Left | PadButton::Right;
    const bool combo = (down(held, PadButton::Y) && down(pressed, sides)) ||
                       (down(pressed, PadButton::Y) && down(held, sides)) ||
                       (down(released, PadButton::Y) && down(pressed, sides));
    if (combo) {
        yComboUsed = true;
        if (down(pressed, PadButton::Left)) undo();
        if (down(pressed, PadButton::Right)) redo();
        // A side held from an earlier frame; one pressed together with Y was handled just above.
        if (down(pressed, PadButton::Y)) {
            if (down(held, PadButton::Left) && !down(pressed, PadButton::Left)) undo();
            if (down(held, PadButton::Right) && !down(pressed, PadButton::Right)) redo();
        }
    }
    if (down(released, PadButton::Y)) {
        if (!yComboUsed) {
            Tool& tool = tools.tool;
            const char* event = "tool_pen";
            if (tool == Tool::Pen) {
                tool = Tool::Brush;
                event = "tool_brush";
            } else if (tool == Tool::Brush) {
                tool = Tool::Eraser;
                event = "tool_eraser";
            } else {
                tool = Tool::Pen;
            }
            playEvent(event, "draw_tool_btn_on");
        }
        yComboUsed = false;
    }

    if (down(pressed, PadButton::ZL)) undo();
    if (down(pressed, PadButton::ZR)) redo();
    // The current layer of an existing frame of an open note, or nothing.
    if (down(pressed, PadButton::X)) clearLayer(false);
    const bool sidesFree = !down(held, PadButton::Y) && !yComboUsed && !combo;
    if (sidesFree && down(pressed, PadButton::Left)) stepLeft(*this);
    if (sidesFree && down(pressed, PadButton::Right)) stepRight(*this, true);
    if (down(pressed, PadButton::L)) screen = Screen::Sequence;
    if (down(pressed, PadButton::Plus)) insertFrame(false);
    return true;
}

void App::canvasWheel(int wheel) {
    if (wheel != 0) canvasView.zoom = editor::zoomByWheel(canvasView.zoom, wheel);
    canvasView.panX = editor::clampPan(canvasView.panX, canvasView.zoom, kWindowWidth);
    canvasView.panY = editor::clampPan(canvasView.panY, canvasView.zoom, kWindowHeight);
}

bool App::playerKeys(std::uint32_t pressed) {
    if (down(pressed, PadButton::B)) {
        stopPlayback(true);
        screen = note.fromGallery ? Screen::GalleryDetails : Screen::Details;
        return false;
    }
    if (down(pressed, PadButton::Minus)) {
        stopPlayback(true);
        screen = Screen::Sequence;
    }
    if (down(pressed, PadButton::Left)) stepLeft(*this);
    if (down(pressed, PadButton::Right) && hasFrames(*this) && editor.frame < lastFrame(*this)) {
        setFrame(editor.frame + 1, true);
    }
    if (down(pressed, PadButton::A)) {
        if (playback.playing) stopPlayback(true);
        else startPlayback();
    }
    return true;
}

void App::soundDialogKeys(std::uint32_t pressed) {
    if (down(pressed, PadButton::B)) {
        if (!(serverStart.pending && serverStart.task == ServerStartTask::SoundPage)) closeAudioMenu();
        return;
    }
    // The dialog's own controls do the same through these.
    if (down(pressed, PadButton::Left)) selectAudioTrack(audioMenu.track - 1, false);
    if (down(pressed, PadButton::Right)) selectAudioTrack(audioMenu.track + 1, false);
    if (down(pressed, PadButton::Y) && audioMenu.track == 0) {
        setMusicTiming(!note.document.metadata.musicAttachedToSpeed);
    }
    if (down(pressed, PadButton::A)) previewAudioTrack(true);
    if (down(pressed, PadButton::Plus | PadButton::Minus)) toggleTrackCue();
}

void App::editorOptionsKeys(std::uint32_t pressed) {
    if (down(pressed, PadButton::B)) {
        cancelDialog();
        return;
    }
    if (down(pressed, PadButton::Left | PadButton::Right)) {
        int s = editor::currentSpeed(note.open ? &note.document : nullptr, preferences.defaultSpeed);
        if (down(pressed, PadButton::Left)) s = std::max(s - 1, 1);
        if (down(pressed, PadButton::Right)) s = std::min(s + 1, 8);
        const int fps = editor::kSpeedFps[static_cast<std::size_t>(s - 1)];
        preferences.defaultFps = fps;
        preferences.defaultSpeed = s;
        if (note.open) {
            dulk::Metadata& m = note.document.metadata;
            m.fps = static_cast<std::uint8_t>(fps);
            m.speed = static_cast<std::uint8_t>(s);
            markDirty();
            if (m.musicAttachedToSpeed && audioOpen) rebuildAudio();
        }
        savePreferences();
    }
    if (down(pressed, PadButton::Up)) {
        preferences.onionSkin = !preferences.onionSkin;
        savePreferences();
    }
    if (down(pressed, PadButton::Down)) {
        preferences.grid = !preferences.grid;
        savePreferences();
    }
    if (down(pressed, PadButton::Y)) {
        preferences.copyToNewPage = !preferences.copyToNewPage;
        savePreferences();
    }
    if (down(pressed, PadButton::X) && note.open) {
        note.document.metadata.loop = !note.document.metadata.loop;
        markDirty();
    }
    if (down(pressed, PadButton::A)) modal = Modal::None;
}

void App::addPhotoKeys(std::uint32_t pressed) {
    if (down(pressed, PadButton::B)) {
        closePhotoDialog(true);
        return;
    }
    if (down(pressed, PadButton::A)) {
        openPhotoAlbum();
        return;
    }
    if (down(pressed, PadButton::Y)) {
        startPhotoUploadPage();
        return;
    }
    if (down(pressed, PadButton::X)) startDesktopCamera();
}
