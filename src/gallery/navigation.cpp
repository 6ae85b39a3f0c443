// Moving between the gallery's pages, listings and creators' rooms. Each move that needs data
// starts the one background load and returns; nothing starts while a load is busy.
#include <SDL.h>

#include <algorithm>
#include <fstream>

#include "app/app.h"
#include "base/paths.h"
#include "gallery/grid.h"
#include "gallery/replies.h"
#include "note/ids.h"

namespace {

constexpr std::size_t kHistoryLimit = 16;
constexpr char kChannelScheme[] = "tamberlino:channel/";

std::string ownFingerprint(const App& app) { return dulk::identityFingerprint(app.user.identity.publicIdentity); }

}  // namespace

void App::enterGallery() {
    // With the path empty, openGalleryPage has nothing to push, so home starts with no history
    // behind it. The page load starts before the terms are answered.
    galleryPage.path.clear();
    galleryPage.history.clear();
    openGalleryPage("/gallery/home");
    if (!galleryTermsAccepted) modal = Modal::GalleryTerms;
}

void App::openGalleryPage(const std::string& path) {
    if (galleryLoad.busy) return;
    // A reload passes the current path and adds no history. At 16 entries the oldest is dropped to
    // make room for the new one.
    if (!galleryPage.path.empty() && galleryPage.path != path) {
        if (galleryPage.history.size() >= kHistoryLimit) galleryPage.history.erase(galleryPage.history.begin());
        galleryPage.history.push_back(galleryPage.path);
    }
    galleryPage.path = path;
    galleryPage.loaded = false;
    galleryPage.error.clear();
    galleryPage.selection = 0;
    screen = Screen::GalleryPage;
    // The query goes only into the request. galleryPage.path keeps the bare path, which the
    // history, the reload and the page's layout compare against.
    const bool withCreator = path == "/gallery/home" || path == "/gallery/about";
    startGalleryLoad(GalleryLoadKind::Page, withCreator ? path + "?creator=" + ownFingerprint(*this) : path, {});
}

void App::backFromGalleryPage() {
    if (galleryLoad.busy) return;
    if (galleryPage.history.empty()) {
        screen = Screen::Library;
        return;
    }
    // Copied because pop_back destroys the string. The path is then cleared so that the page being
    // left is not pushed again: with home and about in the history, Back opens about and leaves
    // only home.
    const std::string previous = galleryPage.history.back();
    galleryPage.history.pop_back();
    galleryPage.path.clear();
    openGalleryPage(previous);
}

void App::activateGalleryButton(std::uint64_t index) {
    if (!galleryPage.loaded || galleryLoad.busy || index >= galleryPage.page.buttons.size()) return;
    // Copies: opening a page may replace the page that holds the button.
    const std::string target = galleryPage.page.buttons[index].target;
    const std::string label = galleryPage.page.buttons[index].label;
    if (target == "tamberlino:profile") {
        loadGalleryProfile(ownFingerprint(*this), Screen::GalleryPage, 0);
        return;
    }
    if (target == "tamberlino:link") {
        openTextEntry(TextEntryKind::GalleryConnectionCode, "");
        return;
    }
    if (target == "tamberlino:latest" || target == "tamberlino:popular") {
        // An empty slug makes refreshGallery leave out the channel filter, so these two listings
        // are not tied to a channel.
        gallery.channelSlug.clear();
        gallery.channelTitle.clear();
    } else if (target.rfind(kChannelScheme, 0) == 0) {
        // sizeof counts the closing NUL, so 20 - 1 skips the 19 characters of the scheme and
        // leaves the slug.
        gallery.channelSlug = target.substr(sizeof kChannelScheme - 1);
        gallery.channelTitle = label;
    } else {
        openGalleryPage(target);
        return;
    }
    // A channel target gives false here, so channels open sorted by recent.
    gallery.popular = target == "tamberlino:popular";
    gallery.page = 0;
    gallery.selection = 0;
    screen = Screen::Gallery;
    refreshGallery();
}

// Builds the request from the paging, sort and channel already in gallery, so callers set those
// first. Page 0 of the popular listing becomes "/api/wickmeres?page=0&sort=popular".
void App::refreshGallery() {
    if (galleryLoad.busy) return;
    std::string path = "/api/wickmeres?page=" + std::to_string(gallery.page) +
                       "&sort=" + (gallery.popular ? "popular" : "recent");
    // The markup admits only a-z, 0-9 and "-" in a slug, so it goes out as it is.
    if (!gallery.channelSlug.empty()) path += "&channel=" + gallery.channelSlug;
    gallery.status = "Loading Gallery\xE2\x80\xA6";
    startGalleryLoad(GalleryLoadKind::Listing, path, {});
}

void App::moveGallerySelection(std::uint32_t bits, std::uint64_t& selection, std::uint64_t count, int columns) {
    selection = gallery_grid::moveSelection(bits, selection, count, columns);
}

void App::loadGalleryProfile(const std::string& requested, Screen backScreen, int page) {
    // A copy: callers pass the shown creator's own fingerprint, which this replaces.
    const std::string fingerprint = requested;
    // The fingerprint becomes part of the request path: only the exact form may.
    if (!gallery_reply::validFingerprint(fingerprint)) {
        setToast("This creator has no room yet");
        return;
    }
    if (galleryLoad.busy) return;
    // The room reuses gallery.items, so the listing behind it is put aside first. This happens
    // once: going on to another page or another creator must not overwrite the saved listing with
    // a room's items.
    if (!galleryProfile.listingSaved) {
        galleryProfile.savedItems = gallery.items;
        galleryProfile.savedSelection = gallery.selection;
        galleryProfile.savedPaging = {gallery.page, gallery.total};
        galleryProfile.listingSaved = true;
    }
    // Turning pages within one room keeps the creator's data and picture; only a different creator
    // resets them. The fingerprint is set after this because the reset wipes it.
    if (fingerprint != galleryProfile.data.fingerprint) {
        galleryProfile.data = GalleryProfileData{};
        galleryProfile.loaded = false;
        // Another creator must never be shown with this one's picture while the room loads.
        if (galleryProfile.avatar != nullptr) destroyTexture(galleryProfile.avatar);
        galleryProfile.avatar = nullptr;
    }
    galleryProfile.data.fingerprint = fingerprint;
    galleryProfile.backScreen = backScreen;
    galleryProfile.openedUpload = false;
    galleryProfile.page = page < 0 ? 0 : page;
    galleryProfile.isOwn = fingerprint == ownFingerprint(*this);
    const std::string path = "/api/profiles/" + fingerprint + "?viewer=" + ownFingerprint(*this) +
                             "&page=" + std::to_string(galleryProfile.page);
    gallery.items.clear();
    screen = Screen::GalleryProfile;
    startGalleryLoad(GalleryLoadKind::Profile, path, {});
}

// Goes back in two steps: from an upload opened in the room to the room, and from there to the
// screen the room was opened from, with its listing restored.
void App::leaveGalleryProfile() {
    if (galleryProfile.openedUpload) {
        galleryProfile.openedUpload = false;
        screen = Screen::GalleryProfile;
        return;
    }
    restoreSavedListing();
    screen = galleryProfile.backScreen;
}

void App::restoreSavedListing() {
    if (!galleryProfile.listingSaved) return;
    gallery.items = std::move(galleryProfile.savedItems);
    // A moved-from vector has no promised contents, so it is emptied explicitly.
    galleryProfile.savedItems.clear();
    const std::uint64_t count = gallery.items.size();
    // Keeps the selection inside the list: a saved 12 with 10 items becomes 9. The zero case comes
    // first because count - 1 would wrap round on an empty list.
    gallery.selection = count == 0 ? 0 : std::min(galleryProfile.savedSelection, count - 1);
    gallery.page = galleryProfile.savedPaging.page;
    gallery.total = galleryProfile.savedPaging.total;
    // Makes a second call harmless and lets the next room save its own listing.
    galleryProfile.listingSaved = false;
}

void App::acceptGalleryTerms() {
    galleryTermsAccepted = true;
    // Accepted for this run even when the file cannot be written.
    std::ofstream out(base::join(dataDir, "gallery-terms-accepted-v2"), std::ios::binary | std::ios::trunc);
    if (out) out << "1\n";
    modal = Modal::None;
}

// galleryTermsAccepted stays false, so the next enterGallery asks again.
void App::declineGalleryTerms() {
    modal = Modal::None;
    screen = Screen::Library;
}
