// Removing a note from the library.
#include <cstdio>

#include "app/app.h"
#include "library/entries.h"
#include "library/glue.h"

namespace {

// The sequence screen shows the open note, so its delete dialog is about that note's own file,
// whatever the library has selected.
bool deletesOpenNote(const App& app) { return app.screen.current == Screen::Sequence; }

}  // namespace

bool App::canDeleteNote() const {
    return !library::deleteTarget(deletesOpenNote(*this), note.open ? note.path : std::string(), library.items,
                                  library.selection)
                .empty();
}

std::string App::deleteNoteTitle() const {
    const std::string target = library::deleteTarget(deletesOpenNote(*this), note.open ? note.path : std::string(),
                                                     library.items, library.selection);
    if (target.empty()) return {};
    if (note.open && target == note.path && !note.document.metadata.title.empty()) return note.document.metadata.title;
    const std::size_t listed = library::findEntry(library.items, target);
    return listed < library.items.size() ? library.items[listed].title : std::string();
}

void App::deleteDocument() {
    const std::string target = library::deleteTarget(deletesOpenNote(*this), note.open ? note.path : std::string(),
                                                     library.items, library.selection);
    if (target.empty()) return;
    if (target == note.path && photo.converting) return;  // the conversion still writes into it
    waitForSave();  // else a save still writing this note would put it back
    if (std::remove(target.c_str()) != 0) {
        setToast("Could not delete this Tamberlino");
        return;
    }
    if (target == note.path) {
        stopPlayback(true);
        note.open = false;
        note.dirty = false;
        note.path.clear();
        replaceDocument({});
        noteReplaced();
    }
    scanLibrary();
    screen = Screen::Library;
    modal = Modal::None;
    setToast("Tamberlino deleted");
    playEvent("delete", "delete_complete");
}
