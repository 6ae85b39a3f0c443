// The one background gallery exchange: the main thread fills the slot and starts the worker, the
// worker makes exactly one request (with its challenge when it is signed), and the completion step of
// App::update hands the reply to finishGalleryLoad, which applies it by kind: the loads' replies here,
// the actions' in actions.cpp.
#include <SDL.h>

#include <sodium.h>

#include <climits>
#include <string_view>

#include "app/app.h"
#include "app/util.h"
#include "gallery/exchange.h"
#include "gallery/forms.h"
#include "gallery/gallery_image.h"
#include "gallery/grid.h"
#include "gallery/replies.h"

namespace {

constexpr char kPreviewKeyPrefix[] = "gallery-preview:";
constexpr char kFormType[] = "application/x-www-form-urlencoded";
constexpr char kTextType[] = "text/plain";
constexpr char kOctetType[] = "application/octet-stream";

struct ExchangeForm {
    const char* method;
    const char* contentType;
};

// The method and content type each kind is sent with.
ExchangeForm formOf(GalleryLoadKind kind) {
    switch (kind) {
    case GalleryLoadKind::Link:
    case GalleryLoadKind::Coin:
    case GalleryLoadKind::Relationship:
    case GalleryLoadKind::Comment:
    case GalleryLoadKind::Bio: return {"POST", kFormType};
    case GalleryLoadKind::Post: return {"POST", kOctetType};
    case GalleryLoadKind::Removal: return {"DELETE", kOctetType};
    case GalleryLoadKind::Watch:
    case GalleryLoadKind::Save: return {"GET", kOctetType};
    case GalleryLoadKind::Listing:
    case GalleryLoadKind::Profile:
    case GalleryLoadKind::Page:
    case GalleryLoadKind::PostChannels:
    case GalleryLoadKind::Comments:
    case GalleryLoadKind::CommentCheck: break;
    }
    return {"GET", kTextType};
}

std::string_view textOf(const std::vector<std::uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// A reply may be tens of MiB: give the memory back once it has been read.
void release(std::vector<std::uint8_t>& bytes) { std::vector<std::uint8_t>().swap(bytes); }

// Each load's reply applied; `failure` is set exactly when the request failed.
void applyLink(App& app, bool ok, const std::string& failure) {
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

void applyComments(App& app, const GalleryReply& reply, const std::string& galleryId) {
    // The user may have gone on to another note while these were on their way.
    if (selectedGalleryId(app) != galleryId) return;
    if (!reply.ok) {
        const std::string error = reply.error.empty() ? "Could not complete the Gallery request." : reply.error;
        app.setToast(error);
        app.comments.loaded = false;
        app.comments.error = error;
        return;
    }
    app.comments.list = gallery_reply::readComments(textOf(reply.body));
    app.comments.loaded = true;
}

}  // namespace

bool galleryKindIsAction(GalleryLoadKind kind) { return kind >= GalleryLoadKind::Coin; }

std::string selectedGalleryId(const App& app) {
    const std::vector<Item>& items = app.gallery.items;
    return items.empty() ? std::string() : items[app.gallery.selection % items.size()].galleryId;
}

void clearGalleryComments(App& app) {
    CommentsState& comments = app.comments;
    comments.list.clear();
    comments.lines.clear();
    comments.linesReady = false;
    for (auto& entry : comments.textures) {
        if (entry.second != nullptr) destroyTexture(entry.second);
    }
    comments.textures.clear();
}

bool App::startGalleryLoad(GalleryLoadKind kind, const std::string& path, std::vector<std::uint8_t> body,
                           const GalleryExchangeContext& context) {
    // A second exchange would overwrite the slot under a running worker.
    if (galleryLoad.busy || galleryLoad.thread != nullptr) return false;
    galleryLoad.kind = kind;
    galleryLoad.path = path;
    galleryLoad.body = std::move(body);
    galleryLoad.context = context;
    galleryLoad.limitMs = gallery_forms::exchangeLimitMs(galleryLoad.deadlineMs, galleryLoad.body.size());
    galleryLoad.response.clear();
    galleryLoad.error.clear();
    galleryLoad.status = 0;
    if (kind == GalleryLoadKind::Profile) {
        galleryLoad.profileFingerprint = galleryProfile.data.fingerprint;
        galleryLoad.profilePage = galleryProfile.page;
    }
    galleryLoad.done.store(false, std::memory_order_relaxed);
    galleryLoad.busy = true;
    galleryLoad.holdsInput = galleryKindIsAction(kind);
    beginLoading();
    galleryLoad.thread = SDL_CreateThread(&App::galleryLoadThread, "tamberlino-gallery", this);
    if (galleryLoad.thread == nullptr) {
        galleryLoad.busy = false;
        galleryLoad.holdsInput = false;
        endLoading();
        galleryLoad.error = "Could not start the Gallery connection.";
        finishGalleryLoad(false);
    }
    return true;
}

int App::galleryLoadThread(void* data) {
    App& app = *static_cast<App*>(data);
    GalleryLoadState& load = app.galleryLoad;
    const ExchangeForm form = formOf(load.kind);
    int status = 0;
    load.ok = app.galleryRequest(form.method, load.path, load.body, form.contentType, load.limitMs, load.response,
                                 status, load.error);
    load.status = status;
    load.done.store(true, std::memory_order_release);
    return 0;
}

void App::finishGalleryLoad(bool ok) {
    // Taken out of the slot first: applying a reply may start the next exchange in it.
    const GalleryLoadKind kind = galleryLoad.kind;
    GalleryReply reply;
    reply.ok = ok;
    reply.status = galleryLoad.status;
    reply.error.swap(galleryLoad.error);
    reply.body.swap(galleryLoad.response);
    GalleryExchangeContext context;
    std::swap(context, galleryLoad.context);
    // A link's body held the connection code and the signed history.
    if (kind == GalleryLoadKind::Link) sodium_memzero(galleryLoad.body.data(), galleryLoad.body.size());
    release(galleryLoad.body);

    if (galleryKindIsAction(kind)) {
        applyGalleryAction(*this, kind, context, reply);
        return;
    }
    std::string failure = ok ? std::string() : reply.error;
    // A failure must never read as success, whatever text the request left.
    if (!ok && failure.empty()) failure = "Could not complete the Gallery request.";
    const std::string_view text = textOf(reply.body);
    switch (kind) {
    case GalleryLoadKind::Link: applyLink(*this, ok, failure); break;
    case GalleryLoadKind::Page: applyPage(*this, ok, text, failure); break;
    case GalleryLoadKind::PostChannels: applyPostChannels(*this, ok, text, failure); break;
    case GalleryLoadKind::Listing: applyListing(*this, ok, text, failure); break;
    case GalleryLoadKind::Profile: applyProfile(*this, ok, text, failure); break;
    case GalleryLoadKind::Comments: applyComments(*this, reply, context.galleryId); break;
    default: break;
    }
}

void App::refreshGalleryComments() {
    // The running exchange's reply is still to be applied; what is shown stays until then.
    if (galleryLoad.busy) return;
    comments.error.clear();
    clearGalleryComments(*this);
    if (gallery.items.empty()) {
        comments.loaded = true;
        return;
    }
    const Item& item = gallery.items[gallery.selection % gallery.items.size()];
    if (!gallery_reply::validGalleryId(item.galleryId)) {
        comments.loaded = false;
        comments.error = "This Tamberlino has no valid Gallery id.";
        setToast(comments.error);
        return;
    }
    comments.loaded = false;
    GalleryExchangeContext context;
    context.galleryId = item.galleryId;
    startGalleryLoad(GalleryLoadKind::Comments, "/api/wickmeres/" + item.galleryId + "/comments", {},
                     context);
}
