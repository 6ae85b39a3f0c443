// The gallery actions: coins, follow and block, removal, comments, watching and saving a gallery
// note, the bio and the account link. Each is one exchange of the background slot started when the
// user acts, and applyGalleryAction applies its reply when it lands, as the action's second half;
// each acts on the note the user is looking at, found again by its gallery id.
#include <sodium.h>

#include "app/app.h"
#include "app/util.h"
#include "base/paths.h"
#include "gallery/encoding.h"
#include "gallery/exchange.h"
#include "gallery/forms.h"
#include "gallery/hosts.h"
#include "gallery/identity_file.h"
#include "gallery/replies.h"
#include "note/ids.h"
#include "note/sibling_file.h"
#include "note/signed_file.h"
#include "platform/desktop.h"

namespace {

constexpr const char* kNoLongerListed = "This Tamberlino is no longer listed";

std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }
std::string textOf(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

bool onGalleryNoteScreens(Screen screen) {
    return screen == Screen::GalleryDetails || screen == Screen::Comments || screen == Screen::PostComment;
}

std::string notePath(const std::string& galleryId) { return "/api/wickmeres/" + galleryId; }

// A downloaded gallery note, verified. Only the form that carries its editor's public signature can
// be checked here: the older forms verify only under the key of the machine that wrote them, or not
// at all. On failure toasts why, a failed download after the given context.
bool takeDownloadedNote(App& app, GalleryReply& reply, const std::string& failure, std::vector<std::uint8_t>& bytes,
                        dulk::Document& document) {
    if (!reply.ok) {
        app.setToast(failure + reply.error);
        return false;
    }
    std::string error;
    dulk::Document scratch;
    if (!dulk::hasPublicFooter(reply.body)) {
        error = "the Tamberlino is not publicly signed";
    } else {
        try {
            if (dulk::deserializeSigned(reply.body, scratch, app.user.identity.fileKey, error)) {
                bytes = std::move(reply.body);
                document = std::move(scratch);
                return true;
            }
        } catch (const std::bad_alloc&) {
            error = "not enough memory";
        }
    }
    app.setToast("Gallery Tamberlino failed verification: " + error);
    return false;
}

void resetCommentDraft(App& app) {
    app.comments.draftText.clear();
    app.comments.drawing.assign(dulk::kLayerSize, 0);
    app.comments.drawingDirty = true;
}

void applyCoin(App& app, const GalleryExchangeContext& context, const GalleryReply& reply) {
    if (!reply.ok) {
        app.setToast(reply.error);
        return;
    }
    // A reply without a count keeps the count shown.
    if (const auto coins = gallery_forms::readCount(textOf(reply.body))) {
        const std::size_t at = gallery_forms::findGalleryEntry(app.gallery.items, context.galleryId);
        if (at < app.gallery.items.size()) app.gallery.items[at].coins = *coins;
        if (app.gallery.shown.galleryId == context.galleryId) app.gallery.shown.coins = *coins;
    }
    app.setToast("Coin added");
}

void applyRelationship(App& app, const GalleryExchangeContext& context, const GalleryReply& reply) {
    if (!reply.ok || reply.status < 200 || reply.status > 299) {
        app.setToast(!reply.error.empty() ? DrawnText(reply.error)
                     : !reply.body.empty() ? asWritten(textOf(reply.body))
                                           : DrawnText("Gallery profile action failed."));
        return;
    }
    // Only while the room still shows the creator the request was for.
    GalleryProfileData& data = app.galleryProfile.data;
    if (data.fingerprint != context.fingerprint) return;
    gallery_forms::Relationship shown{data.followers, data.following, data.blocked};
    if (!gallery_forms::applyRelationship(context.action, shown)) return;
    data.followers = shown.followers;
    data.following = shown.following;
    data.blocked = shown.blocked;
}

void applyRemoval(App& app, const GalleryReply& reply) {
    app.modal = Modal::None;
    if (!reply.ok) {
        app.setToast("Could not remove Tamberlino: " + reply.error);
        return;
    }
    // Removed from a room: the listing put aside comes back first, as leaving the room does.
    app.restoreSavedListing();
    app.galleryProfile.openedUpload = false;
    app.screen = Screen::Gallery;
    GalleryState& gallery = app.gallery;
    const gallery_forms::ListingPaging paging = gallery_forms::pagingAfterRemoval({gallery.page, gallery.total});
    gallery.page = paging.page;
    gallery.total = paging.total;
    gallery.status = "Loading Gallery\xE2\x80\xA6";
    app.refreshGallery();
    app.setToast("Tamberlino removed from Gallery");
}

void applyComment(App& app, const GalleryExchangeContext& context, const GalleryReply& reply) {
    if (reply.ok) {
        resetCommentDraft(app);
        app.refreshGalleryComments();
        app.screen = Screen::Comments;
        app.setToast("Comment posted");
        return;
    }
    // The comment may have been stored all the same (the reply was lost or came too late): the
    // comments are read again before the user is told, so that sending again does not post it twice.
    GalleryExchangeContext check = context;
    check.failure = "Comment failed: " + reply.error;
    app.startGalleryLoad(GalleryLoadKind::CommentCheck, notePath(context.galleryId) + "/comments", {},
                         check);
}

void applyCommentCheck(App& app, const GalleryExchangeContext& context, const GalleryReply& reply) {
    bool arrived = false;
    if (reply.ok && selectedGalleryId(app) == context.galleryId) {
        clearGalleryComments(app);
        app.comments.list = gallery_reply::readComments(std::string_view(
            reinterpret_cast<const char*>(reply.body.data()), reply.body.size()));
        app.comments.loaded = true;
        arrived = gallery_forms::countPostedComment(app.comments.list, context.posted) > context.postedBefore;
    }
    if (!arrived) {
        app.setToast(context.failure);
        return;
    }
    resetCommentDraft(app);
    app.screen = Screen::Comments;
    app.setToast("Comment posted");
}

void applyWatch(App& app, const GalleryExchangeContext& context, GalleryReply& reply) {
    std::vector<std::uint8_t> bytes;
    dulk::Document downloaded;
    if (!takeDownloadedNote(app, reply, "Could not download Tamberlino: ", bytes, downloaded)) return;

    NoteState& note = app.note;
    // A changed library note is saved first, as opening any other note does; a locked one can never
    // be written, so it does not hold up watching.
    if (note.open && note.dirty && !note.fromGallery && !note.document.metadata.locked && !app.saveDocument(true)) {
        return;
    }
    app.stopPlayback(true);
    app.replaceDocument(std::move(downloaded));
    note.open = true;
    note.path.clear();
    note.fromGallery = true;
    note.galleryId = context.entry.galleryId;
    note.dirty = false;
    app.editor.frame = 0;
    app.canvasView.zoom = 1.0f;
    app.canvasView.panX = 0;
    app.canvasView.panY = 0;
    app.noteReplaced();
    app.gallery.shown = context.entry;
    app.screen = Screen::Player;
}

void applySave(App& app, GalleryReply& reply) {
    std::vector<std::uint8_t> bytes;
    dulk::Document verified;
    if (!takeDownloadedNote(app, reply, "Could not save Tamberlino: ", bytes, verified)) return;

    const std::string folder = base::join(app.library.root, app.library.folder);
    ensureDir(folder);
    const std::string id = app.newId("gallery-save");
    if (id.empty()) {
        app.setToast("Could not create a secure local filename");
        return;
    }
    // The verified bytes as received, through a temporary sibling: a failed write leaves no file.
    dulk::SiblingFile file;
    if (!file.create(base::join(folder, id + ".dulk"))) {
        app.setToast("Could not save Tamberlino to the SD card");
        return;
    }
    if (!file.write(bytes.data(), bytes.size()) || !file.commit()) {
        file.discard();
        app.setToast("Could not save Tamberlino to the SD card");
        return;
    }
    app.scanLibrary();
    app.setToast(verified.metadata.locked ? "Locked Tamberlino saved locally (read-only)" : "Tamberlino saved locally");
}

void applyBio(App& app, const GalleryExchangeContext& context, const GalleryReply& reply) {
    if (!reply.ok || reply.status < 200 || reply.status > 299) {
        // The room shows what the gallery holds.
        app.galleryProfile.data.bio = context.previousBio;
        app.setToast(!reply.error.empty() ? reply.error : "Could not save Gallery profile.");
        return;
    }
    app.setToast("Gallery profile saved");
}

void applyPost(App& app, const GalleryExchangeContext& context, const GalleryReply& reply) {
    if (!reply.ok) {
        app.setToast("Send failed: " + reply.error);
        return;
    }
    app.setToast(asWritten("Posted to " + context.channelLabel));
    app.enterGallery();
}

}  // namespace

void applyGalleryAction(App& app, GalleryLoadKind kind, const GalleryExchangeContext& context, GalleryReply& reply) {
    switch (kind) {
    case GalleryLoadKind::Coin: applyCoin(app, context, reply); break;
    case GalleryLoadKind::Relationship: applyRelationship(app, context, reply); break;
    case GalleryLoadKind::Removal: applyRemoval(app, reply); break;
    case GalleryLoadKind::Comment: applyComment(app, context, reply); break;
    case GalleryLoadKind::CommentCheck: applyCommentCheck(app, context, reply); break;
    case GalleryLoadKind::Watch: applyWatch(app, context, reply); break;
    case GalleryLoadKind::Save: applySave(app, reply); break;
    case GalleryLoadKind::Bio: applyBio(app, context, reply); break;
    case GalleryLoadKind::Post: applyPost(app, context, reply); break;
    default: break;
    }
}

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
    if (galleryLoad.busy || !selectGalleryNote(galleryId)) return;
    refreshGalleryComments();
    comments.scroll = 0;
    screen = Screen::Comments;
}

void App::addGalleryCoin() {
    if (galleryLoad.busy) return;
    // On the listing the selected entry is the one looked at; past the end there is none.
    if (onGalleryNoteScreens(screen.effective())) {
        if (!selectGalleryNote(gallery.shown.galleryId)) return;
    } else if (gallery.selection >= gallery.items.size()) {
        return;
    }
    GalleryExchangeContext context;
    context.galleryId = gallery.items[gallery.selection].galleryId;
    startGalleryLoad(GalleryLoadKind::Coin, notePath(context.galleryId) + "/coins", {}, context);
}

void App::updateGalleryRelationship(const std::string& action) {
    const GalleryProfileData& data = galleryProfile.data;
    if (galleryProfile.isOwn || data.fingerprint.empty() || galleryLoad.busy) return;
    GalleryExchangeContext context;
    context.fingerprint = data.fingerprint;
    context.action = action;
    startGalleryLoad(GalleryLoadKind::Relationship, "/api/profiles/relationship",
                     bytesOf(gallery_forms::relationshipBody(action, data.fingerprint)), context);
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
    if (galleryLoad.busy) return;
    GalleryExchangeContext context;
    context.galleryId = gallery.removalId;
    if (!selectGalleryNote(context.galleryId)) {
        modal = Modal::None;
        return;
    }
    // The dialog stays up until the reply has landed.
    startGalleryLoad(GalleryLoadKind::Removal, notePath(context.galleryId), {}, context);
}

void App::postGalleryComment() {
    if (galleryLoad.busy) return;
    const bool ink = gallery_forms::hasInk(comments.drawing);
    if (comments.draftText.empty() && !ink) {
        setToast("Write or draw a comment first");
        return;
    }
    if (!selectGalleryNote(gallery.shown.galleryId)) return;
    GalleryExchangeContext context;
    context.galleryId = gallery.shown.galleryId;
    context.posted = {user.nickname, comments.draftText, std::string(), ink ? comments.drawing : std::vector<std::uint8_t>()};
    context.postedBefore = comments.loaded ? gallery_forms::countPostedComment(comments.list, context.posted) : 0;
    const std::string body = gallery_forms::commentBody(user.nickname, comments.draftText, comments.drawing);
    startGalleryLoad(GalleryLoadKind::Comment, notePath(context.galleryId) + "/comments", bytesOf(body),
                     context);
}

void App::openGalleryItem(std::uint64_t index) {
    // A running photo conversion or webcam capture writes into the open note until it ends.
    if (photo.converting || camera.thread != nullptr || galleryLoad.busy) return;
    if (index >= gallery.items.size()) return;
    gallery.selection = index;
    GalleryExchangeContext context;
    context.entry = gallery.items[index];
    const std::string path = notePath(context.entry.galleryId) + "/file";
    startGalleryLoad(GalleryLoadKind::Watch, path, {}, context);
}

void App::saveGalleryBio(const std::string& bio) {
    // Before the own room has loaded its name is not known, and the nickname would replace it.
    if (!galleryProfile.isOwn || !galleryProfile.loaded || galleryLoad.busy) return;
    GalleryProfileData& data = galleryProfile.data;
    GalleryExchangeContext context;
    context.previousBio = data.bio;
    data.bio = bio;
    const std::string name = !data.username.empty() ? data.username : user.nickname;
    startGalleryLoad(GalleryLoadKind::Bio, "/api/profiles/update",
                     bytesOf(gallery_forms::profileUpdateBody(name, bio, user.avatarBytes)), context);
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
    if (photo.converting || camera.thread != nullptr || galleryLoad.busy) return;
    if (!selectGalleryNote(gallery.shown.galleryId)) return;
    GalleryExchangeContext context;
    context.entry = gallery.items[gallery.selection];
    if (!context.entry.noteId.empty()) {
        for (const Item& local : library.items) {
            if (local.noteId == context.entry.noteId) {
                setToast("This Tamberlino is already saved locally");
                return;
            }
        }
    }
    const std::string path = notePath(context.entry.galleryId) + "/file";
    startGalleryLoad(GalleryLoadKind::Save, path, {}, context);
}
