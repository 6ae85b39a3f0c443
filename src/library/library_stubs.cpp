// Minimal stand-ins for the note library's App entry points until the library lands.
#include "app/app.h"

void App::renderLibrary() { background(); }
void App::renderDetails(bool) { background(); }
void App::libraryKeys(std::uint32_t) {}
void App::detailsKeys(std::uint32_t) {}
void App::renderFolderOptions(int x, int y, int w, int) { modalTitle("Folder Options", x, y, w); }
void App::renderExportDialog(int x, int y, int w, int) { modalTitle("Export Tamberlino", x, y, w); }
void App::renderDeleteDialog(int x, int y, int w, int) { modalTitle("Delete this Tamberlino?", x, y, w); }
void App::folderOptionsKeys(std::uint32_t pressed) {
    if ((pressed & PadButton::B) != 0) closeModal();
}
void App::exportDialogKeys(std::uint32_t pressed) {
    if ((pressed & PadButton::B) != 0) closeModal();
}
void App::deleteDialogKeys(std::uint32_t pressed) {
    if ((pressed & PadButton::B) != 0) closeModal();
}
