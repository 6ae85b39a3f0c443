#include "app/keys.h"

#include <gtest/gtest.h>

#include "app/input.h"
#include "keys_fixture.h"
#include "note/ids.h"

namespace {

using namespace PadButton;

TEST(CanvasView, ZoomStepsAndWheelStayWithinHalfToEight) {
    EXPECT_FLOAT_EQ(zoomIn(1.0f), 1.25f);
    EXPECT_FLOAT_EQ(zoomIn(7.0f), 8.0f);
    EXPECT_FLOAT_EQ(zoomOut(1.0f), 0.8f);
    EXPECT_FLOAT_EQ(zoomOut(0.55f), 0.5f);
    EXPECT_FLOAT_EQ(zoomByWheel(0.5f, -1), 0.5f);
    EXPECT_FLOAT_EQ(zoomByWheel(1.0f, 2), 1.4f);
    EXPECT_FLOAT_EQ(zoomByWheel(7.9f, 3), 8.0f);
}

TEST(CanvasView, PanIsForcedToZeroUntilTheCanvasOverhangsTheWindow) {
    EXPECT_EQ(clampPan(300, 1.0f, 1280), 0);
    EXPECT_EQ(clampPan(-5, 1.0f, 720), 0);
    EXPECT_EQ(clampPan(900, 2.0f, 1280), 640);
    EXPECT_EQ(clampPan(-900, 2.0f, 1280), -640);
    EXPECT_EQ(clampPan(-500, 2.0f, 720), -360);
    EXPECT_EQ(clampPan(17, 2.0f, 720), 17);
}

TEST(TitleKeys, BAloneDoesNothingAndBWithAOpensTheLibrary) {
    KeysFixture f;
    f.press(B);
    EXPECT_EQ(f.app.screen.phase, 0);
    f.press(B | A);
    EXPECT_EQ(f.app.screen.target, Screen::Library);
    EXPECT_TRUE(f.played("folder_open"));
}

TEST(TitleKeys, BothTriggersHeldOpenTheLibraryAndROpensSettings) {
    KeysFixture f;
    f.press(0, ZL | ZR);
    EXPECT_EQ(f.app.screen.target, Screen::Library);
    KeysFixture g;
    g.press(R | A);
    EXPECT_EQ(g.app.screen.target, Screen::Settings);
    EXPECT_EQ(g.app.settingsReturn, Screen::Title);
}

TEST(SettingsKeys, BAndMinusReturnWhereSettingsWasOpenedFrom) {
    for (std::uint32_t key : {B, Minus}) {
        KeysFixture f;
        f.show(Screen::Settings);
        f.app.settingsReturn = Screen::Sequence;
        f.press(key);
        EXPECT_EQ(f.app.screen.target, Screen::Sequence);
    }
}

TEST(CanvasKeys, HoldingYWithLeftUndoesAndTheReleaseKeepsTheTool) {
    KeysFixture f;
    f.openNote(1);
    f.show(Screen::Canvas);
    f.app.note.document.frames[0].layers[0][10] = 5;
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
        for (std::uint8_t value : {1, 2}) {
            pixel() = value;
            f.app.pushUndo();
        }
        pixel() = 3;
        f.app.undo();
        f.app.undo();
        ASSERT_EQ(pixel(), 1);
        auto keyFrame = [&f](SDL_Keycode key, bool down, Uint16 mods) {
            f.harness.key(key, down, mods);
            f.app.poll();
            f.app.handleKeys();
        };
        keyFrame(c.key, true, c.mods);
        EXPECT_EQ(pixel(), 2) << SDL_GetKeyName(c.key);
        keyFrame(SDLK_LCTRL, false, 0);  // Ctrl let go first, as people often do
        keyFrame(c.key, false, 0);
        EXPECT_EQ(f.app.pad.released, padForKey(c.key));
        EXPECT_EQ(pixel(), 2);
        EXPECT_EQ(f.app.tools.tool, Tool::Pen);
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
    const auto period = static_cast<std::uint32_t>(std::max<long>(1, std::lround(1000.0 / rate)));
    f.press(Right);
    EXPECT_EQ(f.app.editor.frame, 1u);
    EXPECT_EQ(f.app.pad.repeatTicks, f.app.now() + period);
    EXPECT_TRUE(f.app.pad.repeating);
    f.press(Right);
    EXPECT_EQ(f.app.note.document.frames.size(), 3u);
    EXPECT_EQ(f.app.editor.frame, 2u);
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
    f.app.note.dirty = false;
    f.app.editor.frame = 5;  // past the last frame
    f.press(X);
    EXPECT_FALSE(f.app.note.dirty);
}

TEST(CanvasKeys, BCyclesTheLayerAndZoomAndWheelKeepThePanInRange) {
    KeysFixture f;
    f.openNote(1);
    f.show(Screen::Canvas);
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
    f.press(0);
    EXPECT_EQ(f.app.canvasView.panX, 640);
    EXPECT_EQ(f.app.canvasView.panY, -360);
    f.press(Down);
    f.press(Down);
    f.press(Down);
    EXPECT_FLOAT_EQ(f.app.canvasView.zoom, 1.024f);
    EXPECT_EQ(f.app.canvasView.panX, 15);
    f.press(Down);
    EXPECT_EQ(f.app.canvasView.panX, 0);
    EXPECT_EQ(f.app.canvasView.panY, 0);
}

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
    f.press(Left);
    EXPECT_EQ(f.app.editor.frame, 0u);
    f.press(ZL);
    EXPECT_EQ(f.app.modal, Modal::DeleteNote);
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
    f.press(Right);
    EXPECT_EQ(f.app.editor.frame, 1u);
    EXPECT_EQ(f.app.note.document.frames.size(), 2u);
    f.press(B);
    EXPECT_EQ(f.app.screen.target, Screen::Details);
}

TEST(GalleryKeys, TriggersTurnPagesWithinTheTotal) {
    KeysFixture f;
    f.show(Screen::Gallery);
    f.app.gallery.total = 13;
    f.press(ZL);
    EXPECT_EQ(f.app.gallery.page, 0);
    f.app.gallery.page = 1;
    f.app.gallery.selection = 4;
    f.press(ZR);
    EXPECT_EQ(f.app.gallery.page, 2);
    EXPECT_EQ(f.app.gallery.selection, 0u);
    EXPECT_EQ(f.app.gallery.status, "Loading Gallery\xE2\x80\xA6");
    f.press(ZR);
    EXPECT_EQ(f.app.gallery.page, 2);
}

TEST(GalleryKeys, GridNavigationOverSevenEntries) {
    KeysFixture f;
    f.show(Screen::Gallery);
    f.app.gallery.items.resize(7);
    f.app.gallery.selection = 5;
    f.press(Down);
    EXPECT_EQ(f.app.gallery.selection, 5u);
    f.press(Up);
    EXPECT_EQ(f.app.gallery.selection, 2u);
    f.press(A);
    EXPECT_EQ(f.app.screen.target, Screen::GalleryDetails);
}

TEST(GalleryKeys, TheOwnNoteOffersRemovalAndARoomUploadReturnsToTheRoom) {
    KeysFixture f;
    f.show(Screen::GalleryDetails);
    f.app.gallery.items.resize(2);
    f.app.gallery.selection = 3;  // taken modulo the count: entry 1
    f.app.gallery.items[1].creatorFingerprint = dulk::identityFingerprint(f.app.user.identity.publicIdentity);
    f.app.modalSelection = 1;
    f.press(X);
    EXPECT_EQ(f.app.modal, Modal::RemoveFromGallery);
    EXPECT_EQ(f.app.modalSelection, 0);
    f.app.modal = Modal::None;
    f.app.galleryProfile.openedUpload = true;
    f.press(B);
    EXPECT_FALSE(f.app.galleryProfile.openedUpload);
    EXPECT_EQ(f.app.screen.target, Screen::GalleryProfile);
}

TEST(GalleryKeys, TheOwnRoomEditsItsBioWithY) {
    KeysFixture f;
    f.show(Screen::GalleryProfile);
    f.app.galleryProfile.isOwn = true;
    f.app.galleryProfile.data.bio = "Hello";
    f.press(Y);
    EXPECT_EQ(f.app.modal, Modal::TextEntry);
    EXPECT_EQ(f.app.textEntry.kind, TextEntryKind::GalleryBio);
    EXPECT_EQ(f.app.textEntry.text, "Hello");
    SDL_StopTextInput();
}

TEST(CommentKeys, ScrollStopsAtTheTopAndXClearsThePad) {
    KeysFixture f;
    f.show(Screen::Comments);
    f.app.comments.scroll = 50;
    f.press(Up);
    EXPECT_EQ(f.app.comments.scroll, 0);
    f.press(Down);
    EXPECT_EQ(f.app.comments.scroll, 90);
    f.app.input.wheel = 2;
    f.press(0);
    EXPECT_EQ(f.app.comments.scroll, 0);
    f.app.input.wheel = 0;
    KeysFixture g;
    g.show(Screen::PostComment);
    g.app.comments.drawing[5] = 1;
    g.app.comments.drawingDirty = false;
    g.press(X);
    EXPECT_EQ(g.app.comments.drawing[5], 0);
    EXPECT_TRUE(g.app.comments.drawingDirty);
}

}  // namespace
