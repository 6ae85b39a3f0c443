// The dialogs of removing an own note from the gallery and of posting one: Remove from Gallery,
// Choose a channel and Post to Gallery, each inside its panel (x, y, w, h).
#include "app/app.h"
#include "app/colors.h"
#include "app/util.h"

namespace {

constexpr SDL_Color kCardLine{184, 211, 167, 255};
constexpr SDL_Color kChosenLine{51, 109, 26, 255};

}  // namespace

// Cancel closes the dialog and returns at once, so Remove is not handled in the same pass. Remove
// leaves modal untouched here and hands over to deleteGalleryItem.
void App::renderRemoveFromGallery(int x, int y, int w, int) {
    modalTitle("Remove from Tamberlino Gallery?", x, y, w);
    centered("Only the original poster can remove this Tamberlino.", x + 25, y + 126, w - 50, 38, 18, GRAY, false);
    if (pill("Cancel", {x + 108, y + 234, 160, 52}, modalSelection == 0, 20, "button_on")) {
        modal = Modal::None;
        return;
    }
    if (dangerPill("Remove", {x + 342, y + 234, 160, 52}, 20, true)) deleteGalleryItem();
}

// Draws and handles input in one pass, in one of three states: loading, with only Cancel; an empty
// list, with the error text and Try again; or the channel cards with Continue. Each action that
// changes the dialog returns at once, so one pass acts once.
void App::renderChooseChannel(int x, int y, int w, int) {
    modalTitle("Choose a channel", x, y, w);
    GalleryPostState& post = galleryPost;
    // Cancel stays live while the list loads; a reply that comes after it only fills the list.
    const auto cancel = [&] {
        if (actionPill("ui/icons/ButtonBGalleryText.png", "Cancel", {x + 48, y + 466, 155, 52}, true,
                       "cursor_cancel")) {
            modal = Modal::None;
            return true;
        }
        return false;
    };
    if (galleryLoad.busy) {
        centered("Loading channels...", x + 44, y + 220, w - 88, 46, 25, INK, false);
        cancel();
        return;
    }
    const std::size_t count = post.channels.size();
    for (std::size_t i = 0; i < count; ++i) {
        // Cards fill two columns row by row. Card 3 is in column 1 of row 1, at x + 426 and y +
        // 180, which leaves gaps of 20 across and 16 down.
        const int cx = x + 48 + 378 * static_cast<int>(i % 2);
        const int cy = y + 98 + 82 * static_cast<int>(i / 2);
        rounded(cx, cy + 4, 358, 66, 10, kCardLine);
        if (i == post.channel) {
            rounded(cx, cy, 358, 66, 10, PALE_GREEN);
            roundedOutline(cx, cy, 358, 66, 10, 3, kChosenLine);
        } else {
            rounded(cx, cy, 358, 66, 10, WHITE);
            roundedOutline(cx, cy, 358, 66, 10, 1, kCardLine);
        }
        centered(asWritten(post.channels[i].label), cx, cy, 358, 66, 25, INK, true);
        // A click both chooses the channel and moves on to the post dialog; Continue does the same
        // for the card already highlighted.
        if (hit({cx, cy, 358, 66})) {
            input.consumed = true;
            playEvent("ui_action", "cursor_select");
            post.channel = i;
            modal = Modal::PostToGallery;
            return;
        }
    }
    if (count == 0) {
        centered(utf8Prefix(post.channelError, 72), x + 40, y + 211, w - 80, 54, 22, INK, false);
        if (actionPill("ui/icons/ButtonAGalleryText.png", "Try again", {x + w - 223, y + 466, 175, 52}, true,
                       "button_on")) {
            loadGalleryPostChannels();
            return;
        }
    } else if (actionPill("ui/icons/ButtonAGalleryText.png", "Continue", {x + w - 223, y + 466, 175, 52}, true,
                          "button_on")) {
        // The post dialog draws nothing for an index outside the list, so it is opened only with a
        // valid one.
        if (post.channel < count) modal = Modal::PostToGallery;
        return;
    }
    cancel();
}

// Offers the two ways to post to the chosen channel. The item itself was fixed earlier by
// startGalleryPost; itemIndex is only a first guess, which performGalleryUpload checks against the
// stored path.
void App::renderPostToGallery(int x, int y, int w, int) {
    const GalleryPostState& post = galleryPost;
    if (post.channel >= post.channels.size()) return;
    modalTitle("Post to Gallery", x, y, w);
    // Copied: the post reloads the gallery, which may replace the channel list.
    const gallery_page::Button channel = post.channels[post.channel];
    centered(asWritten("Posting to " + channel.label), x + 34, y + 98, w - 68, 50, 24, INK, true);
    centered("A locked Tamberlino stays read-only when downloaded.", x + 34, y + 154, w - 68, 42, 17, INK, false);
    // The first pass draws the locked choice on the left, the second the unlocked one on the
    // right; the loop value goes straight into the upload.
    for (const bool locked : {true, false}) {
        const int px = locked ? x + 58 : x + 322;
        if (actionPill(locked ? "ui/icons/ButtonXGalleryText.png" : "ui/icons/ButtonYGalleryText.png",
                       locked ? "Post with Lock" : "Post without Lock", {px, y + 234, 240, 56}, true,
                       "cursor_select")) {
            // Closed before the upload is tried, so the dialog is gone even when
            // performGalleryUpload stops early with a toast.
            modal = Modal::None;
            performGalleryUpload(post.itemIndex, locked, channel);
            return;
        }
    }
    if (actionPill("ui/icons/ButtonBGalleryText.png", "Back", {x + 226, y + 337, 168, 52}, true, "cursor_cancel")) {
        // Returns to the list already loaded, with the same channel still highlighted and no new
        // request.
        modal = Modal::ChooseChannel;
    }
}
