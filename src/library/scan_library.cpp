// Rebuilding the entry list of the current library folder and the list of sounds to import.
#include <string>
#include <unordered_set>

#include "app/app.h"
#include "app/util.h"
#include "base/paths.h"
#include "library/entries.h"
#include "library/scan.h"

void App::scanLibrary() {
    library.items.clear();
    const std::string folder = base::join(library.root, library.folder);
    ensureDir(folder);
    library::recoverBackups(folder, [](const std::string& path) {
        logStartup("recovered previous Tamberlino save: " + path);
    });
    library.items = library::scanFolder(folder, user.identity.fileKey,
                                        library::defaultTamberlinoTitle(user.nickname, branding.noteWord),
                                        library.scanCache);
    // Thumbnails of notes that are gone (deleted, moved, or of another folder) are not drawn again.
    std::unordered_set<std::string> listed;
    for (const Item& item : library.items) listed.insert(item.path);
    library.thumbs.retain([&listed](const std::string& path) { return listed.count(path) != 0; });
    library::clampSelection(library.items.size(), library.selection, library.page);
}

void App::scanImports() {
    audioMenu.importFiles = library::listImportSounds(importDir);
    audioMenu.importIndex = 0;
}
