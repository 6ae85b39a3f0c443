// Closing the open note: saved first; a changed note whose save fails is kept open.
#include "app/app.h"

#include <utility>

bool App::closeOpenNote() {
    const bool mustKeep = note.dirty && !note.document.metadata.locked;
    // The save reports its own failure in the toast.
    if (!saveDocument(false) && mustKeep) return false;
    stopPlayback(true);
    note.open = false;
    note.path.clear();
    replaceDocument({});
    note.dirty = false;
    editor.frame = 0;
    // Drops the old note's undo steps, fill wave, frame textures and playable audio.
    noteReplaced();
    screen = Screen::Library;
    return true;
}

void App::replaceDocument(dulk::Document next) {
    dulk::Document old = std::exchange(note.document, std::move(next));
    releasedDocuments.release(std::move(old));
}
