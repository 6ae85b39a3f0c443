// A started headless App with the Custom Branding dialog at rest, a scripted platform (the chosen
// file, the opened location, a loopback LAN address) and helpers that make small picture files.
#pragma once

#include <gtest/gtest.h>

#include <SDL_image.h>

#include <string>
#include <vector>

#include "base/paths.h"
#include "platform/services.h"
#include "support/app_harness.h"
#include "support/file_bytes.h"
#include "support/loopback_client.h"

namespace brandingtest {

// What the scripted platform answers and what it was asked.
struct Script {
    std::string chosenFile;
    std::vector<std::string> opened;
    bool openSucceeds = true;
    std::string lanAddress = loopback::randomAddress();
};

inline Script& script() {
    static Script current;
    return current;
}

inline desktop::Services scriptedServices() {
    desktop::Services table = desktop::services();
    table.chooseFile = [](SDL_Window*, desktop::FileType, const std::string&) { return script().chosenFile; };
    table.openLocation = [](const std::string& target) {
        script().opened.push_back(target);
        return script().openSucceeds;
    };
    table.lanAddress = []() { return script().lanAddress; };
    return table;
}

// The dialog's widgets, at rest (panel at 330, 130).
constexpr int kPanelX = 330;
constexpr int kPanelY = 130;
struct Point {
    int x;
    int y;
};
constexpr Point kAppNamePill{kPanelX + 47 + 263, kPanelY + 79 + 25};
constexpr Point kSingularPill{kPanelX + 47 + 127, kPanelY + 143 + 25};
constexpr Point kPluralPill{kPanelX + 319 + 127, kPanelY + 143 + 25};
constexpr Point kChooseLogoPill{kPanelX + 47 + 127, kPanelY + 208 + 25};
constexpr Point kRestoreLogoPill{kPanelX + 319 + 127, kPanelY + 208 + 25};
constexpr Point kConfigurePill{kPanelX + 47 + 263, kPanelY + 285 + 24};
constexpr Point kOpenPagePill{kPanelX + 47 + 127, kPanelY + 337 + 23};
constexpr Point kClosePill{kPanelX + 620 - 135 + 54, kPanelY + 460 - 64 + 21};

// A picture file of one colour, written by SDL_image (PNG) or SDL (BMP).
inline std::string writePicture(const std::string& path, int w, int h, Uint32 abgr, bool bmp = false) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ABGR8888);
    SDL_FillRect(surface, nullptr, abgr);
    if (bmp) SDL_SaveBMP(surface, path.c_str());
    else IMG_SavePNG(surface, path.c_str());
    SDL_FreeSurface(surface);
    return path;
}

inline std::string fileText(const std::string& path) {
    const auto bytes = testsupport::readFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

inline int textureWidth(SDL_Texture* texture) {
    int w = 0;
    if (texture != nullptr) SDL_QueryTexture(texture, nullptr, nullptr, &w, nullptr);
    return w;
}

struct BrandingApp {
    AppHarness harness;
    App& app = harness.app();
    // After the harness, whose table (the data folder) this one extends.
    desktop::ScopedServices services{scriptedServices()};

    BrandingApp() {
        script() = Script{};
        EXPECT_TRUE(harness.start());
        harness.advance(600);
        step();
    }
    ~BrandingApp() { SDL_StopTextInput(); }

    void step(std::uint32_t ms = 20) {
        harness.advance(ms);
        harness.frame();
        harness.present();
    }
    // Opens the dialog and lets it slide in (the slide starts with the first frame that draws it).
    void openDialog() {
        app.modal = Modal::CustomBranding;
        step();
        step(200);
    }
    void clickAt(Point at) {
        harness.click(at.x, at.y);
        step();
    }
    std::string dataFile(const std::string& name) const { return base::join(app.dataDir, name); }
};

}  // namespace brandingtest
