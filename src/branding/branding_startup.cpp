// The branding steps of start-up: names and the custom logo's path from the data folder before SDL
// starts, then the busy-indicator frames and the title logo once the renderer exists.
#include <fstream>

#include "app/app.h"
#include "base/paths.h"
#include "branding/branding_files.h"

namespace {

bool canOpen(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return static_cast<bool>(file);
}

}  // namespace

void App::readBrandingSettings() {
    std::vector<std::string> lines;
    if (branding::readNameLines(dataDir, lines)) branding::takeStartupNames(lines, branding);
    branding.saved = {branding.appName, branding.noteWord, branding.notesWord};
    const std::string logo = branding::logoFile(dataDir);
    if (canOpen(logo)) branding.logoPath = logo;
}

void App::loadBrandingImages() {
    // Slot by slot: a custom frame that does not load leaves its slot empty, and the busy indicator
    // then fills it with the built-in frame of the same index.
    for (int i = 0; i < branding::kFrameCount; ++i) {
        const std::string custom = branding::frameFile(dataDir, i);
        if (canOpen(custom)) {
            loading.frames[i] = loadBrandingLogo(custom);
            loading.ownsFrame[i] = loading.frames[i] != nullptr;
        } else {
            loading.frames[i] = image("ui/loading/frog" + std::to_string(i) + ".png");
            loading.ownsFrame[i] = false;
        }
    }

    const std::string logo =
        !branding.logoPath.empty() ? branding.logoPath : base::join(assetDir, "art/tamberlinodefault.png");
    branding.titleLogo = loadBrandingLogo(logo);
    if (branding.titleLogo == nullptr)
        logStartup("title logo could not be decoded: " + logo + " :: " + SDL_GetError());
}
