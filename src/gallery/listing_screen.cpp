// The listing screen: one page of shared notes as six cards, with sort, paging, the user's room
// button and the Add Coins and Details actions.
#include "app/app.h"
#include "app/colors.h"
#include "app/util.h"
#include "gallery/grid.h"
#include "note/ids.h"

namespace {

constexpr SDL_Color kIdleRing{210, 214, 220, 255};
constexpr char kLoading[] = "Loading Gallery\xE2\x80\xA6";

bool inside(const App& app, int x, int y, int w, int h) {
    const int px = app.input.pointerX;
    const int py = app.input.pointerY;
    return px >= x && py >= y && px <= x + w && py <= y + h;
}

}  // namespace

void App::renderGallery() {
    background();
    // Page, sort and channel stay put while a listing loads, so the label always matches the cards.
    const bool idle = !galleryLoad.busy;
    auto reload = [this](std::int32_t page) {
        gallery.page = page;
        gallery.selection = 0;
        gallery.status = kLoading;
        refreshGallery();
    };

    const std::string order = gallery.popular ? "Popular" : "Newest";
    bool flip = false;
    if (gallery.channelSlug.empty()) {
        flip = pill(order + " " + branding.notesWord, 40, 40, 274, 48, true, 18, idle, "button_on");
    } else {
        text(gallery.channelTitle, 104, 47, 32, INK, true);
        flip = pill(order, 987, 40, 165, 48, true, 18, idle, "button_on");
    }
    if (flip) {
        gallery.popular = !gallery.popular;
        reload(0);
    }

    rounded(1173, 37, 68, 68, 12, {0, 0, 0, 40});
    rounded(1173, 32, 68, 68, 12, WHITE);
    rounded(1178, 37, 58, 58, 3, PALE_GREEN);
    const std::string initial = user.nickname.empty() ? "?" : utf8Prefix(user.nickname, 1);
    centered(initial, 1178, 37, 58, 58, 30, GREEN, true);
    rounded(1212, 78, 29, 29, 15, {10, 12, 15, 255});
    centered("+", 1212, 76, 29, 29, 25, WHITE, true);
    if (hit(1173, 32, 68, 68)) {
        input.consumed = true;
        loadGalleryProfile(dulk::identityFingerprint(user.identity.publicIdentity), Screen::Gallery, 0);
    }

    const std::size_t count = gallery.items.size();
    if (count == 0) {
        rounded(330, 226, 620, 258, 20, {0, 0, 0, 28});
        rounded(330, 218, 620, 258, 20, WHITE);
        if (gallery.total == 0 && gallery.status == "No Tamberlinos have been shared yet.") {
            centered(gallery.channelSlug.empty() ? "No Tamberlinos yet" : "Nothing in this channel yet", 370, 270,
                     540, 42, 25, INK, true);
        } else {
            centered("Gallery unavailable", 370, 270, 540, 42, 25, INK, true);
            centered(utf8Prefix(gallery.status, 70), 365, 321, 550, 52, 17, GRAY, false);
        }
        if (pill("Refresh", 520, 400, 240, 48, true, 18, idle, "button_on")) reload(gallery.page);
    }

    const std::size_t cards = std::min<std::size_t>(count, 6);
    for (std::size_t i = 0; i < cards; ++i) {
        const int c = static_cast<int>(i % 3);
        const int r = static_cast<int>(i / 3);
        const int x = 99 + 372 * c;
        const int y = 149 + 232 * r;
        const bool selected = i == gallery.selection;
        const int lift = hoverLift(x, y, inside(*this, x, y, 331, 198));
        const Item& item = gallery.items[i];
        rounded(x, 157 + 232 * r - lift, 331, 198, 15, {0, 0, 0, 48});
        rounded(x, y - lift, 331, 198, 15, WHITE);
        rounded(107 + 372 * c, 157 + 232 * r - lift, 315, 182, 8, WHITE);
        if (SDL_Texture* preview = galleryPreviewTexture(item)) drawTexture(preview, 107 + 372 * c, 157 + 232 * r - lift, 315, 182);
        roundedOutline(103 + 372 * c, 153 + 232 * r - lift, 323, 190, 12, 4, selected ? GREEN : kIdleRing);
        if (item.locked) drawLockIcon(114 + 372 * c, 163 + 232 * r - lift);
        rounded(332 + 372 * c, 311 + 232 * r - lift, 94, 30, 15, {255, 237, 190, 245});
        drawImage("ui/icons/Coin.png", 340 + 372 * c, 315 + 232 * r - lift, 22, 22);
        text(std::to_string(item.coins), 369 + 372 * c, 315 + 232 * r - lift, 17, ORANGE, true);
        if (selected) {
            const int h = lift / 2;
            rounded(246 + 372 * c - h, 323 + 232 * r - h, 58 + lift, 58 + lift, h + 30, {0, 0, 0, 42});
            rounded(242 + 372 * c - h, 317 + 232 * r - h, 58 + lift, 58 + lift, h + 30, WHITE);
            rounded(247 + 372 * c - h, 322 + 232 * r - h, 48 + lift, 48 + lift, h + 24, PALE_GREEN);
            const int rows = lift + 20;
            for (int j = 0; j < rows; ++j) {
                const int length = 2 * std::min(j, lift + 19 - j);
                if (length > 0) fill(262 + 372 * c - h, 335 + 232 * r - h + j, length, 1, WHITE);
            }
        }
        if (hit(x, y, 331, 198)) {
            input.consumed = true;
            if (selected) {
                screen = Screen::GalleryDetails;
            } else {
                gallery.selection = i;
                playCue("button_on");
            }
        }
    }

    if (gallery.total > 6) {
        const std::int64_t pages = gallery_grid::pageCount(gallery.total);
        if (gallery.page > 0 && pill("<", 25, 327, 60, 78, false, 34, idle, "button_on")) {
            reload(gallery.page - 1);
        }
        // Drawn only while a next page exists for the page as it now is.
        if (gallery.page + 1 < pages && pill(">", 1195, 327, 60, 78, false, 34, idle, "button_on")) {
            reload(gallery.page + 1);
        }
        centered(std::to_string(static_cast<std::int64_t>(gallery.page) + 1) + " / " + std::to_string(pages), 512,
                 637, 256, 46, 22, INK, false);
    }

    if (count > 0) {
        if (actionPill("ui/icons/ButtonYGalleryText.png", "Add Coins", 932, 635, 174, 50, true, "button_on")) {
            addGalleryCoin();
        }
        if (actionPill("ui/icons/ButtonAGalleryText.png", "Details", 1118, 635, 120, 50, true, "button_on")) {
            screen = Screen::GalleryDetails;
        }
    }

    if (imageButton("ui/BackButton_Gallery.png", 39, 620, 65, 65, "button_off")) {
        galleryProfile.listingSaved = false;
        if (idle) screen = Screen::GalleryPage;
    }
}
