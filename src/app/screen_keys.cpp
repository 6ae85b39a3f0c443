// The pad keys of each screen while no dialog is open: the shell's own title and settings screens
// here, the others in the module that draws them. A screen change fades out first, so the rules
// that follow one in the same frame still act on the screen being left.
#include "app/app.h"
#include "app/keys.h"

namespace {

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

bool settingsKeys(App& app, std::uint32_t pressed) {
    if (down(pressed, PadButton::B | PadButton::Minus)) {
        app.screen = app.settingsReturn;
        return false;
    }
    return true;
}

}  // namespace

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
    case Screen::Gallery: proceed = app.galleryListingKeys(pressed); break;
    case Screen::GalleryDetails: proceed = app.galleryDetailsKeys(pressed); break;
    case Screen::Sequence: proceed = app.sequenceKeys(pressed); break;
    case Screen::Canvas: proceed = app.canvasKeys(pressed, released, held); break;
    case Screen::Player: proceed = app.playerKeys(pressed); break;
    case Screen::Settings: proceed = settingsKeys(app, pressed); break;
    case Screen::GalleryPage: proceed = app.galleryPageKeys(pressed); break;
    case Screen::GalleryProfile: proceed = app.galleryProfileKeys(pressed); break;
    case Screen::Comments: proceed = app.commentsKeys(pressed); break;
    case Screen::PostComment: proceed = app.commentPadKeys(pressed); break;
    }
    if (!proceed) return;

    // The wheel zooms the canvas and scrolls the comment list; the canvas pan is kept in range
    // every frame either way.
    if (app.screen.current == Screen::Comments) app.commentsWheel(app.input.wheel);
    if (app.screen.current == Screen::Canvas) app.canvasWheel(app.input.wheel);
}
