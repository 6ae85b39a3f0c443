// Making a library note the open note (for drawing or watching), creating a new note and bringing a
// note file from anywhere into the library.
#include <ctime>
#include <filesystem>
#include <new>

#include "app/app.h"
#include "base/paths.h"
#include "base/read_file.h"
#include "library/entries.h"
#include "library/glue.h"
#include "library/import.h"
#include "note/atomic_commit.h"
#include "note/ids.h"
#include "note/signed_file.h"
#include "platform/desktop.h"

namespace {

constexpr const char* kLockedMessage = "This Tamberlino is locked and cannot be edited";

// The drawing tools every note opened for drawing starts with.
void resetDrawingTools(App& app) {
    app.tools.tool = Tool::Pen;
    app.tools.penSize = 4;
    app.tools.brushPattern = 0;
    app.tools.squareTip = false;
    app.canvasView.sizePanel = false;
    app.canvasView.colorPanel = false;
    app.canvasView.toolPanel = false;
    app.editor.layer = 0;
}

}  // namespace

void App::openItem(std::uint64_t index, bool edit) {
    // A running photo conversion writes into the open note until it ends.
    if (photo.converting) return;
    library::BusyPeriod busy(*this);
    if (index >= library.items.size()) return;
    // The save rescans and reorders the list, so the entry is taken before it.
    const Item entry = library.items[index];
    if (note.open && note.dirty) {
        // Changes that could be written are never dropped: a failed save stops the opening. A
        // locked note can never be written, so it does not hold up the next one.
        if (!saveDocument(false) && !note.document.metadata.locked) return;
        const std::size_t again = library::findEntry(library.items, entry.path);
        if (again < library.items.size()) library::selectEntry(library, again);
    }

    if (edit) {
        if (entry.locked) {
            setToast(kLockedMessage);
            return;
        }
        stopPlayback(true);
        resetDrawingTools(*this);
        editor.ink = 2;
    } else {
        stopPlayback(true);
    }

    // A long note takes a while to read and unpack: the window shows the busy indicator meanwhile.
    std::string error;
    bool loaded = false;
    dulk::Document opened;
    const dulk::FileKey fileKey = user.identity.fileKey;
    runShowingBusy([&] {
        try {
            loaded = dulk::loadSignedFile(entry.path, opened, fileKey, error);
        } catch (const std::bad_alloc&) {
            error = "not enough memory";
        }
    });
    if (!loaded) {
        setToast("Could not open Tamberlino: " + error);
        return;
    }
    replaceDocument(std::move(opened));
    note.path = entry.path;
    if (edit && note.document.metadata.locked) {
        note.open = false;
        note.dirty = false;  // whatever was changed belonged to the note just replaced
        note.path.clear();
        noteReplaced();
        setToast(kLockedMessage);
        return;
    }
    note.dirty = false;
    note.open = true;
    note.fromGallery = false;
    editor.frame = 0;
    if (edit) editor.ink = library::darkestInk(note.document.palette);
    noteReplaced();
    screen = edit ? Screen::Canvas : Screen::Player;
}

void App::newDocument() {
    if (photo.converting) return;
    if (note.open && note.dirty && !saveDocument(false)) return;
    const std::string id = newId("note");
    if (id.empty()) {
        setToast("Secure random ID generation failed");
        return;
    }
    stopPlayback(true);
    replaceDocument({});
    note.document.frames.emplace_back();
    dulk::Metadata& m = note.document.metadata;
    m.title = library::defaultTamberlinoTitle(user.nickname, branding.noteWord);
    m.authorName = m.originalAuthorName = m.editorName = user.nickname;
    m.authorId = m.originalAuthorId = m.editorId = user.wkid;
    m.authorIdentity = m.originalAuthorIdentity = m.editorIdentity = user.identity.publicIdentity;
    m.noteId = m.rootId = id;
    m.createdAt = m.modifiedAt = static_cast<std::uint64_t>(std::time(nullptr));
    m.fps = static_cast<std::uint8_t>(preferences.defaultFps);
    m.speed = static_cast<std::uint8_t>(preferences.defaultSpeed);

    note.path.clear();
    note.open = true;
    note.dirty = true;
    note.changedTicks = now();
    note.fromGallery = false;
    editor.frame = 0;
    resetDrawingTools(*this);
    editor.ink = library::darkestInk(note.document.palette);
    canvasView.zoom = 1.0f;
    canvasView.panX = 0;
    canvasView.panY = 0;
    noteReplaced();

    saveDocument(false);
    const std::size_t index = library::findEntry(library.items, note.path);
    if (!note.path.empty() && index < library.items.size()) library::selectEntry(library, index);
    screen = Screen::Canvas;
    setToast("New Tamberlino \xE2\x80\x94 draw now; use New to add frames");
    playEvent("note_new", "page_new");
}

void App::openDesktopNote(const std::string& path) {
    if (photo.converting || galleryLoad.busy || camera.thread != nullptr) return;
    std::string file = path;
    if (file.empty()) {
        file = desktop::chooseFile(window, desktop::FileType::Note, "");
        if (file.empty()) return;
    }
    if (note.open && note.dirty && !saveDocument(false)) return;

    // The bytes are read once: those verified here are the ones the library keeps.
    std::vector<std::uint8_t> bytes;
    if (!base::readFileUpTo(file, library::kMaxImportBytes, bytes)) {
        setToast("Could not open that Tamberlino file.");
        return;
    }
    std::string error;
    bool verified = false;
    try {
        dulk::Document scratch;
        verified = dulk::deserializeSigned(bytes, scratch, user.identity.fileKey, error);
    } catch (const std::bad_alloc&) {
        error = "not enough memory";
    }
    if (!verified) {
        setToast("Could not open Tamberlino: " + error);
        return;
    }

    std::string target;
    const std::size_t same = library::findSameFile(library.items, file);
    if (same < library.items.size()) {
        target = library.items[same].path;
    } else {
        const std::string id = newId("import");
        if (id.empty()) {
            setToast("Could not create a library filename.");
            return;
        }
        target = base::join(base::join(library.root, library.folder), id + ".dulk");
        std::error_code exists;
        if (std::filesystem::exists(target, exists) || exists || !dulk::commitBytes(target, bytes, error)) {
            setToast("Could not copy the Tamberlino to your library.");
            return;
        }
        scanLibrary();
    }

    const std::size_t index = library::findEntry(library.items, target);
    if (index == library.items.size()) {
        setToast("Could not find the imported Tamberlino.");
        return;
    }
    modal = Modal::None;
    library::selectEntry(library, index);
    const Item& entry = library.items[index];
    const std::string own = dulk::identityFingerprint(user.identity.publicIdentity);
    openItem(index, !own.empty() && entry.creatorFingerprint == own && !entry.locked);
}
