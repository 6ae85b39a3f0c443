// Import Branding and Export Branding of the Settings screen, between two installations.
#include <gtest/gtest.h>

#include <filesystem>

#include "branding/branding_files.h"
#include "branding/bundle.h"
#include "branding_app.h"
#include "support/file_size_limit.h"
#include "support/temp_folder.h"

namespace {

using namespace brandingtest;
namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr const char* kImported = "Branding imported. Restart the app for changes to apply.";

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Returns the path so that a call can be assigned straight to the script's chosen file. The writer
// does not look at what the logo bytes are, so a test can pack 64 bytes that are no picture and
// leave the refusal to the import.
std::string writeBundle(const std::string& path, const std::string& app, const std::string& singular,
                        const std::string& plural, const Bytes& logo) {
    branding::Bundle bundle{app, singular, plural, logo};
    std::string error;
    EXPECT_TRUE(branding::writeConfig(path, bundle, error)) << error;
    return path;
}

TEST(BrandingBundles, ExportThenImportElsewhereGivesTheSameNamesAndLogoAfterARestart) {
    const testsupport::TempFolder exchange;
    const std::string file = exchange.file("branding.config");
    // Declared outside the first block because it is compared after that installation is gone.
    Bytes logo;
    {
        BrandingApp first;
        first.app.openBrandingNameEntry(TextEntryKind::AppName);
        first.app.textEntry.text = "Acme Paint";
        first.app.applyText();
        // The singular name is left alone, so the default Tamberlino has to travel with the two
        // edited names.
        first.app.openBrandingNameEntry(TextEntryKind::PluralNoteName);
        first.app.textEntry.text = "Flips";
        first.app.applyText();
        // A BMP logo travels as its own bytes.
        script().chosenFile = writePicture(first.dataFile("logo.bmp"), 24, 12, 0xFF3060F0u, true);
        first.app.chooseTitleLogo();
        // Read before chosenFile is pointed at the export target: the same field answers the
        // picture chooser, the export and the import.
        logo = testsupport::readFileBytes(script().chosenFile);
        script().chosenFile = file;
        first.app.exportBranding();
        EXPECT_EQ(first.app.toast.text, "Branding exported.");
    }
    const testsupport::TempFolder second;
    {
        // The harness is given a folder that outlives it, so the files this import leaves behind
        // are what the restarted app reads below.
        AppHarness other(second.path().string());
        ASSERT_TRUE(other.start());
        desktop::ScopedServices services{scriptedServices()};
        script().chosenFile = file;
        other.app().importBranding();
        EXPECT_EQ(other.app().toast.text, kImported);
        EXPECT_EQ(other.app().portal.status, kImported);
        EXPECT_EQ(other.app().branding.appName, "Tamberlino Studio");  // at the next start
        EXPECT_EQ(fileText(second.file("branding.ini")), "Acme Paint\nTamberlino\nFlips\n");
        EXPECT_FALSE(fs::exists(second.file("branding-logo.import")));
    }
    AppHarness restarted(second.path().string());
    ASSERT_TRUE(restarted.start());
    EXPECT_EQ(restarted.app().branding.appName, "Acme Paint");
    EXPECT_EQ(restarted.app().branding.noteWord, "Tamberlino");
    EXPECT_EQ(restarted.app().branding.notesWord, "Flips");
    // The file is called branding-logo.png even though its bytes are a BMP, so loading it has to
    // go by content and not by extension.
    EXPECT_EQ(testsupport::readFileBytes(second.file("branding-logo.png")), logo);
    EXPECT_EQ(textureWidth(restarted.app().branding.titleLogo), 24);
}

// Names saved for the next start (by the portal, or an import) are the ones that go out, with the
// logo they were saved with; and an import's names are where the next in-app edit starts.
TEST(BrandingBundles, ExportAndEditsStartFromTheSavedNames) {
    BrandingApp f;
    const Bytes png = testsupport::readFileBytes(std::string(ASSET_SOURCE_DIR) + "/art/tamberlinodefault.png");
    script().chosenFile = writeBundle(f.dataFile("in.config"), "Imported App", "Reel", "Reels", png);
    f.app.importBranding();
    ASSERT_EQ(f.app.toast.text, kImported);
    EXPECT_EQ(f.app.branding.appName, "Tamberlino Studio");
    f.app.openBrandingNameEntry(TextEntryKind::PluralNoteName);
    // The running app still has its old plural, so Reels shows that the entry is filled from the
    // saved names.
    EXPECT_EQ(f.app.textEntry.text, "Reels");
    f.app.textEntry.text = "Rolls";
    f.app.applyText();
    // Editing one name rewrites the file with the other two as imported; starting from the running
    // names would put Tamberlino Studio back on the first line.
    EXPECT_EQ(fileText(f.dataFile("branding.ini")), "Imported App\nReel\nRolls\n");

    script().chosenFile = f.dataFile("out.config");
    f.app.exportBranding();
    ASSERT_EQ(f.app.toast.text, "Branding exported.");
    branding::Bundle out;
    std::string error;
    ASSERT_TRUE(branding::readConfig(script().chosenFile, out, error)) << error;
    EXPECT_EQ(out.app, "Imported App");
    EXPECT_EQ(out.singular, "Reel");
    EXPECT_EQ(out.plural, "Rolls");
}

// Each case breaks one thing, either the logo or the app name, and keeps the rest valid, so the
// toast shows which check refused it. Caf\xC3 ends in the lead byte of a two-byte UTF-8 sequence
// with nothing after it.
TEST(BrandingBundles, AnImportThatIsRefusedLeavesTheBrandingFilesByteForByte) {
    struct Case {
        const char* name;
        std::string app;
        Bytes logo;
        const char* toast;
    };
    const Bytes png = testsupport::readFileBytes(std::string(ASSET_SOURCE_DIR) + "/art/tamberlinodefault.png");
    const std::vector<Case> cases = {
        {"logo not a picture", "Acme", Bytes(64, 0x42), "The imported logo is not a valid image"},
        {"line feed in a name", "Two\nLines", png,
         "The branding file's app name may use only letters, numbers, spaces, hyphens, underscores and periods."},
        {"broken UTF-8 in a name", "Caf\xC3", png,
         "The branding file's app name may use only letters, numbers, spaces, hyphens, underscores and periods."},
    };
    for (const Case& c : cases) {
        BrandingApp f;
        ASSERT_TRUE(testsupport::writeFileBytes(f.dataFile("branding.ini"), bytesOf("Old\nName\nNames\n")));
        ASSERT_TRUE(testsupport::writeFileBytes(f.dataFile("branding-logo.png"), bytesOf("old logo")));
        script().chosenFile = writeBundle(f.dataFile("in.config"), c.app, "B", "C", c.logo);
        f.app.importBranding();
        EXPECT_EQ(f.app.toast.text, c.toast) << c.name;
        EXPECT_EQ(fileText(f.dataFile("branding.ini")), "Old\nName\nNames\n") << c.name;
        EXPECT_EQ(fileText(f.dataFile("branding-logo.png")), "old logo") << c.name;
        EXPECT_FALSE(fs::exists(f.dataFile("branding-logo.import"))) << c.name;
    }
}

// The three failures follow the order in which an import works: stage the logo as
// branding-logo.import, write the names, then put the logo in place. Each one lets the earlier
// steps succeed, so the order decides what is left on disk.
TEST(BrandingBundles, AnImportThatCannotWriteKeepsWhatItHasNotReplaced) {
    BrandingApp f;
    const Bytes png = testsupport::readFileBytes(std::string(ASSET_SOURCE_DIR) + "/art/tamberlinodefault.png");
    // The logo has to be larger than the 4096-byte limit below, or staging it would succeed.
    ASSERT_GT(png.size(), 4096u);
    script().chosenFile = writeBundle(f.dataFile("in.config"), "New", "B", "C", png);
    ASSERT_TRUE(testsupport::writeFileBytes(f.dataFile("branding.ini"), bytesOf("Old\nName\nNames\n")));
    ASSERT_TRUE(testsupport::writeFileBytes(f.dataFile("branding-logo.png"), bytesOf("old logo")));

    // The disk is full: the logo cannot even be staged.
    EXPECT_TRUE(testsupport::inChildWithFileSizeLimit(4096, [&f] {
        // The app's state in the child does not come back, so the toast is judged there and only
        // the files are checked afterwards.
        f.app.importBranding();
        return f.app.toast.text == "Could not write the imported logo";
    }));
    EXPECT_EQ(fileText(f.dataFile("branding.ini")), "Old\nName\nNames\n");
    EXPECT_EQ(fileText(f.dataFile("branding-logo.png")), "old logo");
    EXPECT_FALSE(fs::exists(f.dataFile("branding-logo.import")));

    // A folder in the way of the names: nothing written, the staged logo gone.
    fs::rename(f.dataFile("branding.ini"), f.dataFile("saved.ini"));
    fs::create_directory(f.dataFile("branding.ini"));
    f.app.importBranding();
    EXPECT_EQ(f.app.toast.text, "Could not save imported branding");
    EXPECT_EQ(fileText(f.dataFile("branding-logo.png")), "old logo");
    EXPECT_FALSE(fs::exists(f.dataFile("branding-logo.import")));
    // The folder is still empty, as fs::remove needs it to be, and the old names go back for the
    // next failure.
    fs::remove(f.dataFile("branding.ini"));
    fs::rename(f.dataFile("saved.ini"), f.dataFile("branding.ini"));

    // A folder in the way of the logo: the names are written, the logo is not.
    fs::remove(f.dataFile("branding-logo.png"));
    fs::create_directory(f.dataFile("branding-logo.png"));
    // The file inside keeps the folder from being removed as an empty one, and shows afterwards
    // that nothing was cleared to make room.
    ASSERT_TRUE(testsupport::writeFileBytes(f.dataFile("branding-logo.png/inside"), bytesOf("kept")));
    f.app.importBranding();
    EXPECT_EQ(f.app.toast.text, "Branding was loaded, but the title logo could not be saved");
    EXPECT_EQ(fileText(f.dataFile("branding.ini")), "New\nB\nC\n");
    EXPECT_EQ(fileText(f.dataFile("branding-logo.png/inside")), "kept");
    EXPECT_FALSE(fs::exists(f.dataFile("branding-logo.import")));
}

}  // namespace
