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

branding::NameField fieldOf(TextEntryKind kind) {
    return kind == TextEntryKind::AppName            ? branding::NameField::App
           : kind == TextEntryKind::SingularNoteName ? branding::NameField::Singular
                                                     : branding::NameField::Plural;
}

std::string& savedName(branding::Names& names, branding::NameField field) {
    return field == branding::NameField::App ? names.app
           : field == branding::NameField::Singular ? names.singular
                                                    : names.plural;
}

std::string defaultLogo(const App& app) { return base::join(app.assetDir, "art/tamberlinodefault.png"); }

void installTitleLogo(App& app, SDL_Texture* texture, const std::string& path) {
    if (app.branding.titleLogo != nullptr) destroyTexture(app.branding.titleLogo);
    app.branding.titleLogo = texture;
    app.branding.logoPath = path;
}

}  // namespace

void App::renderCustomBranding(int x, int y, int w, int) {
    modalTitle("Custom Branding", x, y, w);
    // The saved names: after a portal save or an import they are what the next start shows.
    if (pill(asWritten(std::string("App name") + kSeparator + branding.saved.app), {x + 47, y + 79, 526, 51}, false, 17,
             "button_on")) {
        openBrandingNameEntry(TextEntryKind::AppName);
    }
    if (pill(asWritten(std::string("One note") + kSeparator + branding.saved.singular), {x + 47, y + 143, 254, 51}, false, 17,
             "button_on")) {
        openBrandingNameEntry(TextEntryKind::SingularNoteName);
    }
    if (pill(asWritten(std::string("Multiple notes") + kSeparator + branding.saved.plural), {x + 319, y + 143, 254, 51}, false,
             17, "button_on")) {
        openBrandingNameEntry(TextEntryKind::PluralNoteName);
    }
    if (pill("Choose title logo\xE2\x80\xA6", {x + 47, y + 208, 254, 51}, false, 17, "button_on")) chooseTitleLogo();
    if (pill("Restore default logo", {x + 319, y + 208, 254, 51}, false, 17, "button_on")) restoreDefaultLogo();

    if (portal.server.isRunning()) {
        // A device that is connected needs no new code; otherwise a lockout is said where the code
        // is: locked for some devices, the code still pairs the others; locked for all, it pairs nobody.
        const bool connected = portal.server.isConnected();
        const transfer::PairingLock lock = connected ? transfer::PairingLock::None : portal.server.pairingLock();
        const std::string code =
            lock == transfer::PairingLock::Everyone ? std::string() : "   \xC2\xB7   Code " + portal.code;
        if (lock == transfer::PairingLock::None) {
            centered(portal.address + code, x + 47, y + 280, 526, 45, 17, INK, false);
        } else {
            centered(portal.address + code, x + 47, y + 268, 526, 30, 17, INK, false);
        }
        if (pill("Open portal in browser", {x + 47, y + 337, 254, 47}, false, 17, "button_on")) openPortalPage();
        // A paired page polls every 2 s, so a device is connected while it was heard from lately.
        if (!pairingLockNotice(lock, ServerStartTask::BrandingPortal, {x + 47, y + 298, 526, 16},
                               {x + 319, y + 337, 254, 47}, true)) {
            centered(connected ? "Device connected" : "Waiting for a device\xE2\x80\xA6", x + 319, y + 337, 254, 47, 17,
                     connected ? GREEN : GRAY, connected);
        }
    } else if (pill("Configure from another device", {x + 47, y + 285, 526, 49}, false, 17, "button_on") &&
               !serverStart.pending) {
        requestServerStart(ServerStartTask::BrandingPortal);
    }
}

void App::openBrandingNameEntry(TextEntryKind kind) {
    openTextEntry(kind, savedName(branding.saved, fieldOf(kind)));
}

bool App::commitBrandingName(TextEntryKind kind, const std::string& typed) {
    if (typed.empty()) return true;
    const branding::NameField field = fieldOf(kind);
    if (const std::string refusal = branding::nameRefusal(typed, field, branding::kEntryLabels); !refusal.empty()) {
        setToast(refusal);
        return false;
    }
    // The in-app names apply at once; the other two are written as saved, which keeps names that a
    // portal save or an import stored for the next start.
    std::string& inEffect = field == branding::NameField::App        ? branding.appName
                           : field == branding::NameField::Singular ? branding.noteWord
                                                                    : branding.notesWord;
    inEffect = typed;
    branding::Names next = branding.saved;
    savedName(next, field) = typed;
    if (branding::writeNames(dataDir, next) != branding::FileWrite::Done) {
        setToast("Could not save branding.");
        return true;
    }
    branding.saved = next;
    if (window != nullptr) SDL_SetWindowTitle(window, branding.appName.c_str());
    return true;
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
    setToast("Title logo changed.");
}

void App::openPortalPage() {
    if (desktop::openLocation(portal.address)) setToast("Opening the branding portal in your browser\xE2\x80\xA6");
    else setToast("No browser could be opened. Open " + portal.address + " in a browser.");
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
