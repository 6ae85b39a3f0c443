// The pad keys of the gallery's listing, page, room, comments and comment pad screens and of the
// terms, update, Remove from Gallery, Choose a channel and Post to Gallery dialogs. A screen change fades out first, so keys read after one in the same frame still
// act on the screen being left; returning false ends the frame's keys.
#include <SDL.h>

#include <algorithm>

#include "app/app.h"
#include "gallery/grid.h"
#include "note/model.h"

bool App::galleryListingKeys(std::uint32_t pressed) {
    if (down(pressed, PadButton::B)) {
        // Cleared even when a running load keeps the screen where it is: applyProfile needs this
        // flag, so a room's reply that arrives later is dropped instead of replacing the listing.
        galleryProfile.listingSaved = false;
        if (!galleryLoad.busy) screen = Screen::GalleryPage;
        return false;
    }
    if (down(pressed, PadButton::Minus)) {
        if (!galleryLoad.busy) screen = Screen::Library;
        return false;
    }
    // Turning the page while a listing loads would leave the page label out of step with the cards.
    if (!galleryLoad.busy) {
        bool turned = false;
        // ZL is tried first, so with both keys down on page 3 the page becomes 2; on page 0 ZL
        // fails its test and ZR may still turn.
        if (down(pressed, PadButton::ZL) && gallery.page > 0) {
            --gallery.page;
            turned = true;
        } else if (down(pressed, PadButton::ZR) && gallery_grid::hasNextPage(gallery.page, gallery.total)) {
            ++gallery.page;
            turned = true;
        }
        if (turned) {
            // The old cards stay in gallery.items until the reply is applied, so the frame's keys
            // end here and neither Y nor A can act on a card of the page just left.
            gallery.selection = 0;
            gallery.status = "Loading Gallery\xE2\x80\xA6";
            refreshGallery();
            return false;
        }
    }
    // Moved before Y and A are read, so a direction pressed in the same frame decides which card
    // they act on.
    gallery.selection = gallery_grid::moveListingSelection(pressed, gallery.selection, gallery.items.size());
    if (down(pressed, PadButton::Y)) addGalleryCoin();
    if (down(pressed, PadButton::A) && !gallery.items.empty()) screen = Screen::GalleryDetails;
    return true;
}

bool App::galleryPageKeys(std::uint32_t pressed) {
    if (down(pressed, PadButton::B)) {
        backFromGalleryPage();
        return false;
    }
    if (down(pressed, PadButton::Minus)) {
        if (!galleryLoad.busy) screen = Screen::Library;
        return false;
    }
    // B and Minus are read above this line, so B still works during a load; X and A wait, since
    // startGalleryLoad refuses a second exchange while one runs.
    if (galleryLoad.busy) return false;
    if (down(pressed, PadButton::X)) {
        // Asks for the same path again, which makes X a reload.
        openGalleryPage(galleryPage.path);
        return false;
    }
    const auto& buttons = galleryPage.page.buttons;
    // A page that failed to parse or load has loaded false, so its buttons can be neither moved
    // over nor activated.
    if (galleryPage.loaded && !buttons.empty()) {
        const int columns = galleryPage.path == "/gallery/channels" ? 2 : 1;
        moveGallerySelection(pressed, galleryPage.selection, buttons.size(), columns);
        if (down(pressed, PadButton::A)) activateGalleryButton(galleryPage.selection);
    }
    return true;
}

bool App::galleryProfileKeys(std::uint32_t pressed) {
    if (down(pressed, PadButton::B)) {
        leaveGalleryProfile();
        return false;
    }
    GalleryProfileState& room = galleryProfile;
    // Up to 6 uploads count as one page without asking pageCount, so an empty room also has one
    // page and Right does nothing there (0 + 1 < 1 is false).
    const std::int64_t pages = room.data.uploadCount <= 6 ? 1 : gallery_grid::pageCount(room.data.uploadCount);
    if (down(pressed, PadButton::Left) && room.page > 0) {
        // backScreen is passed on unchanged, so paging through a room does not alter where it
        // leads back to.
        loadGalleryProfile(room.data.fingerprint, room.backScreen, room.page - 1);
    }
    if (down(pressed, PadButton::Right) && room.page + 1 < pages) {
        loadGalleryProfile(room.data.fingerprint, room.backScreen, room.page + 1);
    }
    if (down(pressed, PadButton::A) && !gallery.items.empty()) {
        room.openedUpload = true;
        screen = Screen::GalleryDetails;
    }
    // One key serves both directions: the blocked flag shown picks the action, and the user's own
    // room is left out.
    if (down(pressed, PadButton::X) && !room.isOwn) updateGalleryRelationship(room.data.blocked ? "unblock" : "block");
    // Waits for loaded because the text entry is given the bio, which is filled in by the profile
    // reply.
    if (down(pressed, PadButton::Y) && room.isOwn && room.loaded) {
        openTextEntry(TextEntryKind::GalleryBio, room.data.bio);
    }
    return true;
}

bool App::commentsKeys(std::uint32_t pressed) {
    if (down(pressed, PadButton::B)) {
        screen = Screen::GalleryDetails;
        return false;
    }
    if (down(pressed, PadButton::Minus)) screen = Screen::GalleryDetails;
    // Clamped at the top: from 50, one step up gives -40, which becomes 0.
    if (down(pressed, PadButton::Up)) comments.scroll = std::max(comments.scroll - 90, 0);
    if (down(pressed, PadButton::Down)) comments.scroll += 90;
    if (down(pressed, PadButton::Y)) screen = Screen::PostComment;
    return true;
}

void App::commentsWheel(int wheel) {
    // Uses the same step of 90 as the keys, with a positive wheel scrolling up: from 200, a wheel
    // of 1 gives 110 and -2 gives 380.
    if (wheel != 0) comments.scroll = std::max(comments.scroll - 90 * wheel, 0);
}

bool App::commentPadKeys(std::uint32_t pressed) {
    if (down(pressed, PadButton::B)) {
        screen = Screen::Comments;
        return false;
    }
    if (down(pressed, PadButton::Minus)) screen = Screen::Comments;
    // Read before X, so with both keys down posting is called before the pad is cleared.
    if (down(pressed, PadButton::Y)) postGalleryComment();
    if (down(pressed, PadButton::X)) {
        // Refilled to the full layer size with zeros, not emptied; hasInk finds no ink in it, so
        // commentBody leaves the drawing out.
        comments.drawing.assign(dulk::kLayerSize, 0);
        comments.drawingDirty = true;
    }
    return true;
}

void App::galleryTermsKeys(std::uint32_t pressed) {
    if (down(pressed, PadButton::B)) {
        declineGalleryTerms();
        // Without this return, B and A in one frame would decline and then accept.
        return;
    }
    if (down(pressed, PadButton::A)) acceptGalleryTerms();
}

void App::updateAvailableKeys(std::uint32_t pressed) {
    if (down(pressed, PadButton::B)) {
        cancelDialog();
        return;
    }
    if (down(pressed, PadButton::A)) startUpdateDownload();
}

void App::removeFromGalleryKeys(std::uint32_t pressed) {
    if (down(pressed, PadButton::B)) {
        cancelDialog();
        return;
    }
    // With two choices Left and Right are the same flip, 0 to 1 and 1 to 0. It comes before A, so
    // A confirms the choice as it stands after the flip.
    if (down(pressed, PadButton::Left | PadButton::Right)) modalSelection = (modalSelection + 1) % 2;
    if (down(pressed, PadButton::A)) {
        // Only choice 1 deletes; choice 0 just closes the dialog.
        if (modalSelection == 1) deleteGalleryItem();
        else modal = Modal::None;
    }
}

void App::chooseChannelKeys(std::uint32_t pressed) {
    // B closes the dialog even while the list loads; the reply then only fills the list.
    if (down(pressed, PadButton::B)) {
        cancelDialog();
        return;
    }
    if (galleryLoad.busy) return;
    auto& post = galleryPost;
    // With a list, A goes on to the posting dialog; without one, as after a failed load, A asks
    // for the channels again.
    if (!post.channels.empty()) {
        moveGallerySelection(pressed, post.channel, post.channels.size(), 2);
        if (down(pressed, PadButton::A) && post.channel < post.channels.size()) modal = Modal::PostToGallery;
    } else if (down(pressed, PadButton::A)) {
        loadGalleryPostChannels();
    }
}

void App::postToGalleryKeys(std::uint32_t pressed) {
    if (down(pressed, PadButton::B)) {
        // Goes one step back instead of closing; the channel list and the chosen index are kept.
        modal = Modal::ChooseChannel;
        return;
    }
    auto& post = galleryPost;
    // Either key posts, and the index is checked again because the list may have changed since the
    // channel was chosen.
    if (down(pressed, PadButton::X | PadButton::Y) && post.channel < post.channels.size()) {
        // Closed before the upload is called, so a dialog opened during that call would not be
        // closed by this line.
        modal = Modal::None;
        // Copied: the upload reloads the gallery, which may replace the channel list.
        const gallery_page::Button channel = post.channels[post.channel];
        // The flag is true for X and false for Y alone; with both keys down X wins.
        performGalleryUpload(post.itemIndex, down(pressed, PadButton::X), channel);
    }
}
