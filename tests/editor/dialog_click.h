// Drives a dialog's contents as the dialog frame would: the panel at its resting place, the
// widgets live, one pointer release at (x, y) relative to the panel.
#pragma once

#include <functional>

#include "app/app.h"

namespace editor_test {

inline constexpr int kPanelX = 330;
inline constexpr int kPanelY = 130;

// Draws the contents once with a release at panel point (x, y); x < 0 draws without a click.
inline void panelClick(App& app, int x, int y, const std::function<void(int, int, int, int)>& contents) {
    app.input.pointerX = kPanelX + x;
    app.input.pointerY = kPanelY + y;
    app.input.released = x >= 0;
    app.input.held = false;
    app.input.consumed = false;
    app.screen.phase = 0;  // no screen fade under way
    app.modalWidgetsLive = true;
    contents(kPanelX, kPanelY, 620, 460);
    app.modalWidgetsLive = false;
    app.input.released = false;
}

// Gives the open note the identifiers a save needs.
inline void makeSavable(App& app) {
    dulk::Metadata& m = app.note.document.metadata;
    m.noteId = m.rootId = "0123456789ABCDEF";
    m.authorId = m.originalAuthorId = m.editorId = "FEDCBA9876543210";
}

}  // namespace editor_test
