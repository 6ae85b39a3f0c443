/*
 * Drives the Custom Branding dialog through clicks, keys and frames, then checks what reaches the
 * screen, the toast, the window title, the data folder and the portal server. Each test builds its
 * own BrandingApp, while script() supplies what the surroundings answer: the LAN address, the
 * picked file and whether a browser opens. Names go from a text entry through the name rule to
 * branding.ini and then into the running app. A logo is copied into the data folder before its
 * texture replaces the old one. When either write fails, both the old file and the state in use
 * must survive.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "app/shell_screens.h"
#include "app/text_entry.h"
#include "branding/branding_files.h"
#include "branding/name_rule.h"
#include "branding_app.h"
#include "support/file_size_limit.h"

namespace {

using namespace brandingtest;

constexpr const char* kLogoChanged = "Title logo changed.";

// Starts the server directly, without the pending start that the Configure pill asks for. A failed
// ASSERT here leaves only this helper, not the calling test, so address and code then stay unset.
void startPortal(App& app) {
    std::string error;
    ASSERT_TRUE(app.portal.server.start(script().lanAddress, app.dataDir, app.assetDir, "314-159", error,
                                        app.branding.appName, app.branding.noteWord, app.branding.notesWord))
        << error;
    // The server does not fill in these two fields, which the dialog draws. 8767 is the port the
    // pairing request in the portal test connects to.
    app.portal.address = "http://" + script().lanAddress + ":8767";
    app.portal.code = "314-159";
}

// The names are what the user typed: shown as written, never through the word replacement.
TEST(CustomBrandingDialog, ShowsTheNamesAsWrittenAndEachPillOpensItsEntry) {
    BrandingApp f;
    f.app.branding.appName = "Tamberlino Pro";
    f.app.branding.noteWord = "Note";
    f.app.branding.notesWord = "Notes";
    // The dialog and its entries show the saved names; the three fields above are the names in
    // use. Here both sets agree, so the expected texts are the same either way.
    f.app.branding.saved = {"Tamberlino Pro", "Note", "Notes"};
    // Drops the texts of earlier frames, so a match below must have been drawn from here on.
    f.harness.forgetDrawnTexts();
    f.openDialog();
    const std::set<std::string> texts = f.harness.drawnTexts();
    for (const char* shown : {"Custom Branding", "App name  \xC2\xB7  Tamberlino Pro", "One note  \xC2\xB7  Note",
                              "Multiple notes  \xC2\xB7  Notes", "Choose title logo\xE2\x80\xA6",
                              "Restore default logo", "Configure from another device", "Close"}) {
        // The texts form a set, so 1 means drawn at least once, not exactly once. The match covers
        // the whole string, including the two spaces on each side of the middle dot.
        EXPECT_EQ(texts.count(shown), 1u) << shown;
    }
    EXPECT_FALSE(f.harness.screenshot("custom_branding_dialog").empty());

    struct Case {
        Point pill;
        TextEntryKind kind;
        const char* start;
    };
    for (const Case& c : {Case{kAppNamePill, TextEntryKind::AppName, "Tamberlino Pro"},
                          Case{kSingularPill, TextEntryKind::SingularNoteName, "Note"},
                          Case{kPluralPill, TextEntryKind::PluralNoteName, "Notes"}}) {
        f.clickAt(c.pill);
        EXPECT_EQ(f.app.modal, Modal::TextEntry);
        EXPECT_EQ(f.app.textEntry.kind, c.kind);
        EXPECT_EQ(f.app.textEntry.text, c.start);
        EXPECT_TRUE(SDL_IsTextInputActive());
        // Escape must lead back to the dialog and not close everything, or the next round would
        // click a pill that is no longer there.
        f.harness.key(SDLK_ESCAPE, true);
        f.step();
        EXPECT_EQ(f.app.modal, Modal::CustomBranding);
    }
}

TEST(CustomBrandingDialog, ARunningPortalShowsItsAddressAndCodeUntilTheDialogCloses) {
    BrandingApp f;
    // No step may come between this and openDialog: a step with no branding dialog open stops the
    // portal again.
    startPortal(f.app);
    f.harness.forgetDrawnTexts();
    f.openDialog();
    const std::set<std::string> texts = f.harness.drawnTexts();
    EXPECT_EQ(texts.count(f.app.portal.address + "   \xC2\xB7   Code 314-159"), 1u);
    EXPECT_EQ(texts.count("Open portal in browser"), 1u);
    EXPECT_EQ(texts.count("Waiting for a device\xE2\x80\xA6"), 1u);
    // While the portal runs, the pill for opening the page takes the place of the one that starts
    // it.
    EXPECT_EQ(texts.count("Configure from another device"), 0u);
    EXPECT_FALSE(f.harness.screenshot("custom_branding_portal_running").empty());

    f.clickAt(kOpenPagePill);
    // Comparing the whole list also proves that one click opens the address exactly once.
    EXPECT_EQ(script().opened, std::vector<std::string>{f.app.portal.address});
    EXPECT_EQ(f.app.toast.text, "Opening the branding portal in your browser\xE2\x80\xA6");
    EXPECT_TRUE(f.app.portal.server.isRunning());
    // No browser to open it: the address to open by hand.
    script().openSucceeds = false;
    f.clickAt(kOpenPagePill);
    EXPECT_EQ(f.app.toast.text, "No browser could be opened. Open " + f.app.portal.address + " in a browser.");

    // A device that paired, and keeps asking as the page does, shows as connected.
    const std::string host = script().lanAddress + ":8767";
    const std::string paired = loopback::exchange(script().lanAddress, 8767,
                                                  "POST /api/connect HTTP/1.1\r\nHost: " + host +
                                                      "\r\nAuthorization: Bearer 314-159\r\n\r\n");
    // Without an accepted pairing the dialog would go on waiting for a device, so the text check
    // below would fail for a less obvious reason.
    ASSERT_EQ(loopback::statusOf(paired), "HTTP/1.1 200 OK");
    f.harness.forgetDrawnTexts();
    f.step();
    EXPECT_EQ(f.harness.drawnTexts().count("Device connected"), 1u);
    EXPECT_FALSE(f.harness.screenshot("custom_branding_device_connected").empty());

    f.clickAt(kClosePill);
    EXPECT_NE(f.app.modal, Modal::CustomBranding);
    // Closing must do all three: stop the server, forget the address and forget the code.
    EXPECT_FALSE(f.app.portal.server.isRunning());
    EXPECT_TRUE(f.app.portal.address.empty());
    EXPECT_TRUE(f.app.portal.code.empty());
}

TEST(CustomBrandingDialog, ConfigureAsksForThePortalAndBWaitsWhileItStarts) {
    BrandingApp f;
    f.openDialog();
    f.clickAt(kConfigurePill);
    // The click only records the request; its result is taken up by a later step. That leaves a
    // gap in which the test can press B.
    ASSERT_TRUE(f.app.serverStart.pending);
    EXPECT_EQ(f.app.serverStart.task, ServerStartTask::BrandingPortal);
    // The press is set by hand and handleKeys is called without a step, so the start is still
    // pending when B is handled. Clearing it afterwards keeps one press from counting twice.
    f.app.pad.pressed = static_cast<std::uint32_t>(PadButton::B);
    f.app.handleKeys();
    f.app.pad.pressed = 0;
    EXPECT_EQ(f.app.modal, Modal::CustomBranding);
    f.step();  // the start's result arrives
    EXPECT_FALSE(f.app.serverStart.pending);
    f.app.pad.pressed = static_cast<std::uint32_t>(PadButton::B);
    f.app.handleKeys();
    f.app.pad.pressed = 0;
    EXPECT_EQ(f.app.modal, Modal::None);
    EXPECT_FALSE(f.app.portal.server.isRunning());
}

// The portal is bound only while its code can be on screen: the dialog or one of its name entries.
TEST(CustomBrandingDialog, ThePortalStopsWheneverNeitherTheDialogNorANameEntryIsOpen) {
    BrandingApp f;
    f.openDialog();
    startPortal(f.app);
    // A branding name entry replaces the dialog as the open modal, yet the portal has to outlive
    // both the way in and the way back.
    f.clickAt(kPluralPill);
    f.step();
    EXPECT_TRUE(f.app.portal.server.isRunning());
    f.harness.key(SDLK_ESCAPE, true);
    f.step();
    ASSERT_EQ(f.app.modal, Modal::CustomBranding);
    EXPECT_TRUE(f.app.portal.server.isRunning());

    // Another dialog put over it, or none at all: the portal goes.
    for (const Modal other : {Modal::Credits, Modal::None}) {
        // In the first round the server is still running, so start must also succeed on a running
        // server. In the second it has just been stopped.
        startPortal(f.app);
        f.app.modal = other;
        f.step();
        EXPECT_FALSE(f.app.portal.server.isRunning());
        EXPECT_TRUE(f.app.portal.address.empty());
        EXPECT_TRUE(f.app.portal.code.empty());
    }
    startPortal(f.app);
    f.app.modal = Modal::TextEntry;
    // The same modal as for a branding name but another kind of entry: the kind decides whether
    // the portal may stay, not the modal alone.
    f.app.textEntry.kind = TextEntryKind::Nickname;
    f.step();
    EXPECT_FALSE(f.app.portal.server.isRunning());
}

TEST(CustomBrandingDialog, AChosenLogoIsKeptByteForByteAndShownAtOnce) {
    BrandingApp f;
    f.openDialog();
    // The installed name is fixed. BMP bytes are stored under it too, so the extension says
    // nothing about the format.
    const std::string installed = f.dataFile("branding-logo.png");
    struct Case {
        const char* name;
        int w;
        bool bmp;
    };
    for (const Case& c : {Case{"logo.bmp", 50, true}, Case{"logo.png", 70, false}}) {
        // The widths 50 and 70 tell the two pictures apart, and the second case also covers
        // replacing a logo that is already installed.
        script().chosenFile = writePicture(f.dataFile(c.name), c.w, 30, 0xFF2040E0u, c.bmp);
        f.clickAt(kChooseLogoPill);
        EXPECT_EQ(testsupport::readFileBytes(installed), testsupport::readFileBytes(script().chosenFile)) << c.name;
        EXPECT_EQ(textureWidth(f.app.branding.titleLogo), c.w) << c.name;
        EXPECT_EQ(f.app.branding.logoPath, installed);
        EXPECT_EQ(f.app.toast.text, kLogoChanged);
        // Both rounds expect the same toast, so one left over from the first would hide a missing
        // one in the second.
        f.app.toast.text.clear();
    }

    // The installed file itself: nothing to copy, and it stays the logo.
    const auto before = testsupport::readFileBytes(installed);
    script().chosenFile = installed;
    f.clickAt(kChooseLogoPill);
    EXPECT_EQ(f.app.toast.text, kLogoChanged);
    EXPECT_EQ(testsupport::readFileBytes(installed), before);
    EXPECT_EQ(textureWidth(f.app.branding.titleLogo), 70);

    // The title screen shows it: its middle has the logo's colour.
    f.app.modal = Modal::None;
    f.step();
    f.step(300);
    // 70 by 30 is the size of the PNG, the last logo chosen.
    const SDL_Rect r = titleLogoRect(70, 30);
    f.harness.frame();
    // The pixel is read after drawing and before present, because SDL does not keep the back
    // buffer's contents once it has been presented.
    const SDL_Color middle = f.harness.pixel(r.x + r.w / 2, r.y + r.h / 2);
    f.harness.screenshot("custom_branding_title_logo");
    f.harness.present();
    // The picture's colour 0xFF2040E0 holds alpha, blue, green and red from the top byte down,
    // hence red 0xE0, green 0x40 and blue 0x20.
    EXPECT_EQ(middle.r, 0xE0);
    EXPECT_EQ(middle.g, 0x40);
    EXPECT_EQ(middle.b, 0x20);

    script().chosenFile = f.dataFile("not-a-picture.png");
    // A hundred bytes of 7 carry no PNG signature, whatever the extension says. The file must be
    // refused before the installed logo is touched.
    ASSERT_TRUE(testsupport::writeFileBytes(script().chosenFile, std::vector<std::uint8_t>(100, 7)));
    f.openDialog();
    f.clickAt(kChooseLogoPill);
    EXPECT_EQ(f.app.toast.text, "The logo could not be loaded.");
    EXPECT_EQ(testsupport::readFileBytes(installed), before);
}

TEST(CustomBrandingDialog, AFailedLogoCopyKeepsTheOldLogo) {
    BrandingApp f;
    f.openDialog();
    const std::string installed = f.dataFile("branding-logo.png");
    script().chosenFile = writePicture(f.dataFile("old.png"), 40, 40, 0xFF00FF00u);
    f.clickAt(kChooseLogoPill);
    const auto old = testsupport::readFileBytes(installed);
    // Compared as a pointer below: after a failure the very same texture must still be in place,
    // not a reloaded copy.
    SDL_Texture* oldTexture = f.app.branding.titleLogo;
    // 40 KB of BMP cannot be written under a limit of 4 KB.
    script().chosenFile = writePicture(f.dataFile("new.bmp"), 100, 100, 0xFF0000FFu, true);
    // Toast and texture are compared inside the lambda because changes made in the child's memory
    // do not come back; its result does. Files are shared, so the installed logo can be checked
    // afterwards from here.
    EXPECT_TRUE(testsupport::inChildWithFileSizeLimit(4096, [&f, oldTexture] {
        f.app.chooseTitleLogo();
        return f.app.toast.text == "Could not save the logo." && f.app.branding.titleLogo == oldTexture;
    }));
    EXPECT_EQ(testsupport::readFileBytes(installed), old);

    // A folder where the logo goes.
    std::filesystem::remove(installed);
    // A folder that is not empty cannot be replaced by a file. The file inside shows whether
    // anything was cleared away in the attempt.
    std::filesystem::create_directory(installed);
    ASSERT_TRUE(testsupport::writeFileBytes(installed + "/inside", {1, 2}));
    // The chosen file is still new.bmp, a good picture, so this failure comes from the target
    // alone.
    f.clickAt(kChooseLogoPill);
    EXPECT_EQ(f.app.toast.text, "Could not save the logo.");
    EXPECT_EQ(f.app.branding.titleLogo, oldTexture);
    EXPECT_EQ(testsupport::readFileBytes(installed + "/inside"), (std::vector<std::uint8_t>{1, 2}));
    // Covers both failed attempts, since they share this folder: neither may leave its temporary
    // file behind.
    for (const auto& entry : std::filesystem::directory_iterator(f.app.dataDir)) {
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
    }
}

TEST(CustomBrandingDialog, RestoringTheDefaultLogoRemovesTheCustomOneOrSaysWhyNot) {
    BrandingApp f;
    f.openDialog();
    // Measured rather than written down, so the test does not depend on the size of the default
    // picture.
    const int defaultWidth = textureWidth(f.app.branding.titleLogo);
    ASSERT_GT(defaultWidth, 0);
    script().chosenFile = writePicture(f.dataFile("custom.png"), 33, 33, 0xFF00FF00u);
    f.clickAt(kChooseLogoPill);
    ASSERT_EQ(textureWidth(f.app.branding.titleLogo), 33);
    f.app.toast.text.clear();
    for (int round = 0; round < 2; ++round) {  // the second time without a custom logo
        f.clickAt(kRestoreLogoPill);
        EXPECT_FALSE(std::filesystem::exists(f.dataFile("branding-logo.png")));
        EXPECT_TRUE(f.app.branding.logoPath.empty());
        EXPECT_EQ(textureWidth(f.app.branding.titleLogo), defaultWidth);
        EXPECT_TRUE(f.app.toast.text.empty());
    }
    // A folder with something in it cannot be removed.
    f.clickAt(kChooseLogoPill);
    SDL_Texture* custom = f.app.branding.titleLogo;
    // The texture in use stays loaded while its file is swapped for a folder. Restoring must then
    // fail on the disk and leave that texture alone.
    std::filesystem::remove(f.dataFile("branding-logo.png"));
    std::filesystem::create_directory(f.dataFile("branding-logo.png"));
    ASSERT_TRUE(testsupport::writeFileBytes(f.dataFile("branding-logo.png/inside"), {1}));
    f.clickAt(kRestoreLogoPill);
    EXPECT_EQ(f.app.toast.text, "Could not restore the default logo.");
    EXPECT_EQ(f.app.branding.titleLogo, custom);
}

// Opening comes first, because it sets the kind and fills in the saved name; the typed text then
// replaces that. It also works while a refused entry is still open.
void commit(BrandingApp& f, TextEntryKind kind, const std::string& typed) {
    f.app.openBrandingNameEntry(kind);
    f.app.textEntry.text = typed;
    f.app.applyText();
}

TEST(CustomBrandingNames, ANameTakesEffectAtOnceAndARefusedOneStaysInItsEntry) {
    BrandingApp f;
    const std::string ini = f.dataFile("branding.ini");
    // 38 letters and a two-byte é make 40 bytes, exactly the limit for the app name.
    commit(f, TextEntryKind::AppName, std::string(38, 'a') + "\xC3\xA9");
    commit(f, TextEntryKind::SingularNoteName, "Clip");
    commit(f, TextEntryKind::PluralNoteName, "Caf\xC3\xA9s");
    // The file holds one name per line in the order app, singular, plural, and each commit writes
    // all three.
    const std::string written = std::string(38, 'a') + "\xC3\xA9\nClip\nCaf\xC3\xA9s\n";
    EXPECT_EQ(fileText(ini), written);
    EXPECT_EQ(f.app.branding.appName, std::string(38, 'a') + "\xC3\xA9");
    EXPECT_EQ(std::string(SDL_GetWindowTitle(f.app.window)), f.app.branding.appName);
    EXPECT_TRUE(f.app.toast.text.empty());

    // One byte too many, a character the rule refuses: the reason, and the typed text to mend.
    const std::string tooLong = std::string(39, 'a') + "\xC3\xA9";
    // 39 letters and é are 40 characters but 41 bytes, so a limit counted in characters would
    // wrongly let this through.
    commit(f, TextEntryKind::AppName, tooLong);
    EXPECT_EQ(f.app.toast.text, "App name must be 1 to 40 bytes long (a letter outside A-Z counts 2 or more).");
    EXPECT_EQ(f.app.modal, Modal::TextEntry);
    EXPECT_EQ(f.app.textEntry.text, tooLong);
    EXPECT_TRUE(SDL_IsTextInputActive());
    commit(f, TextEntryKind::SingularNoteName, "Kid's");
    EXPECT_EQ(f.app.toast.text,
              "Singular note name may use only letters, numbers, spaces, hyphens, underscores and periods.");
    EXPECT_EQ(f.app.branding.noteWord, "Clip");

    // A control character is refused by the names' rule, which names the field; the entry stays open.
    for (const std::string& unclean : {std::string("Two\nLines"), std::string("Tab\tbed"), std::string("Ends\r"),
                                      std::string("Del\x7F"), std::string("Next\xC2\x85")}) {
        // The same reason is expected in each round, so an old toast must not stand in for a new
        // one.
        f.app.toast.text.clear();
        commit(f, TextEntryKind::SingularNoteName, unclean);
        EXPECT_EQ(f.app.toast.text,
                  branding::nameRefusal(unclean, branding::NameField::Singular, branding::kEntryLabels))
            << unclean;
        EXPECT_EQ(f.app.branding.noteWord, "Clip") << unclean;
        EXPECT_EQ(f.app.modal, Modal::TextEntry);
    }
    // None of the refused names above may have reached the file.
    EXPECT_EQ(fileText(ini), written);
}

// After a portal save or an import, whose names wait for the next start, an in-app edit of one
// name keeps the two others that were saved, and the dialog shows the saved names.
TEST(CustomBrandingNames, AnEditStartsFromTheSavedNamesNotTheRunningOnes) {
    BrandingApp f;
    const std::string ini = f.dataFile("branding.ini");
    ASSERT_EQ(branding::writeNames(f.app.dataDir, {"Phone App", "Snap", "Snaps"}), branding::FileWrite::Done);
    // Together with the file above this is the state after a portal save: new names saved, the old
    // ones still in use.
    f.app.branding.saved = {"Phone App", "Snap", "Snaps"};
    f.app.openBrandingNameEntry(TextEntryKind::SingularNoteName);
    EXPECT_EQ(f.app.textEntry.text, "Snap");
    f.app.textEntry.text = "Reel";
    f.app.applyText();
    EXPECT_EQ(fileText(ini), "Phone App\nReel\nSnaps\n");
    EXPECT_EQ(f.app.branding.noteWord, "Reel");                 // this one at once
    EXPECT_EQ(f.app.branding.appName, "Tamberlino Studio");     // the others at the next start
    EXPECT_EQ(std::string(SDL_GetWindowTitle(f.app.window)), "Tamberlino Studio");
    f.harness.forgetDrawnTexts();
    f.openDialog();
    const std::set<std::string> texts = f.harness.drawnTexts();
    EXPECT_EQ(texts.count("App name  \xC2\xB7  Phone App"), 1u);
    EXPECT_EQ(texts.count("Multiple notes  \xC2\xB7  Snaps"), 1u);
}

TEST(CustomBrandingNames, AFailedWriteKeepsTheOldFileAndTheWindowTitle) {
    BrandingApp f;
    const std::string ini = f.dataFile("branding.ini");
    commit(f, TextEntryKind::AppName, "Old Name");
    const auto old = testsupport::readFileBytes(ini);
    // Eight bytes are too few for the new names, so the write fails partway. Unlike a refused
    // name, a failed write does return to the dialog.
    EXPECT_TRUE(testsupport::inChildWithFileSizeLimit(8, [&f] {
        commit(f, TextEntryKind::AppName, "A Much Newer Name");
        return f.app.toast.text == "Could not save branding." &&
               std::string(SDL_GetWindowTitle(f.app.window)) == "Old Name" &&
               f.app.modal == Modal::CustomBranding;
    }));
    EXPECT_EQ(testsupport::readFileBytes(ini), old);

    std::filesystem::remove(ini);
    // A folder in place of the file makes the write fail, and it must still be a folder
    // afterwards.
    std::filesystem::create_directory(ini);
    commit(f, TextEntryKind::AppName, "Newest");
    EXPECT_EQ(f.app.toast.text, "Could not save branding.");
    EXPECT_EQ(std::string(SDL_GetWindowTitle(f.app.window)), "Old Name");
    EXPECT_TRUE(std::filesystem::is_directory(ini));
}

}  // namespace
