// Minimal stand-ins for the note library's App entry points until the library lands.
#include "app/app.h"

bool App::saveDocument(bool) {
    if (!note.open) return false;
    if (note.document.metadata.locked && note.dirty) {
        toast.text = "This Tamberlino is locked and cannot be edited";
        toast.untilTicks = now() + 2500;
        return false;
    }
    note.dirty = false;
    return true;
}
void App::openItem(std::uint64_t, bool) {}
void App::openDesktopNote(const std::string&) {}
void App::newDocument() {}
void App::deleteDocument() {}
void App::exportDocument(int) {}
void App::renderLibrary() { background(); }
void App::renderDetails(bool) { background(); }
