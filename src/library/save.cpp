// Writing the open note into the library, and the autosave that does it 1.5 s after the last change.
// A save packs the note on the interface thread (only layers changed since the last save are packed
// again) into a snapshot; the hashing, signing and writing run on a worker: in the background for
// the autosave, while the window shows the busy figure for every other save of a long note. The
// result then updates the note's library entry and thumbnail.
#include <sys/stat.h>

#include <ctime>
#include <system_error>

#include "app/app.h"
#include "base/paths.h"
#include "library/autosave.h"
#include "library/entries.h"
#include "library/glue.h"
#include "library/thumbnail.h"

namespace {

bool fileExists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

enum class SaveStart { NothingToWrite, Ready, Refused };

// About the file a few hundred drawn frames make; smaller ones are written within a frame or two.
constexpr std::uint64_t kBusyFigureBytes = 4u << 20;

// Names a note saved for the first time, stamps the editor and takes the snapshot into job.
SaveStart prepareSave(App& app, bool force, library::SaveJob& job) {
    NoteState& note = app.note;
    if (!note.open) return SaveStart::Refused;
    dulk::Metadata& m = note.document.metadata;
    if (m.locked && note.dirty) {
        app.setToast("This Tamberlino is locked and cannot be edited");
        return SaveStart::Refused;
    }
    if (!note.dirty && !force) return SaveStart::NothingToWrite;

    const std::string defaultTitle = library::defaultTamberlinoTitle(app.user.nickname, app.branding.noteWord);
    if (note.path.empty()) {
        if (m.title.empty()) m.title = defaultTitle;
        const std::string folder = base::join(app.library.root, app.library.folder);
        // The note's own name may already be taken, for instance by the library copy of a gallery
        // download of this very note; the first save never overwrites another file. A fresh name
        // becomes the note's WKID too, so that no two library files carry the same note WKID.
        const std::string id = library::firstSaveId(
            m.noteId, [&](const std::string& candidate) { return fileExists(base::join(folder, candidate)); },
            [&app]() { return app.newId("note"); });
        if (id.empty()) {
            app.setToast("Save failed: could not choose a file name");
            return SaveStart::Refused;
        }
        if (m.parentId.empty()) m.rootId = id;  // an original is its own root; a spin-off keeps its lineage
        m.noteId = id;
        note.path = base::join(folder, id + ".dulk");
    }

    m.editorName = app.user.nickname;
    m.editorId = app.user.wkid;
    m.editorIdentity = app.user.identity.publicIdentity;
    m.modifiedAt = static_cast<std::uint64_t>(std::time(nullptr));

    std::string error;
    if (!dulk::preparePublicSigned(note.document, app.user.identity, job.note, error)) {
        app.setToast("Save failed: " + error);
        return SaveStart::Refused;
    }
    job.path = note.path;
    job.signer = &app.user.identity;
    job.cover = note.document.frames[library::thumbnailFrame(note.document)];
    job.palette = note.document.palette;
    job.entry = library::entryFromNote(note.document, note.path, defaultTitle);
    job.untitled = m.title.empty();
    job.generation = note.generation;
    job.revision = note.revision;
    return SaveStart::Ready;
}

// What a written save changes: the note's entry in the list (no folder scan), the scan cache, the
// thumbnail, and the dirty flag unless the note changed after the snapshot.
bool applySave(App& app, library::SaveJob& job) {
    if (!job.ok) {
        app.setToast("Save failed: " + job.error);
        return false;
    }
    app.finishLibraryScan(true);  // a start-up scan still reading would replace the list and the cache
    LibraryState& library = app.library;
    library.thumbs.erase(job.path);
    library.savedCoverPath = job.path;
    library.savedCover = std::move(job.coverPixels);
    // The bytes were written here, so the entry needs no reading back.
    if (job.stamped) {
        library::CachedEntry cached{job.stamp, job.entry, job.untitled};
        if (job.untitled) cached.entry.title.clear();
        library.scanCache.store(job.path, std::move(cached));
    }
    library::selectEntry(library, library::placeEntry(library.items, std::move(job.entry)));
    if (job.generation == app.note.generation && job.revision == app.note.revision) app.note.dirty = false;
    return true;
}

}  // namespace

bool App::saveDocument(bool force) {
    library::BusyPeriod busy(*this);
    waitForSave();
    library::SaveJob job;
    switch (prepareSave(*this, force, job)) {
    case SaveStart::NothingToWrite: return true;
    case SaveStart::Refused: return false;
    case SaveStart::Ready: break;
    }
    // Writing a long note takes more than a few frames: the window meanwhile shows the busy figure.
    if (job.note.body.size() >= kBusyFigureBytes) runShowingBusy([&job] { library::runSaveJob(job); });
    else library::runSaveJob(job);
    return applySave(*this, job);
}

void App::autosave() {
    const std::uint32_t ticks = now();
    if (library.saving.job || !library::autosaveDue(note.dirty, ticks, note.changedTicks)) return;
    auto job = std::make_unique<library::SaveJob>();
    // A failed save waits another 1.5 s instead of signing and writing the whole note every frame.
    if (prepareSave(*this, false, *job) != SaveStart::Ready) {
        note.changedTicks = ticks;
        return;
    }
    SaveInFlight& saving = library.saving;
    saving.job = std::move(job);
    saving.done.store(false, std::memory_order_relaxed);
    try {
        saving.thread = std::thread([&saving] {
            library::runSaveJob(*saving.job);
            saving.done.store(true, std::memory_order_release);
        });
    } catch (const std::system_error&) {
        library::runSaveJob(*saving.job);
        saving.done.store(true, std::memory_order_release);
    }
}

void App::collectSave() {
    if (library.saving.job && library.saving.done.load(std::memory_order_acquire)) waitForSave();
}

void App::waitForSave() {
    SaveInFlight& saving = library.saving;
    if (!saving.job) return;
    if (saving.thread.joinable()) saving.thread.join();
    const std::unique_ptr<library::SaveJob> job = std::move(saving.job);
    if (!applySave(*this, *job) && job->generation == note.generation) note.changedTicks = now();
}
