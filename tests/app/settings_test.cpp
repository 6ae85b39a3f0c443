/*
 * Checks the settings screen's text and slider arithmetic directly, then drives the whole screen
 * with simulated mouse input and inspects app state, toasts and files in the data folder. The
 * screen tests run on a fixture that swaps in scripted platform answers before it shows the
 * screen. Those answers travel through two function-level statics: a test puts a path in one
 * before a click that opens a file dialog, and reads from the other which folder was asked about.
 * A click takes effect only once a frame has run, so input is followed by a step before anything
 * is checked.
 */
#include "app/settings.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/paths.h"
#include "branding/bundle.h"
#include "keys_fixture.h"
#include "platform/services.h"
#include "support/file_bytes.h"

namespace {

TEST(SettingsText, FreeSpaceInGibibytesWithOneDigit) {
    // 1610612736 is 1.5 times 1073741824 (2 to the 30th), hence 1.5. The flag decides first: when
    // it is false the byte count is ignored.
    EXPECT_EQ(freeSpaceText(true, 1610612736ull), "1.5 GiB free");
    EXPECT_EQ(freeSpaceText(true, 0), "0.0 GiB free");
    EXPECT_EQ(freeSpaceText(false, 1610612736ull), "Unavailable");
}

// Maps a mouse x to a percentage. 588 lies 332 px right of the zero end at 256 and gives 50; 100
// is left of that end and still gives 0, while 913 already gives 100 and 921 goes no higher.
TEST(SettingsText, StrengthFollowsTheSliderAndStopsAtItsEnds) {
    EXPECT_EQ(strengthAt(100), 0);
    EXPECT_EQ(strengthAt(256), 0);
    EXPECT_EQ(strengthAt(588), 50);
    EXPECT_EQ(strengthAt(913), 100);
    EXPECT_EQ(strengthAt(921), 100);
}

// The platform answers of these tests; each test sets what it needs.
std::string& chosenFile() {
    // Lives for the whole process, so a path set by one test is still there in the next unless
    // that test sets its own.
    static std::string path;
    return path;
}
std::string& queriedFolder() {
    static std::string path;
    return path;
}

// Starts from a copy of the current table, so entries not replaced here keep their behaviour. The
// lambdas capture nothing and reach the test's values through the statics above.
desktop::Services scripted() {
    desktop::Services table = desktop::services();
    table.chooseFile = [](SDL_Window*, desktop::FileType, const std::string&) { return chosenFile(); };
    table.freeSpace = [](const std::string& path, std::uint64_t& available) {
        queriedFolder() = path;
        available = 1610612736ull;
        return true;
    };
    // Fails each request at once with status 0 and an error text, so no test here depends on a
    // network.
    table.request = [](const std::string&, const std::string&, const std::string&, const std::string&,
                       const std::vector<std::uint8_t>&, std::vector<std::uint8_t>&, int& status, std::string& error,
                       std::string*) {
        status = 0;
        error = "offline";
        return false;
    };
    return table;
}

// The base is built first, then the services member, then the constructor body, so the scripted
// answers are in place when the settings screen is shown. Destruction runs in reverse, which ends
// the override before the base goes.
struct SettingsFixture : KeysFixture {
    desktop::ScopedServices services{scripted()};
    SettingsFixture() { show(Screen::Settings); }
    void step() {
        harness.advance(20);
        harness.frame();
        harness.present();
    }
    void clickAt(int x, int y) {
        harness.click(x, y);
        step();
    }
    std::string fileText(const std::string& name) const {
        const auto bytes = testsupport::readFileBytes(base::join(app.dataDir, name));
        return std::string(bytes.begin(), bytes.end());
    }
};

TEST(SettingsScreen, AsksThePlatformForTheDataFoldersFreeSpace) {
    SettingsFixture f;
    f.app.user.nickname = "";
    f.step();
    EXPECT_EQ(queriedFolder(), f.app.dataDir);
    f.harness.frame();
    // Captured between frame and present, because SDL does not guarantee the back buffer's
    // contents after a present.
    f.harness.screenshot("settings-screen");
    f.harness.present();
}

TEST(SettingsScreen, TheSliderFollowsADragAndSavesOnlyOnRelease) {
    SettingsFixture f;
    f.clickAt(200, 490);  // stabilisation on
    ASSERT_TRUE(f.app.preferences.stabilizer);
    // Clears away any file saved by the click above, so that one found later can only come from
    // the slider.
    std::filesystem::remove(base::join(f.app.dataDir, "preferences.ini"));
    f.harness.mouseDown(500, 560);
    f.step();
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.x = 256;
    move.motion.y = 560;
    f.harness.push(move);
    f.step();
    // Motion alone updates the value: x 256 gives 0 here and x 921 gives 100 below, while the file
    // stays absent throughout the drag.
    EXPECT_EQ(f.app.preferences.stabilizerStrength, 0);
    move.motion.x = 921;
    f.harness.push(move);
    f.step();
    EXPECT_EQ(f.app.preferences.stabilizerStrength, 100);
    EXPECT_FALSE(std::filesystem::exists(base::join(f.app.dataDir, "preferences.ini")));
    // The release point counts too. The last motion left 100, and letting go at 588 gives 50 and
    // writes the file.
    f.harness.mouseUp(588, 560);
    f.step();
    EXPECT_EQ(f.app.preferences.stabilizerStrength, 50);
    EXPECT_TRUE(std::filesystem::exists(base::join(f.app.dataDir, "preferences.ini")));
}

TEST(SettingsScreen, TheMethodSwitchDropsAHalfRecordedStroke) {
    SettingsFixture f;
    f.app.preferences.stabilizer = true;
    f.app.stroke.points.push_back({1, 2});
    f.app.stroke.hasPrevious = true;
    // Compared with the value after the click, so the test holds whichever method is the default.
    const bool after = f.app.preferences.stabilizeAfter;
    f.clickAt(640, 490);
    EXPECT_NE(f.app.preferences.stabilizeAfter, after);
    EXPECT_TRUE(f.app.stroke.points.empty());
    EXPECT_FALSE(f.app.stroke.hasPrevious);
}

TEST(SettingsScreen, ClosingCreditsOverTheSliderLeavesTheStrength) {
    SettingsFixture f;
    f.app.preferences.stabilizer = true;
    f.clickAt(1080, 600);
    ASSERT_EQ(f.app.modal, Modal::Credits);
    f.harness.advance(200);
    f.step();
    f.harness.frame();
    f.harness.screenshot("credits-dialog-over-settings");
    f.harness.present();
    const int before = f.app.preferences.stabilizerStrength;
    // This point lies within the slider's horizontal range and 10 px above the row dragged in the
    // earlier test. The click that closes the dialog must not also reach the control beneath it.
    f.clickAt(870, 550);
    EXPECT_EQ(f.app.modal, Modal::None);
    EXPECT_EQ(f.app.preferences.stabilizerStrength, before);
}

TEST(SettingsScreen, CheckForUpdatesStartsOneCheckAtATime) {
    SettingsFixture f;
    f.clickAt(750, 660);
    ASSERT_TRUE(f.app.updateCheck.running);
    // The handle identifies the running check: if the second click started another, the pointer
    // stored in the app would change.
    SDL_Thread* first = f.app.updateCheck.thread;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(f.app.loading.depth, 1);
    f.clickAt(750, 660);
    EXPECT_EQ(f.app.updateCheck.thread, first);
    // Waiting also frees the SDL thread, so the app's pointer is cleared straight after; a second
    // wait on it would use a dead handle.
    SDL_WaitThread(first, nullptr);
    f.app.updateCheck.thread = nullptr;
    f.app.updateCheck.running = false;
}

TEST(SettingsScreen, ImportBrandingWritesTheNamesAndTheLogoAndLeavesNoStagingFile) {
    SettingsFixture f;
    branding::Bundle bundle;
    bundle.app = "Flip Studio";
    bundle.singular = "Flip";
    bundle.plural = "Flips";
    bundle.logo = testsupport::readFileBytes(std::string(ASSET_SOURCE_DIR) + "/art/tamberlinodefault.png");
    // Stops here if the asset could not be read, since the byte comparison further down would
    // prove nothing with an empty logo.
    ASSERT_FALSE(bundle.logo.empty());
    chosenFile() = base::join(f.harness.dataDir(), "in.config");
    std::string error;
    ASSERT_TRUE(branding::writeConfig(chosenFile(), bundle, error)) << error;
    f.clickAt(228, 662);
    EXPECT_EQ(f.app.toast.text, "Branding imported. Restart the app for changes to apply.");
    EXPECT_EQ(f.app.portal.status, f.app.toast.text);
    // One name per line, in the order app, singular, plural.
    EXPECT_EQ(f.fileText("branding.ini"), "Flip Studio\nFlip\nFlips\n");
    EXPECT_EQ(testsupport::readFileBytes(base::join(f.app.dataDir, "branding-logo.png")), bundle.logo);
    EXPECT_FALSE(std::filesystem::exists(base::join(f.app.dataDir, "branding-logo.import")));
    // The running names stay until the next start.
    EXPECT_EQ(f.app.branding.appName, "Tamberlino Studio");
}

// The config file itself is well formed, so the refusal comes from the import step. Neither the
// names nor the logo may be left behind, which rules out a half-applied import.
TEST(SettingsScreen, ImportOfALogoThatDoesNotDecodeChangesNothing) {
    SettingsFixture f;
    branding::Bundle bundle;
    bundle.app = "Flip Studio";
    bundle.singular = "Flip";
    bundle.plural = "Flips";
    // 64 equal bytes carry no image signature, yet writeConfig accepts them.
    bundle.logo = std::vector<std::uint8_t>(64, 0x42);
    chosenFile() = base::join(f.harness.dataDir(), "bad.config");
    std::string error;
    ASSERT_TRUE(branding::writeConfig(chosenFile(), bundle, error)) << error;
    f.clickAt(228, 662);
    EXPECT_EQ(f.app.toast.text, "The imported logo is not a valid image");
    EXPECT_FALSE(std::filesystem::exists(base::join(f.app.dataDir, "branding.ini")));
    EXPECT_FALSE(std::filesystem::exists(base::join(f.app.dataDir, "branding-logo.png")));
    EXPECT_FALSE(std::filesystem::exists(base::join(f.app.dataDir, "branding-logo.import")));
}

TEST(SettingsScreen, ExportBrandingWritesTheDefaultLogoOrRefusesAnEmptyOne) {
    SettingsFixture f;
    chosenFile() = base::join(f.harness.dataDir(), "out.config");
    f.clickAt(492, 662);
    EXPECT_EQ(f.app.toast.text, "Branding exported.");
    branding::Bundle read;
    std::string error;
    // Reads the exported file back through the same format code that import files are written
    // with, then compares the logo byte for byte with the shipped asset.
    ASSERT_TRUE(branding::readConfig(chosenFile(), read, error)) << error;
    EXPECT_EQ(read.app, "Tamberlino Studio");
    EXPECT_EQ(read.logo, testsupport::readFileBytes(std::string(ASSET_SOURCE_DIR) + "/art/tamberlinodefault.png"));

    // A file that exists but holds no bytes, so the refusal is about its size and not about a
    // missing path.
    const std::string empty = base::join(f.app.dataDir, "empty.png");
    ASSERT_TRUE(testsupport::writeFileBytes(empty, {}));
    f.app.branding.logoPath = empty;
    f.clickAt(492, 662);
    EXPECT_EQ(f.app.toast.text, "The current title logo has an invalid size");
}

TEST(SettingsScreen, EditOpensTheNicknameEntry) {
    SettingsFixture f;
    f.clickAt(550, 196);
    EXPECT_EQ(f.app.modal, Modal::TextEntry);
    EXPECT_EQ(f.app.textEntry.kind, TextEntryKind::Nickname);
    EXPECT_EQ(f.app.textEntry.text, f.app.user.nickname);
    // Text input is global SDL state, so the test switches it off itself.
    SDL_StopTextInput();
}

}  // namespace
