// The Custom Branding dialog: the three names, the title logo and the row that starts the branding
// portal, the commits of its name entries, and its key. Every action runs in the frame that draws
// its widget.
#include <string>

#include "app/app.h"
#include "app/colors.h"
#include "app/util.h"
#include "base/paths.h"
#include "branding/branding_files.h"
#include "branding/bundle.h"
#include "platform/desktop.h"

namespace {

constexpr const char* kSeparator = "  \xC2\xB7  ";  // two spaces, a middle dot, two spaces
constexpr const char* kUncleanName = "Branding names cannot contain line breaks or control characters.";

std::string defaultLogo(const App& app) { return base::join(app.assetDir, "art/tamberlinodefault.png"); }

void installTitleLogo(App& app, SDL_Texture* texture, const std::string& path) {
    if (app.branding.titleLogo != nullptr) destroyTexture(app.branding.titleLogo);
    app.branding.titleLogo = texture;
    app.branding.logoPath = path;
}

}  // namespace

void App::renderCustomBranding(int x, int y, int w, int) {
    modalTitle("Custom Branding", x, y, w);
    if (pill(std::string("App name") + kSeparator + branding.appName, {x + 47, y + 79, 526, 51}, false, 17,
             "button_on")) {
        openBrandingNameEntry(TextEntryKind::AppName);
    }
    if (pill(std::string("One note") + kSeparator + branding.noteWord, {x + 47, y + 143, 254, 51}, false, 17,
             "button_on")) {
        openBrandingNameEntry(TextEntryKind::SingularNoteName);
    }
    if (pill(std::string("Multiple notes") + kSeparator + branding.notesWord, {x + 319, y + 143, 254, 51}, false, 17,
             "button_on")) {
        openBrandingNameEntry(TextEntryKind::PluralNoteName);
    }
    if (pill("Choose title logo\xE2\x80\xA6", {x + 47, y + 208, 254, 51}, false, 17, "button_on")) chooseTitleLogo();
    if (pill("Restore default logo", {x + 319, y + 208, 254, 51}, false, 17, "button_on")) restoreDefaultLogo();

    if (portal.server.isRunning()) {
        centered(portal.address + "   \xC2\xB7   Code " + portal.code, x + 47, y + 280, 526, 45, 17, INK, false);
        if (pill("Open transfer page", {x + 47, y + 337, 254, 47}, false, 17, "button_on")) {
            desktop::openLocation(portal.address);
        }
    } else if (pill("Configure from another device", {x + 47, y + 285, 526, 49}, false, 17, "button_on") &&
               !serverStart.pending) {
        requestServerStart(ServerStartTask::BrandingPortal);
    }
}

void App::openBrandingNameEntry(TextEntryKind kind) {
    textEntry.kind = kind;
    textEntry.text = kind == TextEntryKind::AppName            ? branding.appName
                     : kind == TextEntryKind::SingularNoteName ? branding.noteWord
                                                               : branding.notesWord;
    modal = Modal::TextEntry;
    SDL_StartTextInput();
}

void App::commitBrandingName(TextEntryKind kind, const std::string& typed) {
    if (typed.empty()) return;
    // "branding.ini" holds one name a line, and a name is drawn as typed: no control byte, no
    // broken UTF-8 (a paste can bring a tab or a carriage return).
    if (!branding::cleanName(typed)) {
        setToast(kUncleanName);
        return;
    }
    if (kind == TextEntryKind::AppName) branding.appName = utf8BytePrefix(typed, branding::kMaxAppNameBytes);
    else if (kind == TextEntryKind::SingularNoteName) branding.noteWord = utf8BytePrefix(typed, branding::kMaxNoteWordBytes);
    else branding.notesWord = utf8BytePrefix(typed, branding::kMaxNoteWordBytes);
    if (branding::writeNames(dataDir, {branding.appName, branding.noteWord, branding.notesWord}) !=
        branding::FileWrite::Done) {
        setToast("Could not save branding.");
    } else if (window != nullptr) {
        SDL_SetWindowTitle(window, branding.appName.c_str());
    }
}

void App::chooseTitleLogo() {
    const std::string chosen = desktop::chooseFile(window, desktop::FileType::Image, "");
    if (chosen.empty()) return;
    SDL_Texture* texture = loadBrandingLogo(chosen);
    if (texture == nullptr) {
        setToast("The logo could not be loaded.");
        return;
    }
    // Choosing the installed file itself needs no copy: it already is the logo.
    if (!branding::isInstalledLogo(dataDir, chosen)) {
        std::string bytes;
        const bool saved = branding::readWholeFile(chosen, branding::kMinLogoFileBytes, branding::kMaxLogoBytes, bytes) ==
                               branding::FileRead::Done &&
                           branding::writeLogo(dataDir, bytes) == branding::FileWrite::Done;
        if (!saved) {
            destroyTexture(texture);
            setToast("Could not save the logo.");
            return;
        }
    }
    installTitleLogo(*this, texture, branding::logoFile(dataDir));
}

void App::restoreDefaultLogo() {
    SDL_Texture* texture = loadBrandingLogo(defaultLogo(*this));
    if (texture == nullptr) return;
    if (!branding::removeLogo(dataDir)) {
        destroyTexture(texture);
        setToast("Could not restore the default logo.");
        return;
    }
    installTitleLogo(*this, texture, "");
}

void App::customBrandingKeys(std::uint32_t pressed) {
    if ((pressed & PadButton::B) != 0 &&
        !(serverStart.pending && serverStart.task == ServerStartTask::BrandingPortal)) {
        stopBrandingPortal();
        modal = Modal::None;
    }
}

void App::stopBrandingPortal() {
    portal.server.stop();
    portal.address.clear();
    portal.code.clear();
}
