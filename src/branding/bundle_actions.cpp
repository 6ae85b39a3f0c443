// "Import Branding" and "Export Branding" of the Settings screen: a branding bundle into the data
// folder's branding files (applied at the next start), and the branding in effect out to a file.
#include "app/app.h"
#include "base/paths.h"
#include "branding/branding_files.h"
#include "branding/bundle.h"
#include "platform/desktop.h"

void App::importBranding() {
    const std::string path = desktop::chooseFile(window, desktop::FileType::Branding, "");
    if (path.empty()) return;
    branding::Bundle bundle;
    std::string error;
    if (!branding::readConfig(path, bundle, error)) {
        setToast(error);
        return;
    }
    const branding::Names names{bundle.app, bundle.singular, bundle.plural};
    if (const std::string refusal = branding::namesRefusal(names, branding::kBundleLabels); !refusal.empty()) {
        setToast(refusal);
        return;
    }
    const std::string logo(bundle.logo.begin(), bundle.logo.end());
    switch (branding::stageImportLogo(dataDir, logo)) {
    case branding::FileWrite::OpenFailed: setToast("Could not stage the imported logo"); return;
    case branding::FileWrite::WriteFailed:
    case branding::FileWrite::FinishFailed:
    case branding::FileWrite::CheckFailed:
        branding::removeImportStaging(dataDir);
        setToast("Could not write the imported logo");
        return;
    case branding::FileWrite::Done: break;
    }
    SDL_Texture* check = loadBrandingLogo(branding::importStagingFile(dataDir));
    if (check == nullptr) {
        branding::removeImportStaging(dataDir);
        setToast("The imported logo is not a valid image");
        return;
    }
    destroyTexture(check);
    if (branding::writeNames(dataDir, names) != branding::FileWrite::Done) {
        branding::removeImportStaging(dataDir);
        setToast("Could not save imported branding");
        return;
    }
    // They apply at the next start; until then the dialog and every change start from them.
    branding.saved = names;
    // The staged logo is complete and checked: a rename puts it in place whole.
    if (!branding::installStagedLogo(dataDir)) {
        branding::removeImportStaging(dataDir);
        setToast("Branding was loaded, but the title logo could not be saved");
        return;
    }
    portal.status = "Branding imported. Restart the app for changes to apply.";
    setToast(portal.status);
}

void App::exportBranding() {
    // The saved names: after a portal save or an import they are the ones the logo goes with.
    branding::Bundle bundle;
    bundle.app = branding.saved.app;
    bundle.singular = branding.saved.singular;
    bundle.plural = branding.saved.plural;
    const std::string logoFile =
        branding.logoPath.empty() ? base::join(assetDir, "art/tamberlinodefault.png") : branding.logoPath;
    std::string bytes;
    switch (branding::readWholeFile(logoFile, 1, branding::kMaxLogoBytes, bytes)) {
    case branding::FileRead::Done: break;
    case branding::FileRead::BadSize: setToast("The current title logo has an invalid size"); return;
    default: setToast("Could not read the current title logo"); return;
    }
    bundle.logo.assign(bytes.begin(), bytes.end());
    const std::string path = desktop::chooseFile(window, desktop::FileType::Branding, "branding.config");
    if (path.empty()) return;
    std::string error;
    if (branding::writeConfig(path, bundle, error)) setToast("Branding exported.");
    else setToast(error);
}
