// Posting a library note to a gallery channel: a stamped copy is written as a public-signed file to
// a temporary file of the data folder, read back, removed, and sent in one exchange of the background
// slot (its reply is applied in actions.cpp).
#include <ctime>
#include <new>

#include "app/app.h"
#include "base/paths.h"
#include "gallery/forms.h"
#include "note/signed_file.h"


void App::startGalleryPost() {
    if (library.selection >= library.items.size() || galleryLoad.busy) return;
    galleryPost.itemIndex = library.selection;
    galleryPost.itemPath = library.items[library.selection].path;
    loadGalleryPostChannels();
}

void App::performGalleryUpload(std::uint64_t index, bool locked, const gallery_page::Button& channel) {
    // A running photo conversion or webcam capture may still write into the open note.
    if (photo.converting || camera.thread != nullptr || galleryLoad.busy) return;
    // The entry chosen when the channel dialog opened, wherever a rescan has moved it since; a list
    // that shrank below the index may still hold it.
    std::size_t at = index;
    if (at >= library.items.size() || library.items[at].path != galleryPost.itemPath) {
        at = library.items.size();
        for (std::size_t i = 0; i < library.items.size(); ++i) {
            if (library.items[i].path == galleryPost.itemPath) at = i;
        }
    }
    if (at == library.items.size() || library.items[at].path.empty()) {
        setToast("This Tamberlino cannot be sent to the Gallery");
        return;
    }
    const Item entry = library.items[at];

    dulk::Document copy;
    if (note.open && !note.fromGallery && note.path == entry.path) {
        if (note.dirty && !saveDocument(true)) return;
        copy = note.document;
    } else {
        std::string error;
        bool loaded = false;
        try {
            loaded = dulk::loadSignedFile(entry.path, copy, user.identity.fileKey, error);
        } catch (const std::bad_alloc&) {
            error = "not enough memory";
        }
        if (!loaded) {
            setToast("Could not open Tamberlino: " + error);
            return;
        }
    }
    gallery_forms::stampPostedCopy(copy.metadata, user.nickname, user.wkid, user.identity.publicIdentity, locked,
                                   static_cast<std::uint64_t>(std::time(nullptr)));

    const std::string id = newId("gallery-upload");
    if (id.empty()) {
        setToast("Could not create a secure upload ID");
        return;
    }
    const std::string temporary = base::join(dataDir, std::string(gallery_forms::kUploadPrefix) + id + ".dulk");
    std::string error;
    if (!dulk::savePublicSignedFile(temporary, copy, user.identity, error)) {
        setToast("Could not sign Tamberlino for Gallery: " + error);
        return;
    }
    copy = dulk::Document();  // the bytes read back are what is sent
    std::vector<std::uint8_t> bytes;
    if (!gallery_forms::takeUploadFile(temporary, bytes, error)) {
        setToast(error);
        return;
    }

    GalleryExchangeContext context;
    context.channelLabel = channel.label;
    startGalleryLoad(GalleryLoadKind::Post, gallery_forms::uploadPath(channel), std::move(bytes), context);
}

void App::loadGalleryPostChannels() {
    if (galleryLoad.busy) return;
    galleryPost.channels.clear();
    galleryPost.channelError.clear();
    galleryPost.channel = 0;
    modal = Modal::ChooseChannel;
    startGalleryLoad(GalleryLoadKind::PostChannels, "/gallery/channels", {});
}
