// The listing screen: one page of shared notes as six cards, with sort, paging, the user's room
// button and the Add Coins and Details actions.
#include "app/app.h"
#include "app/colors.h"
#include "app/util.h"
#include "gallery/grid.h"
#include "note/ids.h"

namespace {

constexpr SDL_Color kIdleRing{210, 214, 220, 255};
// The escaped bytes are the UTF-8 form of the ellipsis character.
constexpr char kLoading[] = "Loading Gallery\xE2\x80\xA6";

bool inside(const App& app, int x, int y, int w, int h) {
    // Used for the hover lift only; clicks go through app.hit. All four edges count as inside.
    const int px = app.input.pointerX;
    const int py = app.input.pointerY;
    return px >= x && py >= y && px <= x + w && py <= y + h;
}

void reload(App& app, std::int32_t page) {
    // Page and status are set before refreshGallery, which is passed neither. The selection
    // returns to the first card because the new page may hold fewer.
    app.gallery.page = page;
    app.gallery.selection = 0;
    app.gallery.status = kLoading;
    app.refreshGallery();
}

void drawOrderControl(App& app, bool idle) {
    GalleryState& gallery = app.gallery;
    const std::string order = gallery.popular ? "Popular" : "Newest";
    bool flip = false;
    // Without a channel one wide button names both order and notes; within a channel the title
    // takes the left side and a narrower button at the right shows the order alone.
    if (gallery.channelSlug.empty()) {
        flip = app.pill(asWritten(order + " " + app.branding.notesWord), {40, 40, 274, 48}, true, 18, idle, "button_on");
    } else {
        app.text(asWritten(gallery.channelTitle), 104, 47, 32, INK, true);
        flip = app.pill(order, {987, 40, 165, 48}, true, 18, idle, "button_on");
    }
    if (flip) {
        gallery.popular = !gallery.popular;
        // A page number means nothing in the other order, so the listing starts again at its first
        // page.
        reload(app, 0);
    }
}

void drawRoomButton(App& app) {
    app.rounded(1173, 37, 68, 68, 12, {0, 0, 0, 40});
    app.rounded(1173, 32, 68, 68, 12, WHITE);
    app.rounded(1178, 37, 58, 58, 3, PALE_GREEN);
    const std::string initial = app.user.nickname.empty() ? "?" : utf8Prefix(app.user.nickname, 1);
    app.centered(asWritten(initial), 1178, 37, 58, 58, 30, GREEN, true);
    app.rounded(1212, 78, 29, 29, 15, {10, 12, 15, 255});
    app.centered("+", 1212, 76, 29, 29, 25, WHITE, true);
    if (app.hit({1173, 32, 68, 68})) {
        app.input.consumed = true;
        // The user's own room is found by the fingerprint of the public identity, with the gallery
        // as the screen to go back to.
        app.loadGalleryProfile(dulk::identityFingerprint(app.user.identity.publicIdentity), Screen::Gallery, 0);
    }
}

void drawEmptyNotice(App& app, bool idle) {
    const GalleryState& gallery = app.gallery;
    app.rounded(330, 226, 620, 258, 20, {0, 0, 0, 28});
    app.rounded(330, 218, 620, 258, 20, WHITE);
    // The status text itself tells an empty listing from a failed one. If the wording changes
    // where it is set, it must change here too, or an empty listing shows as unavailable.
    if (gallery.total == 0 && gallery.status == "No Tamberlinos have been shared yet.") {
        app.centered(gallery.channelSlug.empty() ? "No Tamberlinos yet" : "Nothing in this channel yet", 370, 270, 540,
                     42, 25, INK, true);
    } else {
        app.centered("Gallery unavailable", 370, 270, 540, 42, 25, INK, true);
        app.centered(utf8Prefix(gallery.status, 70), 365, 321, 550, 52, 17, GRAY, false);
    }
    if (app.pill("Refresh", {520, 400, 240, 48}, true, 18, idle, "button_on")) reload(app, gallery.page);
}

// The selected card's round A marker, growing with the card's hover lift.
void drawSelectedMarker(App& app, int c, int r, int lift) {
    // Moving the origin by half the growth keeps the marker centred: a lift of 6 widens 58 to 64
    // and shifts it by 3.
    const int h = lift / 2;
    app.rounded(246 + 372 * c - h, 323 + 232 * r - h, 58 + lift, 58 + lift, h + 30, {0, 0, 0, 42});
    app.rounded(242 + 372 * c - h, 317 + 232 * r - h, 58 + lift, 58 + lift, h + 30, WHITE);
    app.rounded(247 + 372 * c - h, 322 + 232 * r - h, 48 + lift, 48 + lift, h + 24, PALE_GREEN);
    const int rows = lift + 20;
    for (int j = 0; j < rows; ++j) {
        // Rows grow by 2 pixels to the middle and shrink again from a fixed left edge, which makes
        // a triangle pointing right. With no lift, rows 9 and 10 are the widest at 18.
        const int length = 2 * std::min(j, lift + 19 - j);
        if (length > 0) app.fill(262 + 372 * c - h, 335 + 232 * r - h + j, length, 1, WHITE);
    }
}

// Card i of the page's grid of three columns; a click selects it, a click on the selected one opens it.
void drawCard(App& app, std::size_t i) {
    const int c = static_cast<int>(i % 3);
    const int r = static_cast<int>(i / 3);
    // The resting place of the card: card 4 is column 1, row 1, so x is 471 and y is 381. Drawing
    // subtracts the lift, but hover and click use this rectangle, so a card cannot slide out from
    // under the pointer.
    const int x = 99 + 372 * c;
    const int y = 149 + 232 * r;
    const bool selected = i == app.gallery.selection;
    const int lift = app.hoverLift(x, y, inside(app, x, y, 331, 198));
    const Item& item = app.gallery.items[i];
    app.rounded(x, 157 + 232 * r - lift, 331, 198, 15, {0, 0, 0, 48});
    app.rounded(x, y - lift, 331, 198, 15, WHITE);
    app.rounded(107 + 372 * c, 157 + 232 * r - lift, 315, 182, 8, WHITE);
    // Without a preview the white panel drawn above stays visible.
    if (SDL_Texture* preview = app.galleryPreviewTexture(item)) {
        app.drawTexture(preview, 107 + 372 * c, 157 + 232 * r - lift, 315, 182);
    }
    app.roundedOutline(103 + 372 * c, 153 + 232 * r - lift, 323, 190, 12, 4, selected ? GREEN : kIdleRing);
    if (item.locked) app.drawLockIcon(114 + 372 * c, 163 + 232 * r - lift);
    app.rounded(332 + 372 * c, 311 + 232 * r - lift, 94, 30, 15, {255, 237, 190, 245});
    app.drawImage("ui/icons/Coin.png", 340 + 372 * c, 315 + 232 * r - lift, 22, 22);
    app.text(std::to_string(item.coins), 369 + 372 * c, 315 + 232 * r - lift, 17, ORANGE, true);
    if (selected) drawSelectedMarker(app, c, r, lift);
    if (app.hit({x, y, 331, 198})) {
        app.input.consumed = true;
        if (selected) {
            app.screen = Screen::GalleryDetails;
        } else {
            app.gallery.selection = i;
            app.playCue("button_on");
        }
    }
}

void drawPager(App& app, bool idle) {
    const GalleryState& gallery = app.gallery;
    // 13 entries make 3 pages; on page 2 the label reads "3 / 3" and only the back arrow is drawn.
    const std::int64_t pages = gallery_grid::pageCount(gallery.total);
    if (gallery.page > 0 && app.pill("<", {25, 327, 60, 78}, false, 34, idle, "button_on")) {
        reload(app, gallery.page - 1);
    }
    // Drawn only while a next page exists for the page as it now is.
    if (gallery.page + 1 < pages && app.pill(">", {1195, 327, 60, 78}, false, 34, idle, "button_on")) {
        reload(app, gallery.page + 1);
    }
    app.centered(std::to_string(static_cast<std::int64_t>(gallery.page) + 1) + " / " + std::to_string(pages), 512, 637,
                 256, 46, 22, INK, false);
}

void drawEntryActions(App& app) {
    if (app.actionPill("ui/icons/ButtonYGalleryText.png", "Add Coins", {932, 635, 174, 50}, true, "button_on")) {
        app.addGalleryCoin();
    }
    if (app.actionPill("ui/icons/ButtonAGalleryText.png", "Details", {1118, 635, 120, 50}, true, "button_on")) {
        app.screen = Screen::GalleryDetails;
    }
}

}  // namespace

void App::renderGallery() {
    background();
    // Page, sort and channel stay put while a listing loads, so the label always matches the cards.
    const bool idle = !galleryLoad.busy;
    drawOrderControl(*this, idle);
    drawRoomButton(*this);
    const std::size_t count = gallery.items.size();
    if (count == 0) drawEmptyNotice(*this, idle);
    // The layout has room for two rows of three, so entries beyond the sixth are not drawn.
    for (std::size_t i = 0; i < std::min<std::size_t>(count, 6); ++i) drawCard(*this, i);
    if (gallery.total > 6) drawPager(*this, idle);
    // Both actions concern a selected entry, so they appear only when there is one.
    if (count > 0) drawEntryActions(*this);
    if (imageButton("ui/BackButton_Gallery.png", {39, 620, 65, 65}, "button_off")) {
        // The saved listing is dropped even while an exchange runs, but the screen changes only
        // when idle; a press during a load has to be repeated.
        galleryProfile.listingSaved = false;
        if (idle) screen = Screen::GalleryPage;
    }
}
