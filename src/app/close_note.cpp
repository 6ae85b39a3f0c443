// Closing the open note: saved first; a changed note whose save fails is kept open.
#include "app/app.h"

bool App::closeOpenNote() {
    const bool mustKeep = note.dirty && !note.document.metadata.locked;
    // The save reports its own failure in the toast.
    if (!saveDocument(false) && mustKeep) return false;
    stopPlayback(true);
    note.open = false;
    note.path.clear();
    note.document = dulk::Document{};
    note.dirty = false;
    editor.frame = 0;
    // Drops the old note's undo steps, fill wave, frame textures and playable audio.
    noteReplaced();
    screen = Screen::Library;
    return true;
}
