// The library screen: the notes of the current folder as a grid of six cards a page, with the
// folder picker, new folder, gallery, new note, edit, details and delete.
#include <algorithm>

#include "app/app.h"
#include "app/colors.h"
#include "library/entries.h"

namespace {

constexpr SDL_Color kIdleOutline{210, 214, 220, 255};

}  // namespace

// Drawing and input happen in one pass: each button or card is drawn and tested for a press in the
// same call, so a press can change the selection, page or screen while the rest of the frame is
// still being drawn.
void App::renderLibrary() {
    background();
    if (pill("Open Tamberlino\xE2\x80\xA6", {544, 40, 222, 47}, false, 18, "button_on")) openDesktopNote("");
    drawImage("ui/FolderButton_Active.png", 40, 25, 68, 68);
    drawImage("ui/FolderButton_New.png", 122, 25, 68, 68);
    centered("Folders", 36, 88, 76, 21, 14, GRAY, false);
    centered("New Folder", 115, 88, 84, 21, 13, GRAY, false);
    if (pill("Tamberlino Gallery", {788, 40, 205, 47}, true, 19, "button_on")) enterGallery();
    if (actionPill("ui/icons/FrameNew.png", "New Tamberlino", {1017, 40, 220, 47}, false, "")) newDocument();
    if (hit({40, 24, 70, 70})) {
        input.consumed = true;
        modalSelection = 0;
        modal = Modal::FolderOptions;
        playEvent("folder_open", "folder_open");
    }
    if (hit({122, 24, 70, 70})) {
        input.consumed = true;
        openTextEntry(TextEntryKind::NewFolder, "");
    }

    if (library.items.empty()) {
        rounded(305, 190, 670, 315, 20, {0, 0, 0, 28});
        rounded(305, 182, 670, 315, 20, WHITE);
        drawImage("ui/icons/FrameNew.png", 594, 224, 92, 92);
        centered(asWritten("\"" + library.folder + "\" is empty"), 355, 328, 570, 42, 27, INK, false);
        centered("Tamberlinos added to this folder will show here.", 345, 374, 590, 40, 18, GRAY, false);
        if (actionPill("ui/icons/FrameNew.png", "Create Tamberlino", {500, 434, 280, 50}, false, "button_on")) {
            newDocument();
        }
    }

    // A negative page is raised to 0 before the cast, since as an unsigned value it would become a
    // huge index. Page 2 starts at entry 12.
    const std::size_t first = static_cast<std::size_t>(std::max(library.page, 0)) * library::kPageSize;
    for (std::size_t i = 0; i < static_cast<std::size_t>(library::kPageSize); ++i) {
        const std::size_t k = first + i;
        // The last page may be part full: with 8 entries, page 1 draws 6 and 7 and stops at 8. An
        // empty list stops at once.
        if (k >= library.items.size()) break;
        // Offsets from the top left card, three to a row: i = 4 is the middle card of the second
        // row, so cx is 372 and cy is 232.
        const int cx = 372 * static_cast<int>(i % 3);
        const int cy = 232 * static_cast<int>(i / 3);
        // The test uses the card's resting place, not its lifted one, so a card rising under the
        // pointer near its lower edge does not lose the hover and drop back.
        const bool hovered = input.pointerX >= 99 + cx && input.pointerX <= 429 + cx && input.pointerY >= 149 + cy &&
            input.pointerY <= 346 + cy;
        const int h = hoverLift(104 + cx, 153 + cy, hovered);
        rounded(99 + cx, 157 + cy - h, 331, 198, 15, {0, 0, 0, 48});
        rounded(99 + cx, 149 + cy - h, 331, 198, 15, WHITE);
        rounded(107 + cx, 157 + cy - h, 315, 182, 8, WHITE);
        const Item& entry = library.items[k];
        // The open note is drawn from memory, so edits not yet saved show on its card. Other notes
        // use their thumbnail, and the white panel stays bare when there is none.
        if (note.open && entry.path == note.path) {
            if (!note.document.frames.empty()) drawCurrentFrame(107 + cx, 157 + cy - h, 315, 182, false);
        } else if (SDL_Texture* thumb = thumbTexture(entry)) {
            drawTexture(thumb, 107 + cx, 157 + cy - h, 315, 182);
        }
        const bool selected = k == library.selection;
        roundedOutline(103 + cx, 153 + cy - h, 323, 190, 14, 4, selected ? ORANGE : kIdleOutline);
        if (entry.locked) drawLockIcon(114 + cx, 163 + cy - h);
        if (selected) {
            const int v = h / 2;
            // The play button grows about its centre as the card lifts.
            disc(275 + cx, 352 + cy - h, 58 + h, {0, 0, 0, 42});
            disc(271 + cx, 346 + cy - h, 58 + h, WHITE);
            disc(271 + cx, 346 + cy - h, 48 + h, CREAM);
            // The play triangle, one row at a time from a fixed left edge: at h = 0 it has 20
            // rows, widening to 18 pixels at rows 9 and 10 and narrowing again. At h = 4 there are
            // 24 rows, 22 pixels at the widest.
            for (int j = 0; j < h + 20; ++j) {
                const int length = 2 * std::min(j, h + 19 - j);
                if (length > 0) fill(262 + cx - v, 335 + cy - v - h + j, length, 1, ORANGE);
            }
        }
        if (hit({99 + cx, 149 + cy, 331, 198})) {
            input.consumed = true;
            // The first press selects a card; a press on the card already selected opens its
            // details.
            if (selected) {
                library.page = static_cast<std::int32_t>(k / library::kPageSize);
                detailsExpanded = false;
                screen = Screen::Details;
            } else {
                library.selection = k;
                library.page = static_cast<std::int32_t>(k / library::kPageSize);
                playCue("button_on");
            }
        }
    }

    // Rounds up: 6 entries give one page, 7 give two, none give zero. The 5 and 6 must agree with
    // kPageSize.
    const int pages = static_cast<int>((library.items.size() + 5) / 6);
    // Held at 0 so that an empty library still shows one page dot.
    const int last = std::max(pages - 1, 0);
    if (pages > 1) {
        // The arrows move only the page; the selection stays, so Edit still opens the selected
        // note when its card is on another page.
        if (library.page > 0 && pill("<", {25, 327, 60, 78}, false, 34, "button_on")) --library.page;
        if (library.page < last && pill(">", {1195, 327, 60, 78}, false, 34, "button_on")) ++library.page;
    }
    if (imageButton("ui/BackButton.png", {39, 620, 65, 65}, "button_off")) screen = Screen::Title;
    for (int j = 0; j <= last; ++j) disc(588 + 18 * j, 659, 12, j == library.page ? ORANGE : CREAM);
    const bool any = !library.items.empty();
    if (actionPill("ui/icons/ButtonYText.png", "Edit", {920, 635, 126, 50}, false, any, "button_on")) {
        openItem(library.selection, true);
    }
    if (actionPill("ui/icons/ButtonAText.png", "Details", {1060, 635, 164, 50}, false, any, "button_on")) {
        detailsExpanded = false;
        screen = Screen::Details;
    }
}

void App::libraryKeys(std::uint32_t pressed) {
    if ((pressed & PadButton::B) != 0) {
        screen = Screen::Title;
        return;
    }
    if ((pressed & PadButton::Minus) != 0) screen = Screen::Title;
    if ((pressed & PadButton::ZR) != 0) {
        enterGallery();
        return;
    }
    if ((pressed & PadButton::R) != 0) {
        settingsReturn = Screen::Library;
        screen = Screen::Settings;
        return;
    }
    if ((pressed & PadButton::Plus) != 0) {
        newDocument();
        return;
    }
    // Both values are unsigned, so the bounds below add to s instead of subtracting from count,
    // which would wrap round in an empty folder.
    const std::uint64_t count = library.items.size();
    std::uint64_t& s = library.selection;
    if ((pressed & PadButton::Left) != 0 && s > 0) --s;
    if ((pressed & PadButton::Right) != 0 && s + 1 < count) ++s;
    // Up and Down move one row of three and stay put when there is no entry there: with 8 entries,
    // Down takes 4 to 7 but leaves 5, and Up leaves 0 to 2.
    if ((pressed & PadButton::Up) != 0 && s > 2) s -= 3;
    if ((pressed & PadButton::Down) != 0 && s + 3 < count) s += 3;
    // The remaining buttons act on the selected entry, so they need one to exist. They come after
    // the moves, so a direction pressed together with Y opens the newly selected note.
    if (count == 0) return;
    if ((pressed & PadButton::Y) != 0) openItem(library.selection, true);
    if ((pressed & PadButton::A) != 0) {
        detailsExpanded = false;
        screen = Screen::Details;
    }
    if ((pressed & PadButton::X) != 0) {
        modalSelection = 0;
        modal = Modal::DeleteNote;
    }
}
