// Rebuilding the entry list of the current library folder and the list of sounds to import.
#include <string>
#include <system_error>
#include <unordered_set>

#include "app/app.h"
#include "app/util.h"
#include "base/paths.h"
#include "library/entries.h"
#include "library/scan.h"

namespace {

// The first steps of every scan: the list emptied, the current folder made again when missing and
// leftover backups restored. Returns the folder to read.
std::string prepareScan(App& app) {
    app.library.items.clear();
    const std::string folder = base::join(app.library.root, app.library.folder);
    ensureDir(folder);
    library::recoverBackups(folder, [](const std::string& path) {
        logStartup("recovered previous Tamberlino save: " + path);
    });
    return folder;
}

// The last steps: thumbnails of notes that are gone (deleted, moved, or of another folder) are not
// drawn again, and the selection stays within the list.
void settleScan(App& app) {
    std::unordered_set<std::string> listed;
    for (const Item& item : app.library.items) listed.insert(item.path);
    app.library.thumbs.retain([&listed](const std::string& path) { return listed.count(path) != 0; });
    library::clampSelection(app.library.items.size(), app.library.selection, app.library.page);
}

}  // namespace

void App::scanLibrary() {
    finishLibraryScan(true);  // one scan at a time: they share the cache
    // A note being written would be read as its old file (and its new entry put in afterwards).
    waitForSave();
    const std::string folder = prepareScan(*this);
    library.items = library::scanFolder(folder, user.identity.fileKey,
                                        library::defaultTamberlinoTitle(user.nickname, branding.noteWord),
                                        library.scanCache);
    settleScan(*this);
}

void App::startLibraryScan() {
    finishLibraryScan(true);
    const std::string folder = prepareScan(*this);
    settleScan(*this);
    auto job = std::make_unique<library::PendingScan>();
    job->cache = std::move(library.scanCache);
    library::PendingScan* const pending = job.get();
    try {
        job->thread = std::thread([pending, folder, fileKey = user.identity.fileKey,
                                   title = library::defaultTamberlinoTitle(user.nickname, branding.noteWord)] {
            pending->items = library::scanFolder(folder, fileKey, title, pending->cache);
            pending->done.store(true, std::memory_order_release);
        });
    } catch (const std::system_error&) {
        library.scanCache = std::move(job->cache);
        scanLibrary();  // no thread to be had: read the notes here
        return;
    }
    library.pendingScan = std::move(job);
}

void App::finishLibraryScan(bool wait) {
    std::unique_ptr<library::PendingScan>& pending = library.pendingScan;
    if (!pending || (!wait && !pending->done.load(std::memory_order_acquire))) return;
    pending->thread.join();
    library.items = std::move(pending->items);
    library.scanCache = std::move(pending->cache);
    pending.reset();
    settleScan(*this);
}

void App::scanImports() {
    audioMenu.importFiles = library::listImportSounds(importDir);
    audioMenu.importIndex = 0;
}
