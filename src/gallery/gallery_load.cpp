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
#include "gallery/replies.h"

namespace {

constexpr char kPreviewKeyPrefix[] = "gallery-preview:";

std::string_view textOf(const std::vector<std::uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// A reply may be tens of MiB: give the memory back once it has been read.
void release(std::vector<std::uint8_t>& bytes) { std::vector<std::uint8_t>().swap(bytes); }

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
    const std::string_view reply = textOf(galleryLoad.response);

    switch (galleryLoad.kind) {
    case GalleryLoadKind::Link:
        // The body held the connection code and the signed link history.
        if (!galleryLoad.body.empty()) sodium_memzero(galleryLoad.body.data(), galleryLoad.body.size());
        galleryLoad.body.clear();
        if (ok) {
            setToast("PC linked.");
            openGalleryPage(galleryPage.path);
        } else {
            setToast(failure);
        }
        break;

    case GalleryLoadKind::Page:
        if (ok) {
            galleryPage.loaded = gallery_page::parse(reply, galleryPage.page);
            if (!galleryPage.loaded) galleryPage.error = "This Gallery page could not be read.";
        } else {
            galleryPage.loaded = false;
            galleryPage.error = failure;
        }
        break;

    case GalleryLoadKind::PostChannels: {
        gallery_page::Page scratch;
        bool accepted = ok && gallery_page::parse(reply, scratch) && !scratch.buttons.empty();
        for (const auto& button : scratch.buttons) {
            accepted = accepted && button.target.rfind("tamberlino:channel/", 0) == 0;
        }
        if (accepted) galleryPost.channels = std::move(scratch.buttons);
        else galleryPost.channelError = ok ? "The Gallery did not return a channel list." : failure;
        break;
    }

    case GalleryLoadKind::Listing:
        for (auto entry = imageCache.begin(); entry != imageCache.end();) {
            if (entry->first.rfind(kPreviewKeyPrefix, 0) != 0) {
                ++entry;
                continue;
            }
            if (entry->second != nullptr) SDL_DestroyTexture(entry->second);
            entry = imageCache.erase(entry);
        }
        gallery.items.clear();
        gallery.total = 0;
        if (!ok) {
            gallery.status = failure;
            setToast(failure);
            break;
        }
        gallery_reply::readListing(reply, gallery.total, gallery.items);
        comments.loaded = false;
        if (gallery.items.empty()) {
            gallery.selection = 0;
            gallery.status = gallery.total <= 0 ? "No Tamberlinos have been shared yet."
                                                : "There are no Tamberlinos on this page.";
        } else {
            if (gallery.selection >= gallery.items.size()) gallery.selection = gallery.items.size() - 1;
            gallery.status.clear();
        }
        if (!galleryTermsAccepted && screen.effective() == Screen::Gallery) modal = Modal::GalleryTerms;
        break;

    case GalleryLoadKind::Profile: {
        // The user may have left the room (or paged on) while this reply was on its way; it must not
        // land in the listing they returned to.
        const bool roomShown = galleryProfile.listingSaved &&
                               galleryProfile.data.fingerprint == galleryLoad.profileFingerprint &&
                               galleryProfile.page == galleryLoad.profilePage;
        if (!roomShown) break;
        if (!ok) {
            gallery.status = failure;
            setToast(failure);
            break;
        }
        GalleryProfileData& data = galleryProfile.data;
        if (!gallery_reply::readProfile(reply, data)) {
            gallery.status = "Gallery returned an invalid profile.";
            setToast(gallery.status);
            break;
        }
        galleryProfile.loaded = true;
        gallery.items = data.uploads;
        gallery.total = data.uploadCount;
        gallery.status.clear();
        if (gallery.selection >= gallery.items.size()) {
            gallery.selection = gallery.items.empty() ? 0 : gallery.items.size() - 1;
        }
        if (galleryProfile.avatar != nullptr) SDL_DestroyTexture(galleryProfile.avatar);
        galleryProfile.avatar = nullptr;
        std::string error;
        if (SDL_Surface* surface = gallery_image::decode(data.avatar, error); surface != nullptr) {
            galleryProfile.avatar = SDL_CreateTextureFromSurface(renderer, surface);
            SDL_FreeSurface(surface);
        }
        break;
    }
    }
    release(galleryLoad.response);
}

void App::refreshGalleryComments() {
    comments.list.clear();
    comments.lines.clear();
    comments.linesReady = false;
    for (auto& entry : comments.textures) {
        if (entry.second != nullptr) SDL_DestroyTexture(entry.second);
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
        return;
    }
    comments.list = gallery_reply::readComments(textOf(response));
    comments.loaded = true;
}
