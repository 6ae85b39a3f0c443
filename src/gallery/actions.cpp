// The gallery actions: coins, follow and block, removal, comments, watching a gallery note, the
// bio and the account link. Each is one request made when the user acts (the link goes through the
// background load); each acts on the note the user is looking at, found again by its gallery id.
#include <sodium.h>

#include "app/app.h"
#include "app/util.h"
#include "base/paths.h"
#include "gallery/encoding.h"
#include "gallery/forms.h"
#include "gallery/hosts.h"
#include "gallery/identity_file.h"
#include "note/ids.h"
#include "note/sibling_file.h"
#include "note/signed_file.h"
#include "platform/desktop.h"

namespace {

constexpr const char* kFormType = "application/x-www-form-urlencoded";
constexpr const char* kNoLongerListed = "This Tamberlino is no longer listed";

std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }
std::string textOf(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

bool onGalleryNoteScreens(Screen screen) {
    return screen == Screen::GalleryDetails || screen == Screen::Comments || screen == Screen::PostComment;
}

}  // namespace

void App::trackGalleryDetails() {
    const Screen shownNow = screen.effective();
    const Screen before = gallery.lastScreen;
    gallery.lastScreen = shownNow;
    if (shownNow != Screen::GalleryDetails || (before != Screen::Gallery && before != Screen::GalleryProfile)) return;
    gallery.shown = gallery.selection < gallery.items.size() ? gallery.items[gallery.selection] : Item{};
}

bool App::selectGalleryNote(const std::string& galleryId) {
    const std::size_t at = gallery_forms::findGalleryEntry(gallery.items, galleryId);
    if (galleryId.empty() || at == gallery.items.size()) {
        setToast(kNoLongerListed);
        return false;
    }
    gallery.selection = at;
    gallery.shown = gallery.items[at];
    return true;
}

void App::openGalleryComments(const std::string& galleryId) {
    if (!selectGalleryNote(galleryId)) return;
    refreshGalleryComments();
    comments.scroll = 0;
    screen = Screen::Comments;
}

void App::addGalleryCoin() {
    // On the listing the selected entry is the one looked at; past the end there is none.
    if (onGalleryNoteScreens(screen.effective())) {
        if (!selectGalleryNote(gallery.shown.galleryId)) return;
    } else if (gallery.selection >= gallery.items.size()) {
        return;
    }
    const std::string id = gallery.items[gallery.selection].galleryId;
    std::vector<std::uint8_t> reply;
    int status = 0;
    std::string error;
    if (!galleryRequest("POST", "/api/wickmeres/" + id + "/coins", {}, kFormType, reply, status, error)) {
        setToast(error);
        return;
    }
    // A reply without a count keeps the count shown.
    if (const auto coins = gallery_forms::readCount(textOf(reply))) {
        const std::size_t at = gallery_forms::findGalleryEntry(gallery.items, id);
        if (at < gallery.items.size()) gallery.items[at].coins = *coins;
        if (gallery.shown.galleryId == id) gallery.shown.coins = *coins;
    }
    setToast("Coin added");
}

void App::updateGalleryRelationship(const std::string& action) {
    GalleryProfileData& data = galleryProfile.data;
    if (galleryProfile.isOwn || data.fingerprint.empty()) return;
    const std::string fingerprint = data.fingerprint;
    std::vector<std::uint8_t> reply;
    int status = 0;
    std::string error;
    const bool sent = galleryRequest("POST", "/api/profiles/relationship",
                                     bytesOf(gallery_forms::relationshipBody(action, fingerprint)), kFormType, reply,
                                     status, error);
    if (!sent || status < 200 || status > 299) {
        setToast(!error.empty() ? DrawnText(error) : !reply.empty() ? asWritten(textOf(reply)) : DrawnText("Gallery profile action failed."));
        return;
    }
    // The room may have changed while the request ran only if the shown creator is still this one.
    if (data.fingerprint != fingerprint) return;
    gallery_forms::Relationship shown{data.followers, data.following, data.blocked};
    if (!gallery_forms::applyRelationship(action, shown)) return;
    data.followers = shown.followers;
    data.following = shown.following;
    data.blocked = shown.blocked;
}

void App::openRemoveFromGallery() {
    if (gallery.items.empty()) return;
    if (gallery.shown.creatorFingerprint != dulk::identityFingerprint(user.identity.publicIdentity)) return;
    if (!selectGalleryNote(gallery.shown.galleryId)) return;
    gallery.removalId = gallery.shown.galleryId;
    modalSelection = 0;
    modal = Modal::RemoveFromGallery;
}

void App::deleteGalleryItem() {
    const std::string id = gallery.removalId;
    if (!selectGalleryNote(id)) {
        modal = Modal::None;
        return;
    }
    std::vector<std::uint8_t> reply;
    int status = 0;
    std::string error;
    if (!galleryRequest("DELETE", "/api/wickmeres/" + id, {}, "application/octet-stream", reply, status, error)) {
        setToast("Could not remove Tamberlino: " + error);
        modal = Modal::None;
        return;
    }
    modal = Modal::None;
    // Removed from a room: the listing put aside comes back first, as leaving the room does.
    restoreSavedListing();
    galleryProfile.openedUpload = false;
    screen = Screen::Gallery;
    if (!galleryLoad.busy) {
        const gallery_forms::ListingPaging paging = gallery_forms::pagingAfterRemoval({gallery.page, gallery.total});
        gallery.page = paging.page;
        gallery.total = paging.total;
        gallery.status = "Loading Gallery\xE2\x80\xA6";
        refreshGallery();
    }
    setToast("Tamberlino removed from Gallery");
}

void App::postGalleryComment() {
    const bool ink = gallery_forms::hasInk(comments.drawing);
    if (comments.draftText.empty() && !ink) {
        setToast("Write or draw a comment first");
        return;
    }
    if (!selectGalleryNote(gallery.shown.galleryId)) return;
    const std::string id = gallery.shown.galleryId;
    std::vector<std::uint8_t> reply;
    int status = 0;
    std::string error;
    const std::string body = gallery_forms::commentBody(user.nickname, comments.draftText, comments.drawing);
    if (!galleryRequest("POST", "/api/wickmeres/" + id + "/comments", bytesOf(body), kFormType, reply, status,
                        error)) {
        setToast("Comment failed: " + error);
        return;
    }
    comments.draftText.clear();
    comments.drawing.assign(dulk::kLayerSize, 0);
    comments.drawingDirty = true;
    refreshGalleryComments();
    screen = Screen::Comments;
    setToast("Comment posted");
}

bool App::downloadGalleryNote(const std::string& galleryId, const std::string& failure,
                              std::vector<std::uint8_t>& bytes, dulk::Document& document) {
    std::vector<std::uint8_t> reply;
    int status = 0;
    std::string error;
    if (!galleryRequest("GET", "/api/wickmeres/" + galleryId + "/file", {}, "application/octet-stream", reply, status,
                        error)) {
        setToast(failure + error);
        return false;
    }
    // Only the form that carries its editor's public signature can be checked here: the older forms
    // verify only under the key of the machine that wrote them, or not at all.
    dulk::Document scratch;
    if (!dulk::hasPublicFooter(reply)) {
        error = "the Tamberlino is not publicly signed";
    } else {
        try {
            if (dulk::deserializeSigned(reply, scratch, user.identity.fileKey, error)) {
                bytes = std::move(reply);
                document = std::move(scratch);
                return true;
            }
        } catch (const std::bad_alloc&) {
            error = "not enough memory";
        }
    }
    setToast("Gallery Tamberlino failed verification: " + error);
    return false;
}

void App::openGalleryItem(std::uint64_t index) {
    // A running photo conversion or webcam capture writes into the open note until it ends.
    if (photo.converting || camera.thread != nullptr) return;
    if (index >= gallery.items.size()) return;
    gallery.selection = index;
    const Item entry = gallery.items[index];
    std::vector<std::uint8_t> bytes;
    dulk::Document downloaded;
    if (!downloadGalleryNote(entry.galleryId, "Could not download Tamberlino: ", bytes, downloaded)) return;

    // A changed library note is saved first, as opening any other note does; a locked one can never
    // be written, so it does not hold up watching.
    if (note.open && note.dirty && !note.fromGallery && !note.document.metadata.locked && !saveDocument(true)) return;
    stopPlayback(true);
    note.document = std::move(downloaded);
    note.open = true;
    note.path.clear();
    note.fromGallery = true;
    note.galleryId = entry.galleryId;
    note.dirty = false;
    editor.frame = 0;
    canvasView.zoom = 1.0f;
    canvasView.panX = 0;
    canvasView.panY = 0;
    noteReplaced();
    gallery.shown = entry;
    screen = Screen::Player;
}

void App::saveGalleryBio(const std::string& bio) {
    // Before the own room has loaded its name is not known, and the nickname would replace it.
    if (!galleryProfile.isOwn || !galleryProfile.loaded) return;
    GalleryProfileData& data = galleryProfile.data;
    const std::string before = data.bio;
    data.bio = bio;
    const std::string name = !data.username.empty() ? data.username : user.nickname;
    std::vector<std::uint8_t> reply;
    int status = 0;
    std::string error;
    const bool sent = galleryRequest("POST", "/api/profiles/update",
                                     bytesOf(gallery_forms::profileUpdateBody(name, bio, user.avatarBytes)), kFormType,
                                     reply, status, error);
    if (!sent || status < 200 || status > 299) {
        // The room shows what the gallery holds.
        data.bio = before;
        setToast(!error.empty() ? error : "Could not save Gallery profile.");
        return;
    }
    setToast("Gallery profile saved");
}

void App::openGalleryConnectionsPage() {
    if (!desktop::openLocation("https://" + galleryHost() + "/settings#connections")) {
        setToast("Could not open the Gallery settings page.");
    }
}

void App::linkGalleryAccount(const std::string& entered) {
    std::string code;
    switch (gallery_forms::readConnectionCode(entered, code)) {
    case gallery_forms::CodeEntry::Empty: return;
    case gallery_forms::CodeEntry::Invalid: setToast("Enter the ten-character code from Gallery settings."); return;
    case gallery_forms::CodeEntry::Valid: break;
    }
    if (galleryLoad.busy) {
        setToast("The Gallery is busy. Try again.");
        return;
    }
    std::vector<std::string> entries;
    base::SecretBytes material;
    if (getDeviceMaterial(dataDir, material)) {
        entries = gallery_forms::linkHistory(dataDir, material, code, user.identity.publicIdentity);
    }
    sodium_memzero(material.data(), material.size());
    startGalleryLoad(GalleryLoadKind::Link, "/api/profiles/link",
                     bytesOf(gallery_forms::linkBody(code, entries, user.avatarBytes)));
}

void App::saveGalleryItem() {
    if (photo.converting || camera.thread != nullptr) return;
    beginLoading();
    struct EndLoading {
        App& app;
        ~EndLoading() { app.endLoading(); }
    } endLoadingAfter{*this};

    if (!selectGalleryNote(gallery.shown.galleryId)) return;
    const Item entry = gallery.items[gallery.selection];
    if (!entry.noteId.empty()) {
        for (const Item& local : library.items) {
            if (local.noteId == entry.noteId) {
                setToast("This Tamberlino is already saved locally");
                return;
            }
        }
    }
    std::vector<std::uint8_t> bytes;
    dulk::Document verified;
    if (!downloadGalleryNote(entry.galleryId, "Could not save Tamberlino: ", bytes, verified)) return;

    const std::string folder = base::join(library.root, library.folder);
    ensureDir(folder);
    const std::string id = newId("gallery-save");
    if (id.empty()) {
        setToast("Could not create a secure local filename");
        return;
    }
    // The verified bytes as received, through a temporary sibling: a failed write leaves no file.
    dulk::SiblingFile file;
    if (!file.create(base::join(folder, id + ".dulk"))) {
        setToast("Could not save Tamberlino to the SD card");
        return;
    }
    if (!file.write(bytes.data(), bytes.size()) || !file.commit()) {
        file.discard();
        setToast("Could not save Tamberlino to the SD card");
        return;
    }
    scanLibrary();
    setToast(verified.metadata.locked ? "Locked Tamberlino saved locally (read-only)" : "Tamberlino saved locally");
}
