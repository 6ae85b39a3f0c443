/*
 * Exercises app start from the first log line to the title screen, including the settings files it
 * reads, damaged artwork, and a forced failure at individual steps. Files are planted in the
 * harness's data folder before start is called, because that is when they are read. The failure
 * cases are table driven: a seam names the step to break, and the row lists what must already be
 * running at that point. The nickname reader is also tested by itself, and the last test starts a
 * second app on the same folder to check the stored identity.
 */
#include <gtest/gtest.h>

#include <SDL_image.h>

#include <filesystem>
#include <fstream>

#include "app/startup_files.h"
#include "support/app_harness.h"

namespace {

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << bytes;
}

TEST(Startup, LogsTheStartSequenceAndFadesInTheTitle) {
    AppHarness harness;
    ASSERT_TRUE(harness.start());
    const std::vector<std::string> expected = {"startup: entering init", "startup: identity ready",
                                               "audio ready: 24/24 cues loaded", "startup: initialization complete"};
    // Compares the whole log, so an extra or reordered line fails as well.
    EXPECT_EQ(harness.logLines(), expected);
    App& app = harness.app();
    EXPECT_EQ(app.screen.current, Screen::Title);
    EXPECT_EQ(app.screen.phase, 2);
    EXPECT_EQ(app.screen.startTicks, 1000u);
    EXPECT_TRUE(app.sdlStarted && app.imageStarted && app.fontsStarted && app.audioOpen);
    EXPECT_NE(app.branding.titleLogo, nullptr);
    for (SDL_Texture* frame : app.loading.frames) EXPECT_NE(frame, nullptr);
    EXPECT_EQ(app.library.root, harness.dataDir() + "/tamberlinos");
    EXPECT_TRUE(std::filesystem::is_directory(harness.dataDir() + "/tamberlinos/Tamberlinos"));
    EXPECT_TRUE(std::filesystem::is_directory(harness.dataDir() + "/exports"));
    EXPECT_TRUE(std::filesystem::is_directory(harness.dataDir() + "/import"));
    EXPECT_EQ(std::string(SDL_GetWindowTitle(app.window)), "Tamberlino Studio");
}

TEST(Startup, ASecondStartBeginsAFreshLog) {
    std::string folder;
    {
        AppHarness first;
        ASSERT_TRUE(first.start());
        folder = first.dataDir();
        const auto lines = first.logLines();
        ASSERT_FALSE(lines.empty());
    }
    AppHarness second;
    // Planted before the start: if the log were appended to, "old line" would still come first.
    writeFile(second.dataDir() + "/startup.log", "old line\nanother\n");
    ASSERT_TRUE(second.start());
    const auto lines = second.logLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "startup: entering init");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "startup: entering init"), 1);
}

TEST(Startup, ReadsSettingsFilesBeforeTheWindowOpens) {
    AppHarness harness;
    writeFile(harness.dataDir() + "/nickname.txt", "Pat\r\n");
    // The first number is the default frame rate and the second the onion skin switch, here off.
    writeFile(harness.dataDir() + "/preferences.ini", "20 0 1\n");
    writeFile(harness.dataDir() + "/branding.ini", "Acme Paint\nClip\nClips\n");
    writeFile(harness.dataDir() + "/gallery-terms-accepted-v2", "1\n");
    ASSERT_TRUE(harness.start());
    App& app = harness.app();
    EXPECT_EQ(app.user.nickname, "Pat");
    EXPECT_EQ(app.preferences.defaultFps, 20);
    EXPECT_FALSE(app.preferences.onionSkin);
    EXPECT_EQ(app.branding.appName, "Acme Paint");
    // Taken from the third line of branding.ini, the plural.
    EXPECT_EQ(app.branding.notesWord, "Clips");
    EXPECT_TRUE(app.galleryTermsAccepted);
    EXPECT_EQ(std::string(SDL_GetWindowTitle(app.window)), "Acme Paint");
}

TEST(Startup, AnUndecodableCustomFrameFallsBackToTheBuiltInFrameWhenDrawn) {
    AppHarness harness;
    writeFile(harness.dataDir() + "/branding-loading3.png", "not a picture at all");
    ASSERT_TRUE(harness.start());
    App& app = harness.app();
    EXPECT_EQ(app.loading.frames[3], nullptr);
    app.beginLoading();
    // Picks a tick that is 270 past a multiple of 720, the point in the animation where frame 3 is
    // drawn. The phase comes from the absolute tick, not the time since loading began. With a
    // start of 1000, 2270 % 720 is 110, so the clock is set to 2270 - 110 + 270 = 2430. The result
    // is at least 821 ticks after the start, whatever the start was.
    harness.setTicks(app.loading.startTicks + 1000 + 270 - (app.loading.startTicks + 1000 + 270) % 720 + 270);
    harness.app().renderBusyIndicator();
    // The replacement is made on drawing, not at start, and is borrowed from the image cache, so
    // the slot must not claim ownership of it.
    EXPECT_EQ(app.loading.frames[3], app.image("ui/loading/frog3.png"));
    EXPECT_FALSE(app.loading.ownsFrame[3]);
    app.endLoading();
}

TEST(Startup, AnUndecodableTitleLogoIsLoggedAndTheNameShown) {
    AppHarness harness;
    writeFile(harness.dataDir() + "/branding-logo.png", "garbage bytes");
    ASSERT_TRUE(harness.start());
    EXPECT_EQ(harness.app().branding.titleLogo, nullptr);
    bool logged = false;
    // Matches only up to the separator, since the text after it comes from the image library and
    // may vary.
    for (const auto& line : harness.logLines())
        logged |= line.rfind("title logo could not be decoded: " + harness.dataDir() + "/branding-logo.png :: ", 0) == 0;
    EXPECT_TRUE(logged);
}

TEST(Startup, NoDataFolderFailsWithoutALogFile) {
    AppHarness harness;
    // Must come before start, which asks for the folder; the failure is reported before SDL is
    // initialised.
    AppHarness::reportDataDir("");
    EXPECT_FALSE(harness.start());
    EXPECT_FALSE(harness.app().sdlStarted);
}

// One row per failing step. The flags are the state expected right after the failed start, before
// shutdown is called.
struct FailCase {
    StartupStep step;
    const char* line;  // the last log line
    bool sdl, image, fonts, window;
};

class StartupFailure : public testing::TestWithParam<FailCase> {};

TEST_P(StartupFailure, ExitsWithOneAndReleasesOnlyWhatWasStarted) {
    const FailCase c = GetParam();
    AppHarness harness;
    // The seam has to be set before start, which reads it while going through its steps.
    harness.app().seams.failStartupStep = c.step;
    EXPECT_FALSE(harness.start());
    App& app = harness.app();
    const auto lines = harness.logLines();
    ASSERT_FALSE(lines.empty());
    // Only the beginning is compared, because several of these lines end in a library's own error
    // text.
    EXPECT_EQ(lines.back().rfind(c.line, 0), 0u) << lines.back();
    EXPECT_EQ(app.sdlStarted, c.sdl);
    // True even in the ImageInit row: the image library counts as started although its PNG support
    // was reported as failed, so shutdown still has to close it.
    EXPECT_EQ(app.imageStarted, c.image);
    EXPECT_EQ(app.fontsStarted, c.fonts);
    EXPECT_EQ(app.window != nullptr, c.window);
    EXPECT_EQ(app.renderer, nullptr);
    // A failed start leaves the parts it opened in place, and this call releases them. It must
    // cope with any subset, from nothing at all up to a window without a renderer.
    app.shutdown();
    EXPECT_EQ(SDL_WasInit(0), 0u);
    // TTF_WasInit returns a count of initialisations, so 0 means that each one was matched by a
    // quit.
    EXPECT_EQ(TTF_WasInit(), 0);
    EXPECT_EQ(app.window, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, StartupFailure,
    testing::Values(FailCase{StartupStep::Identity, "startup: identity creation failed", false, false, false, false},
                    FailCase{StartupStep::SdlInit, "startup: SDL_Init failed: ", false, false, false, false},
                    FailCase{StartupStep::ImageInit, "startup: SDL_image PNG initialization failed: ", true, true, false, false},
                    FailCase{StartupStep::FontInit, "startup: TTF_Init failed: ", true, true, false, false},
                    FailCase{StartupStep::Window, "startup: SDL_CreateWindow failed: ", true, true, true, false},
                    FailCase{StartupStep::Renderer, "startup: SDL_CreateRenderer failed: ", true, true, true, true}));

TEST(StartupFiles, NicknameTakesTheFirstLineCutTo24Characters) {
    const testsupport::TempFolder folder;
    const std::string path = folder.file("nickname.txt");
    std::string thirtyTwoByte;
    // 30 characters of two bytes each, 60 bytes in all. Cutting to 24 characters keeps 48 bytes,
    // which shows that the limit counts characters and does not split one.
    for (int i = 0; i < 30; ++i) thirtyTwoByte += "\xC3\xA9";
    struct Case {
        std::string bytes;
        bool taken;
        std::string nickname;
    };
    // An empty first line or invalid UTF-8 is refused, while a line of spaces is accepted as it
    // stands.
    const std::vector<Case> cases = {
        {"Pat\nsecond\n", true, "Pat"},
        {"Pat\r\n", true, "Pat"},
        {thirtyTwoByte + "\n", true, thirtyTwoByte.substr(0, 48)},
        {"\n", false, "Default"},
        {"\r\n", false, "Default"},
        {"bad \xFF byte\n", false, "Default"},
        {"   \n", true, "   "},
    };
    for (const Case& c : cases) {
        writeFile(path, c.bytes);
        // Reset for each case, so a refused file can be seen to leave the caller's value
        // untouched.
        std::string nickname = "Default";
        EXPECT_EQ(readNickname(path, nickname), c.taken) << c.bytes;
        EXPECT_EQ(nickname, c.nickname);
    }
    std::string nickname = "Default";
    EXPECT_FALSE(readNickname(folder.file("missing.txt"), nickname));
}

}  // namespace

namespace {

TEST(StartupIdentity, IsCreatedOnceAndKeptAcrossStarts) {
    AppHarness first;
    ASSERT_TRUE(first.start());
    const std::string wkid = first.app().user.wkid;
    EXPECT_EQ(wkid.size(), 16u);
    // Closes the first app before the second starts, since both use the same process-wide SDL
    // state.
    first.app().shutdown();
    // A second App on the same data folder, as after a restart.
    App second;
    // A bare App gets none of the harness's setup, so the asset folder and software rendering are
    // set here before init.
    second.seams.assetDir = ASSET_SOURCE_DIR;
    second.seams.softwareRenderer = true;
    ASSERT_TRUE(second.init(0, nullptr));
    // An equal value shows that the identity was read back and not generated again.
    EXPECT_EQ(second.user.wkid, wkid);
    second.shutdown();
}

}  // namespace
