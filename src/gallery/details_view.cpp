// The gallery view of the details screen: a shared note's texts, creator and counters, with
// watching, comments, a coin, saving a copy into the library and, for the user's own posts,
// removal; and its keys. It shows the note recorded when the screen was entered.
#include "app/app.h"
#include "app/colors.h"
#include "app/util.h"
#include "gallery/forms.h"
#include "note/ids.h"

namespace {

constexpr SDL_Color kDescriptionInk{112, 120, 141, 255};
constexpr SDL_Color kInfoBox{255, 234, 213, 255};
constexpr SDL_Rect kInfoRect{508, 385, 665, 154};
// The author and creator values start here and keep inside the info box.
constexpr int kInfoValueX = 930;
constexpr int kInfoValueWidth = kInfoRect.x + kInfoRect.w - 16 - kInfoValueX;
constexpr std::size_t kWkidChars = 16;

void leaveGalleryDetails(App& app) {
    if (app.galleryProfile.openedUpload) {
        app.galleryProfile.openedUpload = false;
        app.screen = Screen::GalleryProfile;
    } else {
        app.screen = Screen::Gallery;
    }
}

}  // namespace

void App::recordShownGalleryEntry() {
    // Shown before any entry was recorded: the selected one, as the screen always showed.
    if (gallery.shown.galleryId.empty() && !gallery.items.empty()) {
        gallery.shown = gallery.items[gallery.selection % gallery.items.size()];
    }
}

void App::watchShownGalleryNote() {
    if (selectGalleryNote(gallery.shown.galleryId)) openGalleryItem(gallery.selection);
}

void App::renderGalleryDetails() {
    if (gallery.items.empty()) {
        if (imageButton("ui/BackButton_Gallery.png", {39, 620, 65, 65}, "button_off")) screen = Screen::Gallery;
        return;
    }
    recordShownGalleryEntry();
    // The listed entry carries the latest counts; one no longer listed still shows as it was.
    const std::size_t listed = gallery_forms::findGalleryEntry(gallery.items, gallery.shown.galleryId);
    const Item g = listed < gallery.items.size() ? gallery.items[listed] : gallery.shown;
    const bool own = !g.creatorFingerprint.empty() &&
        g.creatorFingerprint == dulk::identityFingerprint(user.identity.publicIdentity);

    rounded(104, 256, 346, 205, 14, WHITE);
    rounded(108, 260, 338, 197, 10, ORANGE);
    rounded(112, 264, 330, 189, 7, WHITE);
    if (SDL_Texture* preview = galleryPreviewTexture(g)) drawTexture(preview, 112, 264, 330, 189);
    if (g.locked) drawLockIcon(118, 270);
    rounded(508, 181, 665, 67, 13, LIGHT);
    rounded(508, 262, 665, 110, 13, LIGHT);
    rounded(kInfoRect.x, kInfoRect.y, kInfoRect.w, kInfoRect.h, 13, kInfoBox);

    // Texts shrink, and are cut at last, to keep inside their boxes.
    constexpr int kBoxRight = kInfoRect.x + kInfoRect.w - 16;
    text(asWritten(utf8Prefix(g.title, 38)), 525, 197, 28, INK, true, kBoxRight - 525);
    text(g.description.empty() ? DrawnText("No description added") : asWritten(utf8Prefix(g.description, 48)), 527,
         284, 24, kDescriptionInk, false, kBoxRight - 527);
    text("Author", 526, 402, 24, ORANGE, false);
    text(asWritten(utf8Prefix(g.authorName, 24)), kInfoValueX, 402, 24, ORANGE, false, kInfoValueWidth);
    text("Creator WKID", 526, 441, 24, ORANGE, false);
    text(utf8Prefix(g.creatorId, kWkidChars), kInfoValueX, 441, 24, ORANGE, false, kInfoValueWidth);
    text("Updated", 526, 480, 24, ORANGE, false);
    text(dateText(g.modifiedAt), 810, 480, 24, ORANGE, false);
    text("Coins  " + std::to_string(g.coins) + "     Views  " + std::to_string(g.views), 526, 554, 20, GREEN, false);

    if (!g.creatorFingerprint.empty() && !galleryProfile.openedUpload && hit({925, 392, 235, 42})) {
        input.consumed = true;
        loadGalleryProfile(g.creatorFingerprint, Screen::GalleryDetails, 0);
    }
    if (imageButton("ui/BackButton_Gallery.png", {39, 620, 65, 65}, "button_off")) leaveGalleryDetails(*this);

    if (own && dangerPill("Delete", {40, 36, 156, 50}, 18, true)) openRemoveFromGallery();
    if (actionPill("ui/icons/ButtonYGalleryText.png", "Comments", {1040, 36, 198, 50}, true, "button_on")) {
        openGalleryComments(gallery.shown.galleryId);
    }
    if (actionPill("ui/icons/Coin.png", "Add Coin", {796, 635, 174, 50}, true, "button_on")) addGalleryCoin();
    if (pill("Save", {978, 635, 100, 50}, true, 19, "button_on")) saveGalleryItem();
    if (actionPill("ui/icons/ButtonAGalleryText.png", "Watch", {1088, 635, 150, 50}, true, "button_on")) {
        watchShownGalleryNote();
    }
}

bool App::galleryDetailsKeys(std::uint32_t pressed) {
    recordShownGalleryEntry();
    if ((pressed & PadButton::B) != 0) {
        leaveGalleryDetails(*this);
        return false;
    }
    if ((pressed & PadButton::Minus) != 0) leaveGalleryDetails(*this);
    if ((pressed & PadButton::X) != 0) openRemoveFromGallery();
    if ((pressed & PadButton::Y) != 0) openGalleryComments(gallery.shown.galleryId);
    if ((pressed & PadButton::A) != 0) watchShownGalleryNote();
    return true;
}
