// The one background gallery load: the main thread fills the slot and starts the worker, the worker
// makes exactly one request, and the completion step of App::update hands the reply to
// finishGalleryLoad, which applies it by kind. Also the synchronous comment fetch.
#include <SDL.h>

#include <sodium.h>

#include <climits>
#include <string_view>

#include "app/app.h"
#include "app/util.h"
#include "gallery/gallery_image.h"
#include "gallery/grid.h"
#include "gallery/replies.h"

namespace {

constexpr char kPreviewKeyPrefix[] = "gallery-preview:";

std::string_view textOf(const std::vector<std::uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Each kind's reply applied; `failure` is set exactly when the request failed.
void applyLink(App& app, bool ok, const std::string& failure) {
    GalleryLoadState& load = app.galleryLoad;
    // The body held the connection code and the signed link history.
    if (!load.body.empty()) sodium_memzero(load.body.data(), load.body.size());
    load.body.clear();
    if (ok) {
        app.setToast("PC linked.");
        app.openGalleryPage(app.galleryPage.path);
    } else {
        app.setToast(failure);
    }
}

void applyPage(App& app, bool ok, std::string_view reply, const std::string& failure) {
    GalleryPageState& shown = app.galleryPage;
    if (ok) {
        shown.loaded = gallery_page::parse(reply, shown.page);
        if (!shown.loaded) shown.error = "This Gallery page could not be read.";
    } else {
        shown.loaded = false;
        shown.error = failure;
    }
}

void applyPostChannels(App& app, bool ok, std::string_view reply, const std::string& failure) {
    gallery_page::Page scratch;
    bool accepted = ok && gallery_page::parse(reply, scratch) && !scratch.buttons.empty();
    for (const auto& button : scratch.buttons) {
        accepted = accepted && button.target.rfind("tamberlino:channel/", 0) == 0;
    }
    if (accepted) app.galleryPost.channels = std::move(scratch.buttons);
    else app.galleryPost.channelError = ok ? "The Gallery did not return a channel list." : failure;
}

void dropPreviewTextures(App& app) {
    for (auto entry = app.imageCache.begin(); entry != app.imageCache.end();) {
        if (entry->first.rfind(kPreviewKeyPrefix, 0) != 0) {
            ++entry;
            continue;
        }
        if (entry->second != nullptr) destroyTexture(entry->second);
        entry = app.imageCache.erase(entry);
    }
}

void applyListing(App& app, bool ok, std::string_view reply, const std::string& failure) {
    GalleryState& gallery = app.gallery;
    dropPreviewTextures(app);
    gallery.items.clear();
    gallery.total = 0;
    if (!ok) {
        gallery.status = failure;
        app.setToast(failure);
        return;
    }
    gallery_reply::readListing(reply, gallery.total, gallery.items);
    app.comments.loaded = false;
    // A page past the end (entries were removed since the pages were counted): the last page that
    // exists is asked for instead. The page only ever goes down, so this ends.
    if (gallery.items.empty() && gallery.page > gallery_grid::lastPage(gallery.total)) {
        gallery.page = gallery_grid::lastPage(gallery.total);
        gallery.selection = 0;
        app.refreshGallery();
        return;
    }
    if (gallery.items.empty()) {
        gallery.selection = 0;
        gallery.status =
            gallery.total <= 0 ? "No Tamberlinos have been shared yet." : "There are no Tamberlinos on this page.";
    } else {
        if (gallery.selection >= gallery.items.size()) gallery.selection = gallery.items.size() - 1;
        gallery.status.clear();
    }
    if (!app.galleryTermsAccepted && app.screen.effective() == Screen::Gallery) app.modal = Modal::GalleryTerms;
}

void applyProfile(App& app, bool ok, std::string_view reply, const std::string& failure) {
    GalleryProfileState& profile = app.galleryProfile;
    GalleryState& gallery = app.gallery;
    // The user may have left the room (or paged on) while this reply was on its way; it must not
    // land in the listing they returned to.
    const bool roomShown = profile.listingSaved && profile.data.fingerprint == app.galleryLoad.profileFingerprint &&
                           profile.page == app.galleryLoad.profilePage;
    if (!roomShown) return;
    if (!ok) {
        gallery.status = failure;
        app.setToast(failure);
        return;
    }
    GalleryProfileData& data = profile.data;
    if (!gallery_reply::readProfile(reply, data)) {
        gallery.status = "Gallery returned an invalid profile.";
        app.setToast(gallery.status);
        return;
    }
    profile.loaded = true;
    gallery.items = data.uploads;
    gallery.total = data.uploadCount;
    gallery.status.clear();
    if (gallery.selection >= gallery.items.size()) {
        gallery.selection = gallery.items.empty() ? 0 : gallery.items.size() - 1;
    }
    if (profile.avatar != nullptr) destroyTexture(profile.avatar);
    profile.avatar = nullptr;
    std::string error;
    if (SDL_Surface* surface = gallery_image::decode(data.avatar, error); surface != nullptr) {
        profile.avatar = createTexture(app.renderer, surface);
        SDL_FreeSurface(surface);
    }
}

}  // namespace


void App::startGalleryLoad(GalleryLoadKind kind, const std::string& path, std::vector<std::uint8_t> body) {
    // A second load would overwrite the slot under a running worker.
    if (galleryLoad.busy || galleryLoad.thread != nullptr) return;
    galleryLoad.kind = kind;
    galleryLoad.path = path;
    galleryLoad.body = std::move(body);
    galleryLoad.response.clear();
    galleryLoad.error.clear();
    if (kind == GalleryLoadKind::Profile) {
        galleryLoad.profileFingerprint = galleryProfile.data.fingerprint;
        galleryLoad.profilePage = galleryProfile.page;
    }
    galleryLoad.done.store(false, std::memory_order_relaxed);
    galleryLoad.busy = true;
    beginLoading();
    galleryLoad.thread = SDL_CreateThread(&App::galleryLoadThread, "tamberlino-gallery", this);
    if (galleryLoad.thread == nullptr) {
        galleryLoad.busy = false;
        endLoading();
        galleryLoad.error = "Could not start the Gallery connection.";
        finishGalleryLoad(false);
    }
}

int App::galleryLoadThread(void* data) {
    App& app = *static_cast<App*>(data);
    GalleryLoadState& load = app.galleryLoad;
    const bool link = load.kind == GalleryLoadKind::Link;
    int status = 0;
    load.ok = app.galleryRequest(link ? "POST" : "GET", load.path, load.body,
                                 link ? "application/x-www-form-urlencoded" : "text/plain", load.response, status,
                                 load.error);
    load.status = status;
    load.done.store(true, std::memory_order_release);
    return 0;
}

void App::finishGalleryLoad(bool ok) {
    std::string failure = ok ? std::string() : galleryLoad.error;
    // A failure must never read as success, whatever text the request left.
    if (!ok && failure.empty()) failure = "Could not complete the Gallery request.";
    // Taken out of the slot: applying a reply may start the next load, whose worker fills the slot.
    const std::vector<std::uint8_t> response = std::move(galleryLoad.response);
    galleryLoad.response.clear();
    const std::string_view reply = textOf(response);
    switch (galleryLoad.kind) {
    case GalleryLoadKind::Link: applyLink(*this, ok, failure); break;
    case GalleryLoadKind::Page: applyPage(*this, ok, reply, failure); break;
    case GalleryLoadKind::PostChannels: applyPostChannels(*this, ok, reply, failure); break;
    case GalleryLoadKind::Listing: applyListing(*this, ok, reply, failure); break;
    case GalleryLoadKind::Profile: applyProfile(*this, ok, reply, failure); break;
    }
}

void App::refreshGalleryComments() {
    comments.error.clear();
    comments.list.clear();
    comments.lines.clear();
    comments.linesReady = false;
    for (auto& entry : comments.textures) {
        if (entry.second != nullptr) destroyTexture(entry.second);
    }
    comments.textures.clear();
    if (gallery.items.empty()) {
        comments.loaded = true;
        return;
    }
    const Item& item = gallery.items[gallery.selection % gallery.items.size()];
    if (!gallery_reply::validGalleryId(item.galleryId)) {
        comments.loaded = false;
        setToast("This Tamberlino has no valid Gallery id.");
        return;
    }
    std::vector<std::uint8_t> response;
    int status = 0;
    std::string error;
    if (!galleryRequest("GET", "/api/wickmeres/" + item.galleryId + "/comments", {}, "text/plain", response, status,
                        error)) {
        setToast(error);
        comments.loaded = false;
        comments.error = error;
        return;
    }
    comments.list = gallery_reply::readComments(textOf(response));
    comments.loaded = true;
}
