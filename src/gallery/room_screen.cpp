// A creator's room: header card with avatar, counters and bio, the follow and block buttons (or
// Edit Bio in the user's own room) and the creator's uploads as a paged grid of six cards.
#include "app/app.h"
#include "app/colors.h"
#include "app/util.h"
#include "gallery/grid.h"

namespace {

// "1 coin", "2 coins"; the note words are branded when the line is drawn.
std::string counted(std::int32_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

// Draws the room and acts on its input in the same pass, so a button's effect runs in the middle
// of drawing. The header card reads galleryProfile.data, while the cards and the status line read
// the shared gallery list and its selection.
void App::renderGalleryProfile() {
    background();
    GalleryProfileState& room = galleryProfile;
    const GalleryProfileData& data = room.data;
    const bool busy = galleryLoad.busy;

    rounded(98, 29, 1084, 132, 15, WHITE);
    rounded(115, 47, 96, 96, 12, PALE_GREEN);
    const std::string name =
        !data.username.empty() ? data.username : shown(busy ? "Loading\xE2\x80\xA6" : "Gallery user");
    // Without an avatar texture the first character of the name fills the same square, which is
    // "L" while the name still reads "Loading".
    if (room.avatar != nullptr) drawTexture(room.avatar, 119, 51, 88, 88);
    else centered(asWritten(utf8Prefix(name, 1)), 119, 51, 88, 88, 38, GREEN, true);
    text("Creator's Room", 234, 44, 19, GREEN, true);
    // The name keeps left of the buttons beside it.
    text(asWritten(utf8Prefix(name, 25)), 234, 69, 34, INK, true, (room.isOwn ? 1000 : 833) - 16 - 234);
    text(counted(data.uploadCount, "Tamberlino", "Tamberlinos") + "   " + counted(data.views, "view", "views") + "   " +
             counted(data.coins, "coin", "coins") + "   " + counted(data.followers, "follower", "followers"),
         235, 113, 19, INK, false);

    if (room.isOwn) {
        // Offered once the room has loaded: before, the name the bio is saved under is not known.
        if (room.loaded && pill("Edit Bio", {1000, 51, 156, 45}, true, 19, "button_on")) {
            openTextEntry(TextEntryKind::GalleryBio, data.bio);
        }
    } else {
        // This label names the present state, so pressing "Following" sends unfollow. The block
        // button beside it names the action instead.
        if (pill(data.following ? "Following" : "Follow", {833, 51, 150, 45}, true, 19, "button_on")) {
            updateGalleryRelationship(data.following ? "unfollow" : "follow");
        }
        if (dangerPill(data.blocked ? "Unblock" : "Block", {1006, 51, 150, 45}, 19, true)) {
            updateGalleryRelationship(data.blocked ? "unblock" : "block");
        }
    }
    // Only the first 47 characters fit here; Edit Bio above is given the whole text.
    if (!data.bio.empty()) text(asWritten(utf8Prefix(data.bio, 47)), 733, 118, 16, GRAY, false);

    const std::size_t count = gallery.items.size();
    if (count == 0) {
        // A running load goes before the status text, so a message from an earlier load is not
        // shown during it.
        const std::string line = busy                     ? "Loading uploads\xE2\x80\xA6"
                                 : !gallery.status.empty() ? gallery.status
                                                           : "No Tamberlinos posted yet";
        centered(line, 150, 272, 980, 70, 25, INK, true);
    }
    const std::size_t cards = std::min<std::size_t>(count, 6);
    for (std::size_t i = 0; i < cards; ++i) {
        // Cards fill rows of three. Card 4 has c = 1 and r = 1 and lands at x = 126 + 356 = 482, y
        // = 187 + 209 = 396. The other offsets in the loop use the same steps and must change with
        // them.
        const int c = static_cast<int>(i % 3);
        const int r = static_cast<int>(i / 3);
        const int x = 126 + 356 * c;
        const int y = 187 + 209 * r;
        const Item& item = gallery.items[i];
        const bool selected = i == gallery.selection;
        rounded(x, y, 316, 190, 10, WHITE);
        if (SDL_Texture* preview = galleryPreviewTexture(item)) drawTexture(preview, 132 + 356 * c, 193 + 209 * r, 304, 171);
        // Drawn after the preview so that the picture does not cover the frame.
        roundedOutline(x, y, 316, 190, 10, 4, selected ? GREEN : PALE_GREEN);
        if (item.locked) drawLockIcon(138 + 356 * c, 199 + 209 * r);
        rounded(347 + 356 * c, 331 + 209 * r, 88, 29, 13, {255, 237, 190, 245});
        drawImage("ui/icons/Coin.png", 355 + 356 * c, 334 + 209 * r, 22, 22);
        text(std::to_string(item.coins), 383 + 356 * c, 334 + 209 * r, 17, ORANGE, false);
        if (hit({x, y, 316, 190})) {
            input.consumed = true;
            // selected was worked out before the click, so one click cannot both select and open:
            // the first selects the card, a second opens it.
            if (selected) {
                room.openedUpload = true;
                screen = Screen::GalleryDetails;
            } else {
                gallery.selection = i;
                playCue("button_on");
            }
        }
    }

    if (imageButton("ui/BackButton_Gallery.png", {39, 620, 65, 65}, "button_off")) {
        leaveGalleryProfile();
        // Leaves at once, so the page buttons and Details below cannot start a load or change the
        // screen for a room just left.
        return;
    }

    // Counted from the creator's total, not from the items loaded, which are one page of it.
    const std::int64_t pages = data.uploadCount <= 6 ? 1 : gallery_grid::pageCount(data.uploadCount);
    if (pages > 1) {
        if (pill("Previous", {407, 635, 154, 50}, true, 18, room.page > 0, "button_on")) {
            loadGalleryProfile(data.fingerprint, room.backScreen, room.page - 1);
        }
        // Pages count from 0. With 3 pages the last is 2, and 2 + 1 < 3 is false, so Next is
        // disabled there.
        if (pill("Next", {719, 635, 154, 50}, true, 18, room.page + 1 < pages, "button_on")) {
            loadGalleryProfile(data.fingerprint, room.backScreen, room.page + 1);
        }
        centered(std::to_string(static_cast<std::int64_t>(room.page) + 1) + " / " + std::to_string(pages), 562, 635,
                 156, 50, 19, INK, false);
    }
    // Needs at least one card, as it opens the selected one. It sets the same two fields as a
    // second click on a card.
    if (count > 0 &&
        actionPill("ui/icons/ButtonAGalleryText.png", "Details", {1092, 635, 146, 50}, true, "button_on")) {
        room.openedUpload = true;
        screen = Screen::GalleryDetails;
    }
}
