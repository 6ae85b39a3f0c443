// The dialog frame: veil, sliding panel, title and the common Close button, and the toast.
#include "app/dialog_frame.h"

#include <algorithm>

#include "app/app.h"
#include "app/colors.h"
#include "base/wrap.h"

namespace {

// Places and draws the open dialog and the toast. For a dialog, renderModal gets the sliding panel
// from modalPanel, paints it, hands its rectangle to the method that draws the contents, and adds
// the shared Close button where the kind has one. For a toast, setToast stores text and an end
// time, and renderToast wraps, measures and draws it until then. The geometry functions take plain
// values and touch no App state, so they can be called without a window.
struct PanelSpec {
    int x;
    int w;
    int h;
    int restY;
};

// The margins left and right are equal in a width of 1280, as in 224 + 832 + 224; keep x and w in
// step when changing either. A kind without its own case gets the 620 by 460 panel.
PanelSpec panelSpec(Modal kind) {
    switch (kind) {
    case Modal::ChooseChannel: return {224, 832, 544, 88};
    case Modal::GalleryTerms:
    case Modal::UpdateAvailable: return {42, 1196, 630, 45};
    default: return {330, 620, 460, 130};
    }
}

}  // namespace

PanelRect modalPanel(Modal kind, std::uint32_t elapsed, bool closing) {
    const PanelSpec spec = panelSpec(kind);
    // Capped at 1, so an open dialog stays at its resting place however long it is shown.
    const float t = std::min(static_cast<float>(elapsed) / static_cast<float>(kDialogSlideMs), 1.0f);
    // Cubic easing: opening starts fast and settles, closing starts slowly and speeds up. Halfway,
    // at 75 of 150 ms, e is 0.875 when opening and 0.125 when closing.
    const float e = closing ? t * t * t : 1.0f - (1.0f - t) * (1.0f - t) * (1.0f - t);
    // The panel starts and ends just above the window's top edge.
    const int distance = spec.restY + spec.h;
    // For the default panel the distance is 130 + 460 = 590. At 75 ms an opening panel has offset
    // 516 and y 56; a closing one has offset 73 and y 57. At the end they reach y 130 and y -460.
    const int offset = static_cast<int>(e * static_cast<float>(distance));
    const int y = closing ? spec.restY - offset : offset - spec.h;
    return {spec.x, y, spec.w, spec.h};
}

std::string modalTitleText(Modal kind, TextEntryKind entryKind) {
    switch (kind) {
    case Modal::FolderOptions: return "Folder Options";
    case Modal::Sound: return "Sound";
    case Modal::CustomBranding: return "Custom Branding";
    case Modal::Export: return "Export Tamberlino";
    case Modal::DeleteNote: return "Delete this Tamberlino?";
    case Modal::RemoveFromGallery: return "Remove from Tamberlino Gallery?";
    case Modal::ChooseChannel: return "Choose a channel";
    case Modal::PostToGallery: return "Post to Gallery";
    case Modal::Credits: return "Credits";
    case Modal::EditorOptions: return "Editor Options";
    case Modal::TakePhoto: return "Take a Photo";
    case Modal::AddPhoto: return "Add a Photo";
    case Modal::UploadPhoto: return "Upload Photo";
    case Modal::ImportImage: return "Import Image";
    // The one dialog kind whose title depends on entryKind. An entry kind without a case is titled
    // "Comment", so a new one needs its own line here.
    case Modal::TextEntry:
        switch (entryKind) {
        case TextEntryKind::Title: return "Tamberlino Title";
        case TextEntryKind::Description: return "Description";
        case TextEntryKind::NewFolder: return "New Folder";
        case TextEntryKind::GalleryBio: return "Gallery Bio";
        case TextEntryKind::GalleryConnectionCode: return "Gallery Connection Code";
        case TextEntryKind::Nickname: return "Nickname";
        case TextEntryKind::AppName: return "App Name";
        case TextEntryKind::SingularNoteName: return "Singular Note Name";
        case TextEntryKind::PluralNoteName: return "Plural Note Name";
        default: return "Comment";
        }
    default: return "";
    }
}

bool modalHasFrameClose(Modal kind, bool photoLoaded) {
    switch (kind) {
    case Modal::FolderOptions:
    case Modal::CustomBranding:
    case Modal::Export:
    case Modal::Credits:
    case Modal::EditorOptions: return true;
    case Modal::ImportImage: return !photoLoaded;
    default: return false;
    }
}

std::vector<std::string> toastLines(const std::string& text, const std::function<int(const std::string&)>& width) {
    return base::wrapWords(text, 1160, width, base::LongWords::Keep);
}

ToastPlace toastPlace(Screen screen) {
    switch (screen) {
    case Screen::Library:
    case Screen::Gallery:
    case Screen::GalleryPage:
    case Screen::GalleryProfile:
    case Screen::Comments: return ToastPlace::Bottom;
    default: return ToastPlace::Top;
    }
}

ToastBox toastBox(int widestLine, int fontHeight, std::size_t lines, ToastPlace place) {
    ToastBox box;
    // 24 units of padding on either side. A full 1160-unit line gives 1208, so for wrapped text
    // the cap takes effect just for a word kept whole beyond the wrap width.
    box.w = std::min(widestLine + 48, 1232);
    box.lineHeight = fontHeight + 2;
    box.h = box.lineHeight * static_cast<int>(lines) + 22;
    // A low box gets fully round ends, a taller one fixed corners. With font height 21, one line
    // gives height 45 and radius 22, two lines give 68 and 23.
    box.radius = box.h > 45 ? 23 : box.h / 2;
    box.x = (kWindowWidth - box.w) / 2;
    box.y = place == ToastPlace::Top ? kToastTop : kToastBottom - box.h;
    return box;
}

void App::setToast(const DrawnText& message) {
    toast.text = shown(message);
    // A new message replaces the one showing and starts its own 2500 ms.
    toast.untilTicks = now() + 2500;
}

void App::modalTitle(const DrawnText& title, int x, int y, int w) {
    centered(title, x + 24, y + 20, w - 48, 42, 28, INK, true);
}

void App::renderModal() {
    // The click rule lets only this dialog's widgets react, and only while it draws.
    struct Live {
        App& app;
        explicit Live(App& a) : app(a) { app.modalWidgetsLive = true; }
        // Clearing the flag in the destructor covers the early return in the switch below as well
        // as the normal end.
        ~Live() { app.modalWidgetsLive = false; }
    } live(*this);

    fill(0, 0, kWindowWidth, kWindowHeight, {10, 15, 24, 126});
    // The contents are drawn from this same rectangle, so they travel with the panel during the
    // slide.
    const PanelRect p = modalPanel(modal, now() - modalAnim.startTicks, modalAnim.closing);
    rounded(p.x, p.y + 6, p.w, p.h, 22, {0, 0, 0, 55});
    rounded(p.x, p.y, p.w, p.h, 22, WHITE);

    switch (modal) {
    case Modal::FolderOptions: renderFolderOptions(p.x, p.y, p.w, p.h); break;
    case Modal::Sound: renderSoundDialog(p.x, p.y, p.w, p.h); break;
    case Modal::CustomBranding: renderCustomBranding(p.x, p.y, p.w, p.h); break;
    case Modal::Export: renderExportDialog(p.x, p.y, p.w, p.h); break;
    case Modal::DeleteNote: renderDeleteDialog(p.x, p.y, p.w, p.h); break;
    case Modal::RemoveFromGallery: renderRemoveFromGallery(p.x, p.y, p.w, p.h); break;
    case Modal::ChooseChannel: renderChooseChannel(p.x, p.y, p.w, p.h); break;
    case Modal::PostToGallery: renderPostToGallery(p.x, p.y, p.w, p.h); break;
    case Modal::GalleryTerms: renderGalleryTerms(p.x, p.y, p.w, p.h); break;
    case Modal::Credits: renderCredits(p.x, p.y, p.w, p.h); break;
    case Modal::TextEntry: renderTextEntry(p.x, p.y, p.w, p.h); break;
    case Modal::EditorOptions: renderEditorOptions(p.x, p.y, p.w, p.h); break;
    case Modal::TakePhoto: renderTakePhoto(p.x, p.y, p.w, p.h); break;
    case Modal::AddPhoto: renderAddPhoto(p.x, p.y, p.w, p.h); break;
    case Modal::UploadPhoto: renderUploadPhoto(p.x, p.y, p.w, p.h); break;
    case Modal::ImportImage: renderImportImage(p.x, p.y, p.w, p.h); break;
    case Modal::UpdateAvailable:
        // The white panel is already painted for every kind, so this one covers it with its own
        // colour and a larger corner radius.
        rounded(p.x, p.y + 7, p.w, p.h, 24, {0, 0, 0, 45});
        rounded(p.x, p.y, p.w, p.h, 24, UPDATE_ORANGE);
        roundedOutline(p.x, p.y, p.w, p.h, 24, 2, WHITE);
        renderUpdateAvailable(p.x, p.y, p.w, p.h);
        break;
    // Leaves before the Close button for kinds with no contents to draw, Modal::None among them.
    default: return;
    }

    // The contents may have closed or replaced the dialog; the Close button belongs to the kind drawn.
    // The webcam worker owns the picture fields until the update collects it: not read meanwhile.
    const bool photoLoaded = camera.thread == nullptr && photo.surface != nullptr && photo.preview != nullptr;
    // modal is read again because the contents may have set it to None. pill comes last so that it
    // isn't called, and can't take a click, when the kind has no common button.
    if (modal != Modal::None && modalHasFrameClose(modal, photoLoaded) &&
        pill("Close", {p.x + p.w - 135, p.y + p.h - 64, 108, 42}, false, 18, "button_on")) {
        // closeModal also ends what the dialog started, such as the branding portal, which setting
        // modal to None would leave running.
        closeModal();
    }
}

void App::renderToast() {
    // The signed difference survives the wrap of the 32-bit tick counter: with an end time of
    // 4294967290 and now() at 5 it is 11, so the toast has expired.
    if (toast.text.empty() || static_cast<std::int32_t>(now() - toast.untilTicks) > 0) return;
    TTF_Font* f = font(19);
    if (f == nullptr) return;
    // Measured as drawn, fallback faces included, so that every line is centred.
    auto width = [this](const std::string& line) { return textSize(line, 19).x; };
    const std::vector<std::string> lines = toastLines(toast.text, width);
    // Text made of white space alone gives no lines; without this an empty box would be drawn.
    if (lines.empty()) return;
    int widest = 0;
    std::vector<int> widths;
    for (const auto& line : lines) {
        widths.push_back(width(line));
        widest = std::max(widest, widths.back());
    }
    const ToastBox box = toastBox(widest, TTF_FontHeight(f), lines.size(), toastPlace(screen.current));
    rounded(box.x, box.y, box.w, box.h, box.radius, {20, 24, 30, 225});
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Each line is centred by its own width, not by the widest. The first starts 10 units
        // below the top, inside the 22 units that toastBox adds to the height.
        rawText(lines[i], (kWindowWidth - widths[i]) / 2, box.y + 10 + static_cast<int>(i) * box.lineHeight, 19, WHITE,
                false);
    }
}
