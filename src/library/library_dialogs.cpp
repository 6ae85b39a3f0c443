// The library's three dialogs, drawn inside the dialog frame's panel: choosing the library folder,
// choosing an export kind and confirming a deletion; and their keys.
#include <algorithm>

#include "app/app.h"
#include "app/colors.h"
#include "app/util.h"
#include "app/widgets.h"
#include "base/paths.h"
#include "library/entries.h"
#include "library/glue.h"
#include "library/scan.h"

namespace {

// Drawing stops after this many rows, and the Down key stops at the last of them.
constexpr int kShownFolders = 6;
constexpr SDL_Color kDeleteRed{218, 47, 57, 255};

// For the B button, which has no on-screen pill to name a sound for it.
void closeWithCancelCue(App& app) {
    app.closeModal();
    app.playEvent("cancel", "cursor_cancel");
}

// Makes a folder of the root the current one and lists it.
void chooseFolder(App& app, const std::string& name) {
    // Folder and selection are set before the scan, so the new listing does not start from a
    // position that belonged to the old folder.
    app.library.folder = name;
    app.library.selection = 0;
    app.scanLibrary();
    app.closeModal();
}

}  // namespace

void App::renderFolderOptions(int x, int y, int w, int h) {
    modalTitle("Folder Options", x, y, w);
    // Read again every frame: folders made or removed outside show at once.
    const std::vector<std::string> folders = library::listFolders(library.root);
    const int shown = std::min<int>(static_cast<int>(folders.size()), kShownFolders);
    std::string chosen;
    for (int j = 0; j < shown; ++j) {
        const std::string& name = folders[static_cast<std::size_t>(j)];
        // Two rows can be lit at once: the current folder and the row the keys are on.
        const bool selected = name == library.folder || j == modalSelection;
        // The pill call stands first in the condition so that each row is still drawn after one
        // was chosen; the first press wins.
        if (pill(asWritten(name), {x + 52, y + 92 + 50 * j, w - 104, 42}, selected, 19, "folder_open") && chosen.empty()) {
            chosen = name;
        }
    }
    // Acted on after the loop, so the whole list is drawn before the folder changes and the dialog
    // closes.
    if (!chosen.empty()) chooseFolder(*this, chosen);
    if (pill("New Folder  +", {x + 70, y + h - 67, 220, 42}, false, 19, "button_on")) {
        openTextEntry(TextEntryKind::NewFolder, "");
    }
}

void App::folderOptionsKeys(std::uint32_t pressed) {
    if ((pressed & PadButton::B) != 0) {
        closeWithCancelCue(*this);
        return;
    }
    if ((pressed & PadButton::Up) != 0) modalSelection = std::max(modalSelection - 1, 0);
    if ((pressed & PadButton::Down) != 0) modalSelection = std::min(modalSelection + 1, kShownFolders - 1);
    if ((pressed & PadButton::A) != 0) {
        const std::vector<std::string> folders = library::listFolders(library.root);
        // Must come before the modulo below, which would divide by zero on an empty list.
        if (folders.empty()) return;
        // The selection can exceed a short list, because Down is bounded by the row limit and not
        // by the folder count. With 3 folders, selection 5 gives index 2.
        const auto index = static_cast<std::size_t>(std::max(modalSelection, 0)) % folders.size();
        chooseFolder(*this, folders[index]);
        playEvent("folder_open", "folder_open");
    }
}

void App::renderExportDialog(int x, int y, int w, int) {
    modalTitle("Export Tamberlino", x, y, w);
    text("Choose where to export this Tamberlino.", x + 60, y + 100, 20, INK, false);
    // The dialog closes before the export starts: the system dialog and the busy period follow.
    if (pill("Save Animation as MP4\xE2\x80\xA6", {x + 74, y + 151, 465, 58}, modalSelection == 0, 20, "button_on")) {
        closeModal();
        exportDocument(ExportKind::Mp4);
    }
    if (pill("Save Cover as PNG\xE2\x80\xA6", {x + 74, y + 226, 465, 58}, modalSelection == 1, 20, "button_on")) {
        closeModal();
        exportDocument(ExportKind::Png);
    }
    text("MP4 export includes animation only; audio is not included.", x + 60, y + 306, 17, GRAY, false);
}

void App::exportDialogKeys(std::uint32_t pressed) {
    if ((pressed & PadButton::B) != 0) {
        closeWithCancelCue(*this);
        return;
    }
    if ((pressed & (PadButton::Left | PadButton::Right | PadButton::Up | PadButton::Down)) != 0) {
        // With two choices any direction simply switches to the other one, and several directions
        // pressed together switch once.
        modalSelection = (modalSelection + 1) % 2;
    }
    if ((pressed & PadButton::A) != 0) {
        exportDocument(modalSelection == 0 ? ExportKind::Mp4 : ExportKind::Png);
        closeModal();
    }
}

void App::renderDeleteDialog(int x, int y, int w, int) {
    modalTitle("Delete this Tamberlino?", x, y, w);
    // Which note goes: its title, as written, fitted to the panel.
    centered(asWritten(deleteNoteTitle()), x + 25, y + 78, w - 50, 42, 25, ORANGE, true);
    // Holds because deleteDocument removes the file outright and keeps no copy.
    centered("This action cannot be undone.", x + 25, y + 126, w - 50, 38, 20, GRAY, false);
    if (actionPill("ui/icons/ButtonBText.png", "Cancel", {x + 108, y + 234, 160, 52}, false, "cursor_cancel")) {
        closeModal();
    }

    // The red Delete button: the action pill's stack with a red body.
    const int bx = x + 342;
    const int by = y + 234;
    // The right and bottom edges are exclusive, so the hover area is exactly 160 by 52. It uses
    // the resting position, not the lifted one, so the button's movement cannot change whether it
    // is hovered.
    const bool hovered = input.pointerX >= bx && input.pointerX < bx + 160 && input.pointerY >= by &&
        input.pointerY < by + 52;
    const int lift = hoverLift(bx, by, hovered);
    const bool pressedDown = hovered && input.held;
    // Holding the button pushes it down 4 pixels, and the hover lift raises it. Everything drawn
    // below hangs on this value, so the parts move together.
    const int top = by + (pressedDown ? 4 : 0) - lift;
    rounded(bx, top + 5, 160, 52, 26, {0, 0, 0, static_cast<Uint8>(pressedDown ? 30 : 45)});
    // Drawn between shadow and body: 3 pixels larger on each side, it shows as a white rim.
    rounded(bx - 3, top - 3, 166, 58, 29, WHITE);
    rounded(bx, top, 160, 52, 26, kDeleteRed);
    if (SDL_Texture* icon = image("ui/icons/ButtonZRText.png")) {
        const SDL_Point size = fitIcon(icon, 32, 32);
        // Centres the fitted icon in a 32 pixel column and in the button's height. An icon 20 high
        // starts (52 - 20) / 2 = 16 below the top.
        drawTexture(icon, bx + 13 + (32 - size.x) / 2, top + (52 - size.y) / 2, size.x, size.y);
        centered("Delete", x + 390, top, 112, 52, 19, WHITE, false);
    } else {
        // Without the icon the label starts further left; both versions end at the button's right
        // edge, x + 502.
        centered("Delete", x + 352, top, 150, 52, 19, WHITE, false);
    }
    if (hit({bx, by, 160, 52})) {
        input.consumed = true;
        playEvent("ui_action", "button_on");
        // Closes the dialog itself once the file is gone. When the removal fails or a photo
        // conversion is still writing into the note, it returns early and the dialog stays open.
        deleteDocument();
    }
}

void App::deleteDialogKeys(std::uint32_t pressed) {
    // Tested first, so B and ZR pressed together cancel and delete nothing.
    if ((pressed & PadButton::B) != 0) {
        closeWithCancelCue(*this);
        return;
    }
    if ((pressed & PadButton::ZR) != 0) deleteDocument();
}

void App::createLibraryFolder(const std::string& typed) {
    const std::string name = library::folderNameFilter(typed);
    if (name.empty()) return;
    // The directory is made before the scan, which then lists the new folder as the current one.
    ensureDir(base::join(library.root, name));
    library.folder = name;
    library.selection = 0;
    scanLibrary();
    setToast("Folder created");
}
