// The transfer page end to end: the app (headless harness) starts its own server from its dialogs
// on a loopback address, and Debian's chromium, driven by playwright-core (app_transfer.mjs),
// pairs with the code the dialog shows and sends a sound or a photo while the app runs its frames.
#include <gtest/gtest.h>

#include <SDL_image.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>

#include "editor/dialog_click.h"
#include "support/app_harness.h"
#include "support/file_bytes.h"
#include "support/loopback_client.h"
#include "support/peer_driver.h"

namespace {

namespace fs = std::filesystem;

class AppTransferBrowser : public testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(std::string(PEER_DIR) + "/node_modules/playwright-core")) {
            GTEST_FAIL() << "playwright-core is missing: run scripts/setup test";
        }
        ASSERT_TRUE(harness.start());
        harness.advance(600);
        step();
    }

    App& app() { return harness.app(); }

    void step() {
        harness.frame();
        harness.present();
        harness.advance(16);
    }

    void openNote(std::size_t frames, std::uint64_t current) {
        app().note.document = dulk::Document{};
        app().note.document.frames.resize(frames);
        app().note.open = true;
        editor_test::makeSavable(app());
        app().editor.frame = current;
        app().editor.layer = 0;
        app().noteReplaced();
        app().screen.current = Screen::Canvas;
    }

    // Presses a button of the open dialog, at a point of its panel, and lets the start be announced.
    // A loopback address that another test holds is given up for a new one.
    void startFromDialog(const std::function<void()>& open, int x, int y,
                         const std::function<void(int, int, int, int)>& contents) {
        for (int attempt = 0; attempt < 20; ++attempt) {
            lan = loopback::randomAddress();
            AppHarness::reportLanAddress(lan);
            open();
            editor_test::panelClick(app(), x, y, contents);
            step();
            if (app().upload.server.isRunning()) return;
            ASSERT_EQ(app().upload.status.rfind("Could not listen on ", 0), 0u) << app().upload.status;
            app().closeModal();
        }
        FAIL() << "no free loopback address";
    }

    void startSoundPage() {
        startFromDialog([this] { app().openAudioMenu(); }, 100, 110,
                        [this](int px, int py, int w, int h) { app().renderSoundDialog(px, py, w, h); });
        ASSERT_EQ(app().toast.text, "Sound upload page is ready on your local network");
    }

    void startPhotoPage() {
        startFromDialog([this] { app().modal = Modal::AddPhoto; }, 100, 230,
                        [this](int px, int py, int w, int h) { app().renderAddPhoto(px, py, w, h); });
        ASSERT_EQ(app().modal, Modal::UploadPhoto);
        ASSERT_EQ(app().toast.text, "Photo upload page is ready on your local network");
    }

    // The dialog as it stands, once its slide-in is over.
    void screenshot(const std::string& name) {
        harness.advance(600);
        harness.frame();
        std::cout << "screenshot: " << harness.screenshot(name) << "\n";
        harness.present();
    }

    // Runs the page driver while the app keeps updating; beforeUpdate runs ahead of every update.
    std::map<std::string, std::string> drive(const std::string& kind, const std::string& choice,
                                             const std::function<void()>& beforeUpdate = [] {}) {
        const std::string shots = std::string(TEST_BUILD_DIR) + "/screenshots";
        std::filesystem::create_directories(shots);
        const testsupport::DriverRun run = testsupport::runDriverWhile(
            {NODE_PROGRAM, std::string(PEER_DIR) + "/app_transfer.mjs", kind, app().upload.address + "/",
             app().upload.code, choice, work.path().string(), shots},
            work.file("driver.txt"), [&] {
                beforeUpdate();
                step();
                SDL_Delay(2);
            });
        EXPECT_TRUE(run.finished) << "the page driver did not finish";
        EXPECT_TRUE(run.succeeded) << run.output;
        return testsupport::parseDriverReport(run.output);
    }

    // Transfer files left in the import folder.
    std::vector<std::string> transferFiles() {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(app().importDir)) {
            const std::string name = entry.path().filename().string();
            if (name.find("-transfer") != std::string::npos) names.push_back(name);
        }
        return names;
    }

    static std::string lastReply(const std::string& replies) {
        const std::size_t end = replies.rfind('"');
        const std::size_t start = end == std::string::npos ? end : replies.rfind('"', end - 1);
        return start == std::string::npos ? std::string() : replies.substr(start + 1, end - start - 1);
    }

    AppHarness harness;
    testsupport::TempFolder work;
    std::string lan;
};

TEST_F(AppTransferBrowser, ASoundSentForSE2LandsInTheTrack) {
    openNote(2, 0);
    startSoundPage();
    EXPECT_EQ(app().upload.address, "http://" + lan + ":8766");
    screenshot("sound_dialog_receiving");
    auto report = drive("sound", "2");
    EXPECT_EQ(report["title"], "\"Audio upload\"");
    EXPECT_EQ(report["verdict"], "\"status ok\"") << report["statusLine"];
    EXPECT_EQ(lastReply(report["statusReplies"]), "imported") << report["statusReplies"];
    ASSERT_GE(app().note.document.tracks.size(), 3u);
    EXPECT_EQ(app().note.document.tracks[2].name, "SE2");
    EXPECT_EQ(app().toast.text, "Imported SE2 from PC to SE2");
    // Half a second of mono at 48 kHz arrives as stereo.
    EXPECT_EQ(app().note.document.tracks[2].samples.size(), 48000u);
    EXPECT_EQ(app().upload.status, "SE2 added from your PC.");
    EXPECT_TRUE(transferFiles().empty());
}

TEST_F(AppTransferBrowser, APhotoSentForLayerDLandsInTheCurrentFrameAndUndoes) {
    openNote(3, 1);
    app().note.document.frames[1].layers[3][5] = 9;
    const std::vector<std::uint8_t> before = app().note.document.frames[1].layers[3];
    startPhotoPage();
    EXPECT_EQ(app().upload.address, "http://" + lan + ":8766");
    screenshot("upload_photo_dialog_receiving");
    int converting = 0;
    auto report = drive("photo", "3", [&] {
        if (app().photo.converting) ++converting;
    });
    EXPECT_EQ(report["title"], "\"Photo import\"");
    EXPECT_EQ(report["verdict"], "\"status ok\"") << report["statusLine"];
    EXPECT_EQ(lastReply(report["statusReplies"]), "imported") << report["statusReplies"];
    // The update that takes the photo converts its first rows, and 89 more finish it.
    EXPECT_GE(converting, 1);
    EXPECT_LE(converting, 89);
    EXPECT_EQ(app().editor.layer, 3);
    const auto& layer = app().note.document.frames[1].layers[3];
    EXPECT_NE(layer, before);
    EXPECT_NE(layer[180 * 640 + 200], 0);  // the red band, scaled to the page's canvas
    EXPECT_EQ(app().toast.text, "Photo imported to layer D");
    EXPECT_TRUE(transferFiles().empty());
    app().undo();
    EXPECT_EQ(app().note.document.frames[1].layers[3], before);
}

// New notes draw on layer A, which is drawn in front of the others. A phone that sends a photo with
// the page's defaults puts it on the back layer: the drawing stays whole, in front of the photo.
TEST_F(AppTransferBrowser, APhotoWithThePagesDefaultsLandsBehindTheDrawingOnLayerA) {
    openNote(2, 1);
    for (int x = 100; x < 200; ++x) app().note.document.frames[1].layers[0][180 * 640 + x] = 4;
    const std::vector<std::uint8_t> drawing = app().note.document.frames[1].layers[0];
    startPhotoPage();
    auto report = drive("phone", "-");
    EXPECT_EQ(report["codeFieldFits"], "true");
    EXPECT_EQ(report["layerShown"], "\"D \xC2\xB7 Back\"");
    EXPECT_EQ(report["verdict"], "\"status ok\"") << report["statusLine"];
    EXPECT_EQ(app().toast.text, "Photo imported to layer D");
    EXPECT_EQ(app().note.document.frames[1].layers[0], drawing);
    EXPECT_NE(app().note.document.frames[1].layers[3][180 * 640 + 150], 0);  // the photo, behind the line
    // The dialog after the photo: the address, "Connected" under it, and the outcome.
    screenshot("upload_photo_dialog_connected");
    EXPECT_EQ(app().upload.status, "Photo added to your Tamberlino.");
}

// A camera's picture is far larger than the canvas: at the default size it fits the page's canvas
// whole (600 x 360), as the desktop import fits at 100 %.
TEST_F(AppTransferBrowser, A4000By3000JpegFitsTheCanvasWholeAtTheDefaultSize) {
    SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormat(0, 4000, 3000, 32, SDL_PIXELFORMAT_ABGR8888);
    ASSERT_NE(picture, nullptr);
    SDL_FillRect(picture, nullptr, 0xFFDC1E1Eu);
    const SDL_Rect inner{100, 100, 3800, 2800};
    SDL_FillRect(picture, &inner, 0xFF1E1EDCu);
    ASSERT_EQ(IMG_SaveJPG(picture, work.file("large.jpg").c_str(), 90), 0) << IMG_GetError();
    SDL_FreeSurface(picture);
    openNote(1, 0);
    startPhotoPage();
    auto report = drive("fit", "-");
    EXPECT_EQ(report["size"], "\"100\"");
    EXPECT_EQ(report["verdict"], "\"status ok\"") << report["statusLine"];
    // 4000 x 3000 at 0.12 is 480 x 360, centred on the page's canvas at x 60, which the app places at
    // canvas column 20: the picture covers columns 80 to 559 and every row.
    const auto& layer = app().note.document.frames[0].layers[3];
    for (int y : {0, 180, 359}) {
        EXPECT_EQ(layer[y * 640 + 79], 0) << y;
        EXPECT_NE(layer[y * 640 + 80], 0) << y;
        EXPECT_NE(layer[y * 640 + 559], 0) << y;
        EXPECT_EQ(layer[y * 640 + 560], 0) << y;
    }
    EXPECT_NE(layer[320], 0);
    EXPECT_NE(layer[359 * 640 + 320], 0);
}

// Closing the dialog and opening it again ends the page's session (a new code and token): the page
// offers the code field again, keeps the chosen picture, pairs with the new code and sends.
TEST_F(AppTransferBrowser, AfterTheDialogIsReopenedThePageAsksForTheNewCodeAndSendsAgain) {
    openNote(1, 0);
    startPhotoPage();
    const std::string firstCode = app().upload.code;
    bool reopened = false;
    std::uint32_t lastLook = 0;
    auto report = drive("reopen", "-", [&] {
        if (reopened || SDL_GetTicks() - lastLook < 100) return;
        lastLook = SDL_GetTicks();
        const auto output = testsupport::readFileBytes(work.file("driver.txt"));
        if (std::string(output.begin(), output.end()).find("reopen=") == std::string::npos) return;
        reopened = true;
        app().closePhotoDialog(false);
        step();
        for (int attempt = 0; attempt < 20 && !app().upload.server.isRunning(); ++attempt) {
            app().closeModal();
            app().modal = Modal::AddPhoto;
            editor_test::panelClick(app(), 100, 230, [this](int px, int py, int w, int h) {
                app().renderAddPhoto(px, py, w, h);
            });
            step();
        }
        testsupport::writeFileBytes(work.file("code.txt"),
                                    std::vector<std::uint8_t>(app().upload.code.begin(), app().upload.code.end()));
    });
    ASSERT_TRUE(reopened);
    EXPECT_NE(app().upload.code, firstCode);
    EXPECT_NE(report["pairStatus"].find("was closed or opened again. Enter the code it shows now."), std::string::npos)
        << report["pairStatus"];
    EXPECT_EQ(report["uploadPanelHidden"], "true");
    EXPECT_EQ(report["pictureKept"], "true");
    EXPECT_EQ(report["verdict"], "\"status ok\"") << report["statusLine"];
    EXPECT_EQ(app().toast.text, "Photo imported to layer D");
}

struct Rejection {
    const char* name;
    const char* kind;
    const char* status;
};

class AppTransferRejection : public AppTransferBrowser, public testing::WithParamInterface<Rejection> {};

TEST_P(AppTransferRejection, IsReportedToThePageAndLeavesNoFiles) {
    const Rejection& c = GetParam();
    const std::string name = c.name;
    std::function<void()> beforeUpdate = [] {};
    bool truncated = false;
    if (name == "NoOpenNote") {
        // The page started while no note is open.
        lan = harness.startLanServer(ServerStartTask::SoundPage);
        ASSERT_FALSE(lan.empty());
    } else {
        openNote(1, 0);
        app().note.document.metadata.locked = name == "LockedNote";
        startPhotoPage();
        if (name == "ShortPhoto") {
            // The stored photo loses its last byte before the app looks at it.
            beforeUpdate = [&] {
                int slot = -1;
                if (!truncated && app().upload.server.takeCompletedUpload(slot) && slot == 4) {
                    fs::resize_file(fs::path(app().importDir) / "photo-transfer.rgba", 600 * 360 * 4 - 1);
                    truncated = true;
                }
            };
        }
    }
    const std::vector<std::uint8_t> before = app().note.open ? app().note.document.frames[0].layers[1] : std::vector<std::uint8_t>{};
    auto report = drive(c.kind, "1", beforeUpdate);
    EXPECT_EQ(report["verdict"], "\"status error\"");
    EXPECT_EQ(lastReply(report["statusReplies"]), "rejected") << report["statusReplies"];
    EXPECT_EQ(app().upload.status, c.status);
    EXPECT_TRUE(transferFiles().empty());
    EXPECT_FALSE(app().photo.converting);
    EXPECT_TRUE(app().photo.pixels.empty());
    if (app().note.open) {
        EXPECT_EQ(app().note.document.frames[0].layers[1], before);
        EXPECT_FALSE(app().note.dirty);
    }
    if (name == "ShortPhoto") {
        EXPECT_TRUE(truncated);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AppTransferRejection,
    testing::Values(Rejection{"NoOpenNote", "sound", "That WAV could not be added. Check its duration and format."},
                    Rejection{"ShortPhoto", "photo", "That image could not be imported."},
                    Rejection{"LockedNote", "photo", "That Tamberlino is locked."}),
    [](const testing::TestParamInfo<Rejection>& param) { return std::string(param.param.name); });

}  // namespace
