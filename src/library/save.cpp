// Writing the open note into the library, and the autosave that does it 1.5 s after the last change.
#include <sys/stat.h>

#include <ctime>

#include "app/app.h"
#include "base/paths.h"
#include "library/autosave.h"
#include "library/entries.h"
#include "library/glue.h"
#include "note/signed_file.h"

namespace {

bool fileExists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

}  // namespace

bool App::saveDocument(bool force) {
    library::BusyPeriod busy(*this);
    if (!note.open) return false;
    dulk::Metadata& m = note.document.metadata;
    if (m.locked && note.dirty) {
        setToast("This Tamberlino is locked and cannot be edited");
        return false;
    }
    if (!note.dirty && !force) return true;

    const std::string defaultTitle = library::defaultTamberlinoTitle(user.nickname, branding.noteWord);
    if (note.path.empty()) {
        if (m.title.empty()) m.title = defaultTitle;
        const std::string folder = base::join(library.root, library.folder);
        // The note's own name may already be taken, for instance by the library copy of a gallery
        // download of this very note; the first save never overwrites another file. A fresh name
        // becomes the note's WKID too, so that no two library files carry the same note WKID.
        const std::string id = library::firstSaveId(
            m.noteId, [&](const std::string& candidate) { return fileExists(base::join(folder, candidate)); },
            [this]() { return newId("note"); });
        if (id.empty()) {
            setToast("Save failed: could not choose a file name");
            return false;
        }
        if (m.parentId.empty()) m.rootId = id;  // an original is its own root; a spin-off keeps its lineage
        m.noteId = id;
        note.path = base::join(folder, id + ".dulk");
    }

    m.editorName = user.nickname;
    m.editorId = user.wkid;
    m.editorIdentity = user.identity.publicIdentity;
    m.modifiedAt = static_cast<std::uint64_t>(std::time(nullptr));

    std::string error;
    if (!dulk::savePublicSignedFile(note.path, note.document, user.identity, error)) {
        setToast("Save failed: " + error);
        return false;
    }

    library.thumbs.erase(note.path);

    scanLibrary();
    std::size_t index = library::findEntry(library.items, note.path);
    if (index == library.items.size()) {
        // The note lives in another folder than the one shown: list it here until the next scan.
        dulk::Document written;
        if (!dulk::loadSignedFile(note.path, written, user.identity.fileKey, error)) {
            setToast("Saved Tamberlino could not be reopened: " + error);
            return false;
        }
        library.items.push_back(library::entryFromNote(written, note.path, defaultTitle));
        library::sortLibrary(library.items);
        index = library::findEntry(library.items, note.path);
        if (index == library.items.size()) {
            setToast("Tamberlino saved, but could not be added to the library");
            return false;
        }
    }
    library::selectEntry(library, index);
    note.dirty = false;
    return true;
}

void App::autosave() {
    const std::uint32_t ticks = now();
    if (!library::autosaveDue(note.dirty, ticks, note.changedTicks)) return;
    // A failed save waits another 1.5 s instead of signing and writing the whole note every frame.
    if (!saveDocument(false)) note.changedTicks = ticks;
}
