// The details screen of a library note: its texts, people, identifiers and dates, with editing,
// watching, spin-off, export, deletion and posting to the gallery; and its keys.
#include <algorithm>
#include <ctime>

#include "app/app.h"
#include "app/colors.h"
#include "app/util.h"
#include "library/entries.h"
#include "library/glue.h"
#include "note/spinoff.h"

namespace {

constexpr SDL_Color kDescriptionInk{112, 120, 141, 255};
constexpr SDL_Color kInfoBox{255, 234, 213, 255};
// Room for the title and the description: from their left edge to the edit icons.
constexpr int kTitleRoom = 1104 - 524;
constexpr int kDescriptionRoom = 1104 - 526;
// Room for a name in the info box: from its column to the box's right edge.
constexpr int kNameRoom = 1161 - 977;

bool isOpenNote(const App& app, const Item& entry) { return app.note.open && app.note.path == entry.path; }

std::string orUnknown(const std::string& text) { return text.empty() ? std::string("Unknown") : text; }

// The title or description editor of the shown entry. The entry is opened for drawing first when it
// is not the open note; only when that made it the open note does the text entry open, so that a
// failed open never lets the commit change whichever note happens to be open.
void editText(App& app, const Item& shown, TextEntryKind kind) {
    if (!isOpenNote(app, shown)) app.openItem(app.library.selection, true);
    if (!isOpenNote(app, shown)) return;
    const dulk::Metadata& m = app.note.document.metadata;
    app.openTextEntry(kind, kind == TextEntryKind::Title ? m.title : m.description);
}

void openDeleteDialog(App& app) {
    app.modalSelection = 0;
    app.modal = Modal::DeleteNote;
}

// Makes a spin-off of the shown entry the open note and saves it as a new file.
void spinOff(App& app) {
    if (app.photo.converting) return;  // the open note may not be replaced meanwhile
    if (app.library.items.empty()) return;
    const Item shown = app.library.items[app.library.selection % app.library.items.size()];
    app.openItem(app.library.selection, false);
    if (!app.note.open) app.openItem(app.library.selection, false);
    // A failed open (its toast says why) can leave another note open: never spin that one off.
    if (!isOpenNote(app, shown)) return;
    const std::string id = app.newId("spinoff");
    if (id.empty()) {
        app.setToast("Secure random ID generation failed");
        return;
    }
    dulk::Document child;
    std::string error;
    if (!dulk::createSpinoff(app.note.document, app.user.nickname, app.user.wkid, id,
                             static_cast<std::uint64_t>(std::time(nullptr)), child, error)) {
        app.setToast("Spin-off unavailable: " + error);
        return;
    }
    child.metadata.authorIdentity = app.user.identity.publicIdentity;
    child.metadata.editorIdentity = app.user.identity.publicIdentity;
    app.stopPlayback(true);
    app.replaceDocument(std::move(child));
    app.noteReplaced();
    app.editor.ink = library::darkestInk(app.note.document.palette);
    // Cut so that the suffix still fits the title limit: a longer title could never be saved.
    app.note.document.metadata.title = library::spinoffTitle(app.note.document.metadata.title);
    app.note.path.clear();
    app.note.fromGallery = false;
    app.note.dirty = true;
    app.note.changedTicks = app.now();
    const std::size_t frames = app.note.document.frames.size();
    app.editor.frame = frames == 0 ? 0 : std::min<std::uint64_t>(app.editor.frame, frames - 1);
    app.screen = Screen::Canvas;
    app.saveDocument(false);
    app.scanLibrary();
    app.setToast("Spin-off created with the original author and lineage preserved");
}

}  // namespace

void App::renderDetails(bool galleryView) {
    background();
    if (galleryView) {
        renderGalleryDetails();
        return;
    }
    if (library.items.empty()) {
        if (pill("Back", {40, 620, 100, 50}, false, 22, "button_on")) screen = Screen::Library;
        return;
    }

    const Item entry = library.items[library.selection % library.items.size()];
    const bool open = isOpenNote(*this, entry);
    const Item s = library::shownEntry(entry, open ? &note.document.metadata : nullptr);

    rounded(104, 256, 346, 205, 14, WHITE);
    rounded(108, 260, 338, 197, 10, ORANGE);
    rounded(112, 264, 330, 189, 7, WHITE);
    if (open) {
        if (!note.document.frames.empty()) drawCurrentFrame(112, 264, 330, 189, false);
    } else if (SDL_Texture* thumb = thumbTexture(entry)) {
        drawTexture(thumb, 112, 264, 330, 189);
    }
    rounded(508, 183, 665, 67, 13, LIGHT);
    rounded(508, 262, 665, 110, 13, LIGHT);
    rounded(508, 385, 665, detailsExpanded ? 220 : 154, 13, kInfoBox);

    if (s.locked) drawLockIcon(1127, 201);
    text(asWritten(s.title), 524, 197, 27, INK, true, kTitleRoom);
    if (!s.locked) {
        drawImage("ui/icons/Edit.png", 1114, 195, 47, 47);
        drawImage("ui/icons/Edit.png", 1114, 292, 47, 47);
    }
    text(s.description.empty() ? DrawnText("No description added") : asWritten(utf8Prefix(s.description, 42)), 526,
         284, 24, kDescriptionInk, false, kDescriptionRoom);
    centered(detailsExpanded ? "Less Details" : "More Details", 540, 326, 590, 35, 23, kDescriptionInk, false);

    if (!detailsExpanded) {
        text("Author", 526, 402, 24, ORANGE, false);
        text(asWritten(s.authorName), 977, 402, 24, ORANGE, false, kNameRoom);
        text("Original Author", 526, 441, 24, ORANGE, false);
        text(asWritten(s.originalAuthorName), 977, 441, 24, ORANGE, false, kNameRoom);
        text("Last Edited", 526, 480, 24, ORANGE, false);
        text(dateText(s.modifiedAt), 800, 480, 24, ORANGE, false);
    } else {
        text("Author WKID", 526, 397, 19, ORANGE, false);
        text(orUnknown(s.authorId), 820, 397, 19, ORANGE, false);
        text("Original Author WKID", 526, 427, 19, ORANGE, false);
        text(orUnknown(s.originalAuthorId), 820, 427, 19, ORANGE, false);
        text("Last Edited", 526, 457, 19, ORANGE, false);
        text(dateText(s.modifiedAt), 820, 457, 19, ORANGE, false);
        text("First Created", 526, 487, 19, ORANGE, false);
        text(dateText(s.createdAt), 820, 487, 19, ORANGE, false);
        text("Tamberlino WKID", 526, 527, 17, GREEN, true);
        text(s.noteId, 810, 527, 17, GREEN, true);
        text("Root WKID", 526, 553, 17, GREEN, true);
        text(s.rootId, 810, 553, 17, GREEN, true);
    }

    if (imageButton("ui/BackButton.png", {39, 620, 65, 65}, "button_off")) screen = Screen::Library;

    if (pill("Upload to Gallery", {1022, 36, 216, 50}, true, 17, "button_on")) startGalleryPost();
    if (actionPill("ui/icons/ButtonZLText.png", "Delete", {40, 36, 174, 50}, false, "button_on"))
        openDeleteDialog(*this);
    if (actionPill("ui/icons/ButtonYText.png", "Edit", {980, 635, 100, 50}, false, !s.locked, "button_on")) {
        openItem(library.selection, true);
    }
    if (actionPill("ui/icons/ButtonAText.png", "Watch", {1088, 635, 150, 50}, false, "button_on")) {
        openItem(library.selection, false);
    }
    if (pill("Spin-off", {798, 635, 174, 50}, false, 18, !s.locked && s.allowSpinoffs, "button_on")) spinOff(*this);
    if (pill("Export", {580, 635, 174, 50}, false, 19, "button_on")) {
        modalSelection = 0;
        modal = Modal::Export;
    }
    if (!s.locked && hit({1114, 195, 47, 47})) {
        input.consumed = true;
        editText(*this, entry, TextEntryKind::Title);
    }
    if (!s.locked && hit({1114, 292, 47, 47})) {
        input.consumed = true;
        editText(*this, entry, TextEntryKind::Description);
    }
    if (hit({508, 262, 665, 110})) {
        input.consumed = true;
        detailsExpanded = !detailsExpanded;
    }
    if (hit({104, 256, 346, 205})) {
        input.consumed = true;
        openItem(library.selection, false);
    }
}

void App::detailsKeys(std::uint32_t pressed) {
    if ((pressed & PadButton::B) != 0) {
        screen = Screen::Library;
        return;
    }
    if ((pressed & PadButton::Minus) != 0) screen = Screen::Library;
    if ((pressed & PadButton::Y) != 0) openItem(library.selection, true);
    if ((pressed & PadButton::A) != 0) openItem(library.selection, false);
    if ((pressed & PadButton::ZL) != 0 && !library.items.empty()) openDeleteDialog(*this);
}
