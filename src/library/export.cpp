// Exporting a note as a PNG cover picture or an MP4 video through the system Save dialog.
#include <new>

#include "app/app.h"
#include "library/entries.h"
#include "library/glue.h"
#include "note/export.h"
#include "note/signed_file.h"
#include "platform/desktop.h"

void App::exportDocument(ExportKind kind) {
    // The details screen exports the entry it shows; when that is not the open note, the entry's
    // file is read into a scratch note for the export.
    dulk::Document scratch;
    const dulk::Document* source = nullptr;
    if (screen.current == Screen::Details && !library.items.empty()) {
        const Item& shown = library.items[library.selection % library.items.size()];
        if (!(note.open && note.path == shown.path)) {
            library::BusyPeriod busy(*this);
            std::string error;
            try {
                if (!dulk::loadSignedFile(shown.path, scratch, user.identity.fileKey, error)) {
                    setToast("Export failed: " + error);
                    return;
                }
            } catch (const std::bad_alloc&) {
                setToast("Export failed: not enough memory");
                return;
            }
            source = &scratch;
        }
    }
    if (source == nullptr) {
        if (!note.open) return;
        source = &note.document;
    }

    const bool png = kind == ExportKind::Png;
    const std::string name = library::exportFileName(source->metadata.title, png);
    const std::string path = desktop::chooseFile(window, png ? desktop::FileType::Png : desktop::FileType::Mp4, name);
    if (path.empty()) return;

    library::BusyPeriod busy(*this);
    std::string error;
    const bool ok = png ? dulk::exportPngCover(*source, path, error) : dulk::exportMp4(*source, path, error);
    setToast(ok ? std::string("Export saved.") : "Export failed: " + error);
}
