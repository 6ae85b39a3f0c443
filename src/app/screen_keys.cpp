// The pad keys of each screen while no dialog is open. A screen change fades out first, so the
// rules that follow one in the same frame still act on the screen being left.
#include <algorithm>
#include <cmath>

#include "app/app.h"
#include "app/keys.h"
#include "editor/playback.h"
#include "note/ids.h"

namespace {

bool down(std::uint32_t bits, std::uint32_t button) { return (bits & button) != 0; }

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

bool titleKeys(App& app, std::uint32_t pressed, std::uint32_t held) {
    if (down(pressed, PadButton::R)) {
        app.settingsReturn = Screen::Title;
        app.screen = Screen::Settings;
        return false;
    }
    const std::uint32_t both = PadButton::ZL | PadButton::ZR;
    if (down(pressed, PadButton::A) || (pressed & both) == both || (held & both) == both) {
        app.screen = Screen::Library;
        app.library.selection = 0;
        app.playEvent("folder_open", "folder_open");
    }
    return true;
}

bool galleryKeys(App& app, std::uint32_t pressed) {
    if (down(pressed, PadButton::B)) {
        if (!app.galleryLoad.busy) app.screen = Screen::GalleryPage;
        return false;
    }
    if (down(pressed, PadButton::Minus)) {
        if (!app.galleryLoad.busy) app.screen = Screen::Library;
        return false;
    }
    auto& g = app.gallery;
    bool turned = false;
    if (down(pressed, PadButton::ZL) && g.page > 0) {
        --g.page;
        turned = true;
    } else if (down(pressed, PadButton::ZR) && static_cast<std::int64_t>(g.page + 1) * 6 < g.total) {
        ++g.page;
        turned = true;
    }
    if (turned) {
        g.selection = 0;
        g.status = "Loading Gallery\xE2\x80\xA6";
        app.refreshGallery();
        return false;
    }
    const std::uint64_t count = g.items.size();
    std::uint64_t& s = g.selection;
    if (down(pressed, PadButton::Left) && s > 0) --s;
    if (down(pressed, PadButton::Right) && s + 1 < count) ++s;
    if (down(pressed, PadButton::Up) && s > 2) s -= 3;
    if (down(pressed, PadButton::Down) && s + 3 < count) s += 3;
    if (down(pressed, PadButton::Y)) app.addGalleryCoin();
    if (down(pressed, PadButton::A) && count > 0) app.screen = Screen::GalleryDetails;
    return true;
}

void leaveGalleryDetails(App& app) {
    if (app.galleryProfile.openedUpload) {
        app.galleryProfile.openedUpload = false;
        app.screen = Screen::GalleryProfile;
    } else {
        app.screen = Screen::Gallery;
    }
}

bool galleryDetailsKeys(App& app, std::uint32_t pressed) {
    if (down(pressed, PadButton::B)) {
        leaveGalleryDetails(app);
        return false;
    }
    if (down(pressed, PadButton::Minus)) leaveGalleryDetails(app);
    const auto& items = app.gallery.items;
    if (down(pressed, PadButton::X) && !items.empty()) {
        const Item& item = items[app.gallery.selection % items.size()];
        if (item.creatorFingerprint == dulk::identityFingerprint(app.user.identity.publicIdentity)) {
            app.modal = Modal::RemoveFromGallery;
            app.modalSelection = 0;
        }
    }
    if (down(pressed, PadButton::Y)) {
        app.refreshGalleryComments();
        app.comments.scroll = 0;
        app.screen = Screen::Comments;
    }
    if (down(pressed, PadButton::A)) app.openGalleryItem(app.gallery.selection);
    return true;
}

bool sequenceKeys(App& app, std::uint32_t pressed) {
    const bool locked = app.note.document.metadata.locked;
    if (down(pressed, PadButton::B)) {
        // A locked note never reaches the canvas, whichever way the user tries.
        app.enterCanvasFromSequence();
        return false;
    }
    if (down(pressed, PadButton::Minus)) app.closeOpenNote();
    if (down(pressed, PadButton::Plus)) {
        app.settingsReturn = Screen::Sequence;
        app.screen = Screen::Settings;
        return false;
    }
    if (down(pressed, PadButton::Left) && app.editor.frame > 0) app.setFrame(app.editor.frame - 1, true);
    // A locked note gains no frames here either: stepping stops at its last frame.
    if (down(pressed, PadButton::Right)) stepRight(app, !locked);
    if (down(pressed, PadButton::Up)) app.setFrame(0, true, "frame_first");
    if (down(pressed, PadButton::Down)) app.setFrame(lastFrame(app), true, "frame_last");
    if (down(pressed, PadButton::A)) app.startPlayback();
    if (down(pressed, PadButton::Y)) app.enterCanvasFromSequence();
    if (down(pressed, PadButton::X) && !locked) app.insertFrame(false);
    if (down(pressed, PadButton::ZL)) {
        app.modal = Modal::DeleteNote;
        app.modalSelection = 0;
    }
    return true;
}

bool canvasKeys(App& app, std::uint32_t pressed, std::uint32_t released, std::uint32_t held) {
    if (down(pressed, PadButton::B)) {
        app.editor.layer = (app.editor.layer + 1) % 4;
        app.playEvent("tool_layer", "draw_tool_btn_on");
        return false;
    }
    if (down(pressed, PadButton::Minus)) {
        app.stopPlayback(true);
        app.screen = Screen::Sequence;
    }
    if (down(pressed, PadButton::Up)) app.canvasView.zoom = zoomIn(app.canvasView.zoom);
    if (down(pressed, PadButton::Down)) app.canvasView.zoom = zoomOut(app.canvasView.zoom);
    if (down(pressed, PadButton::A)) {
        if (app.playback.playing) app.stopPlayback(true);
        else app.startPlayback();
    }

    // Undo and redo while Y is held; the release of Y that ends such a combination keeps the tool.
    const std::uint32_t sides = PadButton::Left | PadButton::Right;
    const bool combo = (down(held, PadButton::Y) && down(pressed, sides)) ||
                       (down(pressed, PadButton::Y) && down(held, sides)) ||
                       (down(released, PadButton::Y) && down(pressed, sides));
    if (combo) {
        app.yComboUsed = true;
        if (down(pressed, PadButton::Left)) app.undo();
        if (down(pressed, PadButton::Right)) app.redo();
        // A side held from an earlier frame; one pressed together with Y was handled just above.
        if (down(pressed, PadButton::Y)) {
            if (down(held, PadButton::Left) && !down(pressed, PadButton::Left)) app.undo();
            if (down(held, PadButton::Right) && !down(pressed, PadButton::Right)) app.redo();
        }
    }
    if (down(released, PadButton::Y)) {
        if (!app.yComboUsed) {
            Tool& tool = app.tools.tool;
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
            app.playEvent(event, "draw_tool_btn_on");
        }
        app.yComboUsed = false;
    }

    if (down(pressed, PadButton::ZL)) app.undo();
    if (down(pressed, PadButton::ZR)) app.redo();
    // The current layer of an existing frame of an open note, or nothing.
    if (down(pressed, PadButton::X)) app.clearLayer(false);
    const bool sidesFree = !down(held, PadButton::Y) && !app.yComboUsed && !combo;
    if (sidesFree && down(pressed, PadButton::Left)) stepLeft(app);
    if (sidesFree && down(pressed, PadButton::Right)) stepRight(app, true);
    if (down(pressed, PadButton::L)) app.screen = Screen::Sequence;
    if (down(pressed, PadButton::Plus)) app.insertFrame(false);
    return true;
}

bool playerKeys(App& app, std::uint32_t pressed) {
    if (down(pressed, PadButton::B)) {
        app.stopPlayback(true);
        app.screen = app.note.fromGallery ? Screen::GalleryDetails : Screen::Details;
        return false;
    }
    if (down(pressed, PadButton::Minus)) {
        app.stopPlayback(true);
        app.screen = Screen::Sequence;
    }
    if (down(pressed, PadButton::Left)) stepLeft(app);
    if (down(pressed, PadButton::Right) && hasFrames(app) && app.editor.frame < lastFrame(app)) {
        app.setFrame(app.editor.frame + 1, true);
    }
    if (down(pressed, PadButton::A)) {
        if (app.playback.playing) app.stopPlayback(true);
        else app.startPlayback();
    }
    return true;
}

bool galleryPageKeys(App& app, std::uint32_t pressed) {
    if (down(pressed, PadButton::B)) {
        app.backFromGalleryPage();
        return false;
    }
    if (down(pressed, PadButton::Minus)) {
        if (!app.galleryLoad.busy) app.screen = Screen::Library;
        return false;
    }
    if (app.galleryLoad.busy) return false;
    if (down(pressed, PadButton::X)) {
        app.openGalleryPage(app.galleryPage.path);
        return false;
    }
    const auto& buttons = app.galleryPage.page.buttons;
    if (app.galleryPage.loaded && !buttons.empty()) {
        const int columns = app.galleryPage.path == "/gallery/channel" ? 2 : 1;
        app.moveGallerySelection(pressed, app.galleryPage.selection, buttons.size(), columns);
        if (down(pressed, PadButton::A)) app.activateGalleryButton(app.galleryPage.selection);
    }
    return true;
}

bool galleryProfileKeys(App& app, std::uint32_t pressed) {
    if (down(pressed, PadButton::B)) {
        app.leaveGalleryProfile();
        return false;
    }
    auto& profile = app.galleryProfile;
    const std::int32_t uploads = profile.data.uploadCount;
    const std::int32_t pages = uploads <= 6 ? 1 : (uploads + 5) / 6;
    if (down(pressed, PadButton::Left) && profile.page > 0) {
        app.loadGalleryProfile(profile.data.fingerprint, profile.backScreen, profile.page - 1);
    }
    if (down(pressed, PadButton::Right) && profile.page + 1 < pages) {
        app.loadGalleryProfile(profile.data.fingerprint, profile.backScreen, profile.page + 1);
    }
    if (down(pressed, PadButton::A) && !app.gallery.items.empty()) {
        profile.openedUpload = true;
        app.screen = Screen::GalleryDetails;
    }
    if (down(pressed, PadButton::X) && !profile.isOwn) {
        app.updateGalleryRelationship(profile.data.blocked ? "unblock" : "block");
    }
    if (down(pressed, PadButton::Y) && profile.isOwn) {
        app.textEntry.kind = TextEntryKind::GalleryBio;
        app.textEntry.text = profile.data.bio;
        app.modal = Modal::TextEntry;
        SDL_StartTextInput();
    }
    return true;
}

bool commentsKeys(App& app, std::uint32_t pressed) {
    if (down(pressed, PadButton::B)) {
        app.screen = Screen::GalleryDetails;
        return false;
    }
    if (down(pressed, PadButton::Minus)) app.screen = Screen::GalleryDetails;
    if (down(pressed, PadButton::Up)) app.comments.scroll = std::max(app.comments.scroll - 90, 0);
    if (down(pressed, PadButton::Down)) app.comments.scroll += 90;
    if (down(pressed, PadButton::Y)) app.screen = Screen::PostComment;
    return true;
}

bool commentPadKeys(App& app, std::uint32_t pressed) {
    if (down(pressed, PadButton::B)) {
        app.screen = Screen::Comments;
        return false;
    }
    if (down(pressed, PadButton::Minus)) app.screen = Screen::Comments;
    if (down(pressed, PadButton::Y)) app.postGalleryComment();
    if (down(pressed, PadButton::X)) {
        app.comments.drawing.assign(dulk::kLayerSize, 0);
        app.comments.drawingDirty = true;
    }
    return true;
}

}  // namespace

float zoomIn(float zoom) { return std::min(zoom * 1.25f, 8.0f); }
float zoomOut(float zoom) { return std::max(zoom / 1.25f, 0.5f); }
float zoomByWheel(float zoom, int wheel) { return std::clamp(zoom + 0.2f * static_cast<float>(wheel), 0.5f, 8.0f); }

int clampPan(int pan, float zoom, int windowSize) {
    const int extent = static_cast<int>(static_cast<float>(windowSize) * zoom);
    if (extent <= windowSize + 1) return 0;
    const int limit = (extent - windowSize) / 2;
    return std::clamp(pan, -limit, limit);
}

void screenKeys(App& app) {
    const std::uint32_t pressed = app.pad.pressed;
    // The release of a key pressed as a Ctrl shortcut is no button release here (Ctrl+Y keeps the tool).
    const std::uint32_t released = app.pad.released & ~app.pad.shortcutReleased;
    const std::uint32_t held = app.pad.held;
    bool proceed = true;
    switch (app.screen.current) {
    case Screen::Title: proceed = titleKeys(app, pressed, held); break;
    case Screen::Library: app.libraryKeys(pressed); break;
    case Screen::Details: app.detailsKeys(pressed); break;
    case Screen::Gallery: proceed = galleryKeys(app, pressed); break;
    case Screen::GalleryDetails: proceed = galleryDetailsKeys(app, pressed); break;
    case Screen::Sequence: proceed = sequenceKeys(app, pressed); break;
    case Screen::Canvas: proceed = canvasKeys(app, pressed, released, held); break;
    case Screen::Player: proceed = playerKeys(app, pressed); break;
    case Screen::Settings:
        if (down(pressed, PadButton::B | PadButton::Minus)) {
            app.screen = app.settingsReturn;
            proceed = false;
        }
        break;
    case Screen::GalleryPage: proceed = galleryPageKeys(app, pressed); break;
    case Screen::GalleryProfile: proceed = galleryProfileKeys(app, pressed); break;
    case Screen::Comments: proceed = commentsKeys(app, pressed); break;
    case Screen::PostComment: proceed = commentPadKeys(app, pressed); break;
    }
    if (!proceed) return;

    // The wheel zooms the canvas and scrolls the comment list; the canvas pan is kept in range
    // every frame either way.
    const int wheel = app.input.wheel;
    if (wheel != 0 && app.screen.current == Screen::Comments) {
        app.comments.scroll = std::max(app.comments.scroll - 90 * wheel, 0);
    }
    if (app.screen.current == Screen::Canvas) {
        if (wheel != 0) app.canvasView.zoom = zoomByWheel(app.canvasView.zoom, wheel);
        app.canvasView.panX = clampPan(app.canvasView.panX, app.canvasView.zoom, 1280);
        app.canvasView.panY = clampPan(app.canvasView.panY, app.canvasView.zoom, 720);
    }
}
