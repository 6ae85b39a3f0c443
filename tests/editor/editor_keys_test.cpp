// The editor's screen and dialog keys, and the zoom and pan arithmetic they use.
#include <gtest/gtest.h>

#include "app/input.h"
#include "app/keys_fixture.h"
#include "base/paths.h"
#include "editor/canvas_view.h"
#include "note/ids.h"
#include "support/file_bytes.h"

namespace {

using namespace PadButton;
using editor::clampPan;
using editor::zoomByWheel;
using editor::zoomIn;
using editor::zoomOut;

// A zoom step multiplies by 1.25 or 0.8 and is then clamped: 7 x 1.25 = 8.75 becomes 8, and 0.55 x
// 0.8 = 0.44 becomes 0.5. Two wheel notches take 1.0 to 1.4.
TEST(CanvasView, ZoomStepsAndWheelStayWithinHalfToEight) {
    EXPECT_FLOAT_EQ(zoomIn(1.0f), 1.25f);
    EXPECT_FLOAT_EQ(zoomIn(7.0f), 8.0f);
    EXPECT_FLOAT_EQ(zoomOut(1.0f), 0.8f);
    EXPECT_FLOAT_EQ(zoomOut(0.55f), 0.5f);
    EXPECT_FLOAT_EQ(zoomByWheel(0.5f, -1), 0.5f);
    EXPECT_FLOAT_EQ(zoomByWheel(1.0f, 2), 1.4f);
    EXPECT_FLOAT_EQ(zoomByWheel(7.9f, 3), 8.0f);
}

// The limit is half of what hangs over the window: at zoom 2 a width of 1280 gives (2560 - 1280) /
// 2 = 640 and a height of 720 gives 360. At zoom 1 nothing overhangs, so the pan has to be 0.
TEST(CanvasView, PanIsForcedToZeroUntilTheCanvasOverhangsTheWindow) {
    EXPECT_EQ(clampPan(300, 1.0f, 1280), 0);
    EXPECT_EQ(clampPan(-5, 1.0f, 720), 0);
    EXPECT_EQ(clampPan(900, 2.0f, 1280), 640);
    EXPECT_EQ(clampPan(-900, 2.0f, 1280), -640);
    EXPECT_EQ(clampPan(-500, 2.0f, 720), -360);
    EXPECT_EQ(clampPan(17, 2.0f, 720), 17);
}

// Y is both a modifier and a key of its own. Alone, its release cycles the tool; used with Left or
// Right it undoes or redoes, and yComboUsed makes the release skip the cycling and is then
// cleared.
TEST(CanvasKeys, HoldingYWithLeftUndoesAndTheReleaseKeepsTheTool) {
    KeysFixture f;
    f.openNote(1);
    f.show(Screen::Canvas);
    f.app.note.document.frames[0].layers[0][10] = 5;
    // Saves the layer holding 5 before the 0 is written, so undo brings back 5 and redo brings
    // back 0.
    f.app.pushUndo();
    f.app.note.document.frames[0].layers[0][10] = 0;
    f.press(Y);
    f.press(Left, Y);
    EXPECT_EQ(f.app.note.document.frames[0].layers[0][10], 5);
    EXPECT_TRUE(f.app.yComboUsed);
    f.press(0, 0, Y);
    EXPECT_EQ(f.app.tools.tool, Tool::Pen);
    EXPECT_FALSE(f.app.yComboUsed);
    // Y pressed while Right is held redoes once.
    f.press(Y, Right);
    EXPECT_EQ(f.app.note.document.frames[0].layers[0][10], 0);
    // Frame 0 is also the last frame here, so a Right that still counted as a step would have
    // appended a frame and moved to it.
    EXPECT_EQ(f.app.editor.frame, 0u);
}

// Through the event pump: a Ctrl shortcut's key release still sets its bit but is no release of Y.
TEST(CanvasKeys, CtrlRedoRedoesOnceAndKeepsTheToolWhileAPlainYCyclesIt) {
    struct Case {
        SDL_Keycode key;
        Uint16 mods;
    };
    const Case cases[] = {{SDLK_y, KMOD_LCTRL}, {SDLK_z, KMOD_RCTRL | KMOD_LSHIFT}};
    for (const Case& c : cases) {
        KeysFixture f;
        f.openNote(1);
        f.show(Screen::Canvas);
        // Undo and redo swap whole layers, so the pixel is looked up afresh each time.
        auto pixel = [&f]() -> std::uint8_t& { return f.app.note.document.frames[0].layers[0][10]; };
        // Leaves 1 and 2 on the undo stack with 3 in the layer. Two undos then return to 1 with
        // two redo steps waiting, so one redo gives 2 and an accidental second one would show as
        // 3.
        for (std::uint8_t value : {1, 2}) {
            pixel() = value;
            f.app.pushUndo();
        }
        pixel() = 3;
        f.app.undo();
        f.app.undo();
        ASSERT_EQ(pixel(), 1);
        // Runs one key event through its own poll and handleKeys pass, so a press and its release
        // are handled separately.
        auto keyFrame = [&f](SDL_Keycode key, bool down, Uint16 mods) {
            f.harness.key(key, down, mods);
            f.app.poll();
            f.app.handleKeys();
        };
        keyFrame(c.key, true, c.mods);
        EXPECT_EQ(pixel(), 2) << SDL_GetKeyName(c.key);
        keyFrame(SDLK_LCTRL, false, 0);  // Ctrl let go first, as people often do
        keyFrame(c.key, false, 0);
        // The release bit is present even so, which means the tool was kept by something other
        // than a missing release.
        EXPECT_EQ(f.app.pad.released, padForKey(c.key));
        EXPECT_EQ(pixel(), 2);
        EXPECT_EQ(f.app.tools.tool, Tool::Pen);
        // A plain Y afterwards must cycle the tool again: the suppression may cover the shortcut's
        // own release only, and without Ctrl nothing is redone.
        keyFrame(SDLK_y, true, 0);
        keyFrame(SDLK_y, false, 0);
        EXPECT_EQ(f.app.tools.tool, Tool::Brush);
        EXPECT_EQ(pixel(), 2);
    }
}

TEST(CanvasKeys, AShortYCyclesTheTool) {
    KeysFixture f;
    f.openNote(1);
    f.show(Screen::Canvas);
    f.press(Y);
    f.press(0, 0, Y);
    EXPECT_EQ(f.app.tools.tool, Tool::Brush);
    f.press(Y);
    f.press(0, 0, Y);
    EXPECT_EQ(f.app.tools.tool, Tool::Eraser);
    f.press(Y);
    f.press(0, 0, Y);
    EXPECT_EQ(f.app.tools.tool, Tool::Pen);
    EXPECT_TRUE(f.played("draw_tool_btn_on"));
}

TEST(CanvasKeys, RightAtTheLastFrameAppendsAndRepeatsThreePeriodsLater) {
    KeysFixture f;
    f.openNote(2);
    f.show(Screen::Canvas);
    const double rate = dulk::frameRate(f.app.note.document.metadata);
    // Milliseconds per frame at the note's playback rate, rounded and at least 1; 12 frames a
    // second would give 83.
    const auto period = static_cast<std::uint32_t>(std::max<long>(1, std::lround(1000.0 / rate)));
    f.press(Right);
    EXPECT_EQ(f.app.editor.frame, 1u);
    // Stepping between existing frames repeats at playback speed.
    EXPECT_EQ(f.app.pad.repeatTicks, f.app.now() + period);
    EXPECT_TRUE(f.app.pad.repeating);
    f.press(Right);
    EXPECT_EQ(f.app.note.document.frames.size(), 3u);
    EXPECT_EQ(f.app.editor.frame, 2u);
    // Appending waits three periods instead of one, so holding Right past the end adds frames at a
    // third of that pace.
    EXPECT_EQ(f.app.pad.repeatTicks, f.app.now() + 3 * period);
}

TEST(CanvasKeys, XClearsTheLayerOnlyWithAFrameToClear) {
    KeysFixture f;
    f.show(Screen::Canvas);
    f.press(X);  // no note open: nothing to clear and no crash
    EXPECT_FALSE(f.app.note.dirty);
    f.openNote(1);
    f.app.note.document.frames[0].layers[0][3] = 7;
    f.press(X);
    EXPECT_EQ(f.app.note.document.frames[0].layers[0][3], 0);
    EXPECT_TRUE(f.app.note.dirty);
    // Reset so that the last check reports on the next press alone.
    f.app.note.dirty = false;
    // The note has one frame, so index 5 must be turned away before it is used to reach into the
    // frames.
    f.app.editor.frame = 5;  // past the last frame
    f.press(X);
    EXPECT_FALSE(f.app.note.dirty);
}

TEST(CanvasKeys, BCyclesTheLayerAndZoomAndWheelKeepThePanInRange) {
    KeysFixture f;
    f.openNote(1);
    f.show(Screen::Canvas);
    // 3 is the last layer index, so B has to wrap round to 0.
    f.app.editor.layer = 3;
    f.press(B);
    EXPECT_EQ(f.app.editor.layer, 0);
    f.app.canvasView.zoom = 0.5f;
    f.app.input.wheel = -1;
    f.press(0);
    EXPECT_FLOAT_EQ(f.app.canvasView.zoom, 0.5f);
    f.app.input.wheel = 0;
    f.app.canvasView.zoom = 2.0f;
    f.app.canvasView.panX = 5000;
    f.app.canvasView.panY = -5000;
    // A pass with no key at all still pulls the pan into range: at zoom 2 the limits are 640
    // across and 360 down.
    f.press(0);
    EXPECT_EQ(f.app.canvasView.panX, 640);
    EXPECT_EQ(f.app.canvasView.panY, -360);
    f.press(Down);
    f.press(Down);
    f.press(Down);
    // 2.0 x 0.8 x 0.8 x 0.8 = 1.024. The overhang is then 1280 x 0.024 / 2 = 15.36, which cuts the
    // pan to 15.
    EXPECT_FLOAT_EQ(f.app.canvasView.zoom, 1.024f);
    EXPECT_EQ(f.app.canvasView.panX, 15);
    // 0.8192 is smaller than the window, so both pans fall to 0.
    f.press(Down);
    EXPECT_EQ(f.app.canvasView.panX, 0);
    EXPECT_EQ(f.app.canvasView.panY, 0);
}

// B would lead to the canvas and Y would add a frame; a phase of 0 shows that no screen change has
// begun. X, and Right on the last frame, must leave the frames alone as well.
TEST(SequenceKeys, ALockedNoteRefusesTheCanvasAndNewFrames) {
    for (std::uint32_t key : {B, Y}) {
        KeysFixture f;
        f.openNote(2);
        f.app.note.document.metadata.locked = true;
        f.show(Screen::Sequence);
        f.press(key);
        EXPECT_EQ(f.app.screen.phase, 0);
        EXPECT_EQ(f.app.toast.text, "This Tamberlino is locked and cannot be edited");
        f.press(X);
        f.app.editor.frame = 1;
        f.press(Right);
        EXPECT_EQ(f.app.note.document.frames.size(), 2u);
        EXPECT_FALSE(f.app.note.dirty);
    }
}

TEST(SequenceKeys, UpAndDownJumpToTheEndsAndPlusOpensSettings) {
    KeysFixture f;
    f.openNote(4);
    f.show(Screen::Sequence);
    f.press(Down);
    EXPECT_EQ(f.app.editor.frame, 3u);
    f.press(Up);
    EXPECT_EQ(f.app.editor.frame, 0u);
    // Left on the first frame stays there and does not wrap to the last.
    f.press(Left);
    EXPECT_EQ(f.app.editor.frame, 0u);
    f.press(ZL);
    EXPECT_EQ(f.app.modal, Modal::DeleteNote);
    // Closed by hand so that Plus reaches the screen and not the dialog.
    f.app.modal = Modal::None;
    f.press(Plus);
    EXPECT_EQ(f.app.screen.target, Screen::Settings);
    EXPECT_EQ(f.app.settingsReturn, Screen::Sequence);
}

TEST(PlayerKeys, MinusStopsAndGoesToTheSequenceEvenForAGalleryNote) {
    KeysFixture f;
    f.openNote(3);
    f.app.note.fromGallery = true;
    f.show(Screen::Player);
    f.press(A);
    EXPECT_TRUE(f.app.playback.playing);
    f.press(Minus);
    EXPECT_FALSE(f.app.playback.playing);
    EXPECT_EQ(f.app.screen.target, Screen::Sequence);
}

TEST(PlayerKeys, BReturnsToTheDetailsItCameFromAndRightNeverAppends) {
    KeysFixture f;
    f.openNote(2);
    f.show(Screen::Player);
    f.press(Right);
    // The second Right is pressed on the last frame, where the canvas would have appended one; the
    // player stays put.
    f.press(Right);
    EXPECT_EQ(f.app.editor.frame, 1u);
    EXPECT_EQ(f.app.note.document.frames.size(), 2u);
    f.press(B);
    EXPECT_EQ(f.app.screen.target, Screen::Details);
}

// The first Plus on a sound effect track creates the music track and two effect tracks together. A
// trigger is the index of the current frame, and Plus or Minus adds it when absent and removes it
// when present.
TEST(DialogKeys, PlusOnASoundEffectTrackCreatesTheTracksAndTogglesTheTrigger) {
    KeysFixture f;
    f.openNote(3);
    f.app.editor.frame = 2;
    f.app.modal = Modal::Sound;
    f.press(Right);
    f.press(Right);
    EXPECT_EQ(f.app.audioMenu.track, 2);
    f.press(Plus);
    const auto& tracks = f.app.note.document.tracks;
    ASSERT_EQ(tracks.size(), 3u);
    EXPECT_EQ(tracks[0].name, "BGM");
    EXPECT_EQ(tracks[1].name, "SE1");
    EXPECT_EQ(tracks[2].name, "SE2");
    EXPECT_EQ(tracks[2].sampleRate, 48000u);
    EXPECT_EQ(tracks[2].channels, 2);
    EXPECT_EQ(tracks[2].triggers, std::vector<std::uint16_t>{2});
    EXPECT_TRUE(f.app.note.dirty);
    f.app.editor.frame = 0;
    f.press(Minus);
    // Frame 0 was added after frame 2 but is listed first: the triggers stay in ascending order.
    EXPECT_EQ(tracks[2].triggers, (std::vector<std::uint16_t>{0, 2}));
    f.app.editor.frame = 2;
    f.press(Plus);
    EXPECT_EQ(tracks[2].triggers, std::vector<std::uint16_t>{0});
    f.press(Right);
    f.press(Right);
    // From track 2 the first Right reaches 3 and the second stops there without wrapping.
    EXPECT_EQ(f.app.audioMenu.track, 3);
}

TEST(DialogKeys, PreviewOfAnEmptyTrackSaysSoAndYOnTheMusicTogglesItsTiming) {
    KeysFixture f;
    f.openNote(1);
    f.app.modal = Modal::Sound;
    f.press(A);
    EXPECT_EQ(f.app.toast.text, "No audio in this track yet");
    const bool attached = f.app.note.document.metadata.musicAttachedToSpeed;
    f.press(Y);
    EXPECT_NE(f.app.note.document.metadata.musicAttachedToSpeed, attached);
    // Plus on the music track does nothing.
    f.press(Plus);
    // Unlike on an effect track, Plus creates no tracks here.
    EXPECT_TRUE(f.app.note.document.tracks.empty());
}

// Speed runs from 1 to 8, and the frame rate is set along with it: 8 gives 30 and 1 gives 1. No
// note is open, so only the preferences are involved.
TEST(DialogKeys, EditorOptionsSpeedClampsAndSavesThePreferences) {
    KeysFixture f;
    f.app.modal = Modal::EditorOptions;
    f.app.preferences.defaultSpeed = 8;
    f.press(Right);
    EXPECT_EQ(f.app.preferences.defaultSpeed, 8);
    // Right could not raise the speed any further, yet the rate still follows it and the file is
    // written.
    EXPECT_EQ(f.app.preferences.defaultFps, 30);
    const std::string prefs = base::join(f.app.dataDir, "preferences.ini");
    EXPECT_FALSE(testsupport::readFileBytes(prefs).empty());
    f.app.preferences.defaultSpeed = 2;
    f.press(Left);
    EXPECT_EQ(f.app.preferences.defaultSpeed, 1);
    EXPECT_EQ(f.app.preferences.defaultFps, 1);
    const bool grid = f.app.preferences.grid;
    f.press(Down);
    EXPECT_NE(f.app.preferences.grid, grid);
    f.press(A);
    EXPECT_EQ(f.app.modal, Modal::None);
}

// With a note open, its own speed and frame rate change too: 3 steps up to 4, which stands for 4
// frames a second.
TEST(DialogKeys, EditorOptionsChangeTheOpenNotesSpeedAndLoop) {
    KeysFixture f;
    f.openNote(1);
    f.app.note.document.metadata.speed = 3;
    f.app.modal = Modal::EditorOptions;
    f.press(Right);
    EXPECT_EQ(f.app.note.document.metadata.speed, 4);
    EXPECT_EQ(f.app.note.document.metadata.fps, 4);
    const bool loop = f.app.note.document.metadata.loop;
    f.press(X);
    EXPECT_NE(f.app.note.document.metadata.loop, loop);
    EXPECT_TRUE(f.app.note.dirty);
}

int finishAtOnce(void*) { return 0; }

// What blocks closing is the thread pointer, not whether the worker is still running: this worker
// returns at once, yet B is refused until the pointer is null.
TEST(DialogKeys, PhotoDialogsStayOpenWhileTheWebcamWorkerExists) {
    KeysFixture f;
    for (Modal kind : {Modal::AddPhoto, Modal::UploadPhoto, Modal::ImportImage}) {
        f.app.modal = kind;
        f.app.camera.thread = SDL_CreateThread(finishAtOnce, "test-camera", nullptr);
        f.press(B);
        EXPECT_EQ(f.app.modal, kind);
        SDL_WaitThread(f.app.camera.thread, nullptr);
        // SDL_WaitThread frees the thread, so the pointer is stale and must be cleared before
        // anything looks at it again.
        f.app.camera.thread = nullptr;
        f.press(B);
        EXPECT_EQ(f.app.modal, Modal::None);
    }
    // This dialog ignores B even with no worker.
    f.app.modal = Modal::TakePhoto;
    f.press(B);
    EXPECT_EQ(f.app.modal, Modal::TakePhoto);
}

TEST(DialogKeys, AddPhotoYOpensTheUploadPageWithAFlash) {
    KeysFixture f;
    f.app.modal = Modal::AddPhoto;
    f.press(Y);
    EXPECT_EQ(f.app.modal, Modal::UploadPhoto);
    EXPECT_TRUE(f.app.flash.active);
    // The page opens straight away while the server start is still only queued, and the task names
    // what it was asked for.
    EXPECT_TRUE(f.app.serverStart.pending);
    EXPECT_EQ(f.app.serverStart.task, ServerStartTask::PhotoPage);
}

}  // namespace
