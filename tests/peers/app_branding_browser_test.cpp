// The branding portal end to end: the program (headless harness) starts its own portal from the
// Custom Branding dialog on a loopback address, Debian's chromium (playwright-core, the "app"
// scenario of branding_portal.mjs) pairs with the code the dialog shows and saves names, a PNG
// logo and an animated GIF while the program runs its frames; then the program starts again on
// the same data folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <memory>

#include "app/shell_screens.h"
#include "app/shell_types.h"
#include "support/app_harness.h"
#include "support/file_bytes.h"
#include "support/loopback_client.h"
#include "support/peer_driver.h"
#include "support/run_command.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using testsupport::shellQuote;

constexpr int kPanelX = 330;
constexpr int kPanelY = 130;
// The colours of the animation's eight frames, as a Python list.
constexpr const char* kFrameColours =
    "[(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0), (0, 255, 255), (255, 0, 255), (255, 255, 255), "
    "(128, 128, 128)]";

class AppBrandingBrowser : public testing::Test {
protected:
    testsupport::TempFolder data;
    testsupport::TempFolder work;
    std::unique_ptr<AppHarness> harness = std::make_unique<AppHarness>(data.path().string());

    void SetUp() override {
        if (!fs::exists(std::string(PEER_DIR) + "/node_modules/playwright-core")) {
            GTEST_FAIL() << "playwright-core is missing: run scripts/setup test";
        }
        // The pictures the browser sends, made by PIL: a 40 x 30 logo and an eight-frame 2:1 GIF of a
        // square that moves one step to the right and changes colour in each frame. PIL stores the
        // frames after the first as the changed part alone, so each stored frame is what the
        // frames before it left, with the new part laid over.
        python("import sys\n"
               "from PIL import Image\n"
               "work = sys.argv[1]\n"
               "Image.new('RGBA', (40, 30), (20, 120, 220, 255)).save(work + '/logo.png')\n"
               "colours = " + std::string(kFrameColours) + "\n"
               "frames = []\n"
               "for i, c in enumerate(colours):\n"
               "    frame = Image.new('RGB', (200, 100), (40, 40, 40))\n"
               "    frame.paste(c, (20 * i + 10, 40, 20 * i + 30, 60))\n"
               "    frames.append(frame)\n"
               "frames[0].save(work + '/loading.gif', save_all=True, append_images=frames[1:], duration=100, loop=0)\n");
        ASSERT_TRUE(harness->start());
        harness->advance(600);
        step();
    }

    App& app() { return harness->app(); }

    void step(std::uint32_t ms = 16) {
        harness->frame();
        harness->present();
        harness->advance(ms);
    }

    void click(int x, int y) {
        harness->click(kPanelX + x, kPanelY + y);
        step();
    }

    std::string python(const std::string& script, const std::string& extra = "") {
        std::string output;
        const int status = testsupport::runCommand(std::string(TEST_PYTHON) + " -c " + shellQuote(script) + " " +
                                                       shellQuote(work.path().string()) + " " + extra + " 2>&1",
                                                   output);
        EXPECT_EQ(status, 0) << output;
        return output;
    }

    // The dialog as the Settings button opens it, slid in; then "Configure from another device" on a
    // loopback address (another one when a parallel test holds the first).
    void startPortalFromTheDialog() {
        app().modal = Modal::CustomBranding;
        step();
        step(200);
        for (int attempt = 0; attempt < 20 && !app().portal.server.isRunning(); ++attempt) {
            AppHarness::reportLanAddress(loopback::randomAddress());
            click(47 + 263, 285 + 24);
            step();
        }
        ASSERT_TRUE(app().portal.server.isRunning()) << app().portal.status;
    }

    std::string screenshot(const std::string& name) {
        harness->frame();
        const std::string path = harness->screenshot(name);
        harness->present();
        std::cout << "screenshot: " << path << "\n";
        return path;
    }

    // Runs the page driver while the program keeps running its frames; the dialog is shot once it
    // shows the paired device.
    std::map<std::string, std::string> drive(const std::string& scenario) {
        bool shot = false;
        const testsupport::DriverRun run = testsupport::runDriverWhile(
            {NODE_PROGRAM, std::string(PEER_DIR) + "/branding_portal.mjs", scenario, app().portal.address + "/",
             app().portal.code, work.path().string()},
            work.file("driver.txt"), [this, &shot] {
                if (!shot && app().portal.server.isConnected() && app().modal == Modal::CustomBranding) {
                    shot = true;
                    screenshot("custom_branding_device_connected");
                }
                step();
                SDL_Delay(2);
            });
        EXPECT_TRUE(run.finished) << "the page driver did not finish";
        EXPECT_TRUE(run.succeeded) << run.output;
        // The save raised the portal's flag as its last step: one more frame takes it up.
        step();
        return testsupport::parseDriverReport(run.output);
    }

    std::string dataFile(const std::string& name) const { return data.file(name); }
};

TEST_F(AppBrandingBrowser, APortalSaveIsTakenUpAtOnceAndAppliedAtTheNextStart) {
    startPortalFromTheDialog();
    EXPECT_EQ(app().toast.text, "Branding portal is ready on your local network");
    EXPECT_TRUE(loopback::isLoopback(app().portal.address.substr(7, app().portal.address.rfind(':') - 7)))
        << app().portal.address;
    EXPECT_EQ(app().portal.code.size(), 7u);
    screenshot("branding_portal_dialog");

    auto report = drive("app");
    EXPECT_EQ(report["initialNames"], "[\"Tamberlino Studio\",\"Tamberlino\",\"Tamberlinos\"]");
    EXPECT_EQ(report["saveStatus"], "\"Branding saved.\"");

    // The pick-up: status and toast (the dialog is open), the logo installed for the next start.
    EXPECT_EQ(app().portal.status, "Branding saved. Restart the app for changes to apply.");
    EXPECT_EQ(app().toast.text, app().portal.status);
    EXPECT_EQ(testsupport::readFileBytes(dataFile("branding-logo.png")), testsupport::readFileBytes(work.file("logo.png")));
    EXPECT_EQ(app().branding.logoPath, dataFile("branding-logo.png"));
    EXPECT_EQ(app().branding.appName, "Tamberlino Studio");
    for (int i = 0; i < 8; ++i) {
        EXPECT_TRUE(app().loading.ownsFrame[i]) << i;
        int w = 0;
        int h = 0;
        SDL_QueryTexture(app().loading.frames[i], nullptr, nullptr, &w, &h);
        EXPECT_EQ(w, 64);
        EXPECT_EQ(h, 64);
        EXPECT_TRUE(fs::exists(dataFile("branding-loading" + std::to_string(i) + ".png"))) << i;
    }
    for (const auto& entry : fs::directory_iterator(data.path())) {
        EXPECT_NE(entry.path().extension(), ".pending") << entry.path();  // every pending form taken up
    }
    EXPECT_EQ(std::string(SDL_GetWindowTitle(app().window)), "Tamberlino Studio");
    screenshot("branding_portal_saved");

    // The eight stored frames are the animation's eight moments, in order: frame i has the square of
    // colour i at its place (the 200 x 100 picture is 64 x 32 in the middle of the frame, scale 0.32)
    // and the background where the square stood before.
    EXPECT_EQ(python("import sys\n"
                     "from PIL import Image\n"
                     "colours = " + std::string(kFrameColours) + "\n"
                     "near = lambda p, c: max(abs(a - b) for a, b in zip(p, c)) <= 3\n"
                     "for i in range(8):\n"
                     "    im = Image.open(sys.argv[2] + '/branding-loading%d.png' % i).convert('RGB')\n"
                     "    square = im.getpixel((round(0.32 * (20 * i + 20)), 32))\n"
                     "    before = im.getpixel((round(0.32 * (20 * i)), 32)) if i else (40, 40, 40)\n"
                     "    print(i, near(square, colours[i]), near(before, (40, 40, 40)))\n",
                     shellQuote(data.path().string())),
              "0 True True\n1 True True\n2 True True\n3 True True\n4 True True\n5 True True\n6 True True\n"
              "7 True True\n");
    // The busy indicator shows the new frames at once: each frame's middle, as PIL reads the file,
    // is what the indicator draws while that frame is up (no veil over its opaque middle).
    const std::string middles = python(
        "import sys\n"
        "from PIL import Image\n"
        "for i in range(8):\n"
        "    print(*Image.open(sys.argv[2] + '/branding-loading%d.png' % i).convert('RGBA').getpixel((32, 32)))\n",
        shellQuote(data.path().string()));
    std::istringstream expected(middles);
    app().modal = Modal::None;
    step();
    step(400);
    app().beginLoading();
    harness->advance(1300);
    for (int i = 0; i < 8; ++i) {
        // The indicator shows frame (ticks / 90) % 8.
        const std::uint32_t ticks = app().now();
        harness->setTicks(ticks + ((static_cast<std::uint32_t>(i) + 8 - (ticks / 90) % 8) % 8) * 90);
        harness->frame();
        const SDL_Color drawn = harness->pixel(kWindowWidth - kBusyFigureSize / 2, kBusyFigureFoot - kBusyFigureSize / 2);
        if (i == 0) harness->screenshot("branding_busy_indicator_frames");
        harness->present();
        int r = 0, g = 0, b = 0, a = 0;
        expected >> r >> g >> b >> a;
        EXPECT_EQ(a, 255) << i;
        EXPECT_EQ((std::vector<int>{drawn.r, drawn.g, drawn.b}), (std::vector<int>{r, g, b})) << "frame " << i;
        harness->advance(90);
    }
    app().endLoading();

    // An in-app edit of one name after the save keeps the two others the phone saved; the dialog
    // showed the saved names to start from.
    app().modal = Modal::CustomBranding;
    step();
    step(200);
    click(47 + 127, 143 + 25);
    ASSERT_EQ(app().modal, Modal::TextEntry);
    EXPECT_EQ(app().textEntry.text, "Clip");
    app().textEntry.text = "Reel";
    harness->key(SDLK_RETURN, true);
    step();
    harness->key(SDLK_RETURN, false);
    step();
    EXPECT_EQ(app().modal, Modal::CustomBranding);
    const auto ini = testsupport::readFileBytes(dataFile("branding.ini"));
    EXPECT_EQ(std::string(ini.begin(), ini.end()), "My App\nReel\nClips\n");
    app().modal = Modal::None;
    step();

    // The program starts again on the same data folder.
    harness.reset();
    harness = std::make_unique<AppHarness>(data.path().string());
    ASSERT_TRUE(harness->start());
    harness->advance(600);
    step();
    EXPECT_EQ(std::string(SDL_GetWindowTitle(app().window)), "My App");
    EXPECT_EQ(app().branding.noteWord, "Reel");
    EXPECT_EQ(app().branding.notesWord, "Clips");
    EXPECT_EQ(app().brandString("Welcome to Tamberlino Studio: 3 Tamberlinos"), "Welcome to My App: 3 Clips");
    int w = 0;
    int h = 0;
    SDL_QueryTexture(app().branding.titleLogo, nullptr, nullptr, &w, &h);
    EXPECT_EQ(w, 40);
    EXPECT_EQ(h, 30);
    const SDL_Rect logo = titleLogoRect(40, 30);
    harness->frame();
    const SDL_Color middle = harness->pixel(logo.x + logo.w / 2, logo.y + logo.h / 2);
    std::cout << "screenshot: " << harness->screenshot("branding_restart_title") << "\n";
    harness->present();
    EXPECT_EQ((std::vector<int>{middle.r, middle.g, middle.b}), (std::vector<int>{20, 120, 220}));
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(app().loading.ownsFrame[i]) << i;

    // The texts use the new names: the library and the Custom Branding dialog.
    app().screen.current = Screen::Library;
    app().screen.target = Screen::Library;
    step(600);
    screenshot("branding_restart_library");
    app().modal = Modal::CustomBranding;
    step();
    step(200);
    screenshot("branding_restart_dialog");
}

}  // namespace
