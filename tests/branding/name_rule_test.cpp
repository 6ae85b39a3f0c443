// The one branding name rule, as a rule and as each of its four entry points applies it: the name
// entries of the Custom Branding dialog, Import Branding, the portal's save and the portal's import.
#include "branding/name_rule.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "branding/branding_files.h"
#include "branding/bundle.h"
#include "branding_app.h"
#include "bundle_entries.h"

namespace {

using namespace brandingtest;
using branding::NameField;
using branding::NameProblem;

// Shown by the import in the app; the portal answers its own import with a shorter text.
constexpr const char* kImported = "Branding imported. Restart the app for changes to apply.";
constexpr const char* kUnreadable = "Branding config is missing valid names or a logo.";

// The result has n times the bytes of the piece, not n bytes: times(20, kE) is 40 bytes long.
std::string times(int n, const std::string& piece) {
    std::string out;
    for (int i = 0; i < n; ++i) out += piece;
    return out;
}

// One name, the field it is meant for and the verdict expected there. The field matters because
// the limits differ: 40 bytes for the app name, 24 for each of the two others.
struct Case {
    NameField field;
    std::string name;
    NameProblem problem;
};

const std::string kE = "\xC3\xA9";  // é, two bytes

// Names on both sides of each limit: 40 and 41 letters for the app name, 24 and 25 for a note
// name, and 12 é (24 bytes) against 13 (26 bytes). Some literals are split because a hex escape
// takes in as many hex digits as follow: without the gap, the b and e of "ber" would become part
// of \x9C.
const std::vector<Case>& cases() {
    static const std::vector<Case> all = {
        {NameField::App, "My App 2.0_x-y", NameProblem::None},
        {NameField::App, "Caf" + kE + " \xC3\x9C" "ber", NameProblem::None},
        {NameField::App, "\xE6\x97\xA5\xE6\x9C\xAC", NameProblem::None},   // two three-byte letters
        {NameField::Plural, "A\xC2\xA0" "B", NameProblem::None},             // a no-break space
        {NameField::App, times(40, "a"), NameProblem::None},
        {NameField::App, times(20, kE), NameProblem::None},                  // 20 characters, 40 bytes
        {NameField::Singular, times(24, "z"), NameProblem::None},
        {NameField::Singular, times(12, kE), NameProblem::None},
        {NameField::App, "Kid's Studio", NameProblem::Characters},
        {NameField::App, "Kid <b>X</b>", NameProblem::Characters},
        {NameField::App, "Slash/Name!", NameProblem::Characters},
        {NameField::Singular, "Tab\tbed", NameProblem::Characters},
        {NameField::Singular, "Two\nLines", NameProblem::Characters},
        {NameField::Singular, "Ends\r", NameProblem::Characters},
        {NameField::Plural, "Del\x7F", NameProblem::Characters},
        {NameField::Plural, "Next\xC2\x85line", NameProblem::Characters},  // a C1 control character
        {NameField::Plural, "Bad \xC3", NameProblem::Characters},           // a cut character
        {NameField::Plural, "\xFF", NameProblem::Characters},
        {NameField::App, times(41, "a"), NameProblem::Length},
        {NameField::App, times(25, kE), NameProblem::Length},  // fits a 40-character field, not 40 bytes
        {NameField::Singular, times(25, "z"), NameProblem::Length},
        {NameField::Plural, times(13, kE), NameProblem::Length},
    };
    return all;
}

// Returns a reference, so callers can also assign through it. What is neither App nor Singular
// counts as plural.
std::string& nameOf(branding::Names& names, NameField field) {
    return field == NameField::App ? names.app : field == NameField::Singular ? names.singular : names.plural;
}

branding::Names namesWith(NameField field, const std::string& name) {
    // These three pass the rule, so whatever is refused later is due to the one name put in their
    // place.
    branding::Names names{"Acme", "Clip", "Clips"};
    nameOf(names, field) = name;
    return names;
}

TEST(BrandingNameRule, LengthsThenCharacters) {
    for (const Case& c : cases()) EXPECT_EQ(branding::nameProblem(c.name, c.field), c.problem) << c.name;
    EXPECT_EQ(branding::nameProblem("", NameField::App), NameProblem::Length);
    // This name breaks both rules, 41 bytes and a forbidden character. Length has to win.
    EXPECT_EQ(branding::nameProblem(times(41, "!"), NameField::App), NameProblem::Length);
}

TEST(BrandingNameRule, RefusalsNameTheFieldAndListTheLimit) {
    // 25 é are 50 bytes. The label set passed in chooses the words for the field: the singular is
    // "Singular name" for the portal but "Singular note name" in the app's entries.
    EXPECT_EQ(branding::nameRefusal(times(25, kE), NameField::App, branding::kPortalLabels),
              "App name must be 1 to 40 bytes long (a letter outside A-Z counts 2 or more).");
    EXPECT_EQ(branding::nameRefusal("", NameField::Plural, branding::kEntryLabels),
              "Plural note name must be 1 to 24 bytes long (a letter outside A-Z counts 2 or more).");
    EXPECT_EQ(branding::nameRefusal("a/b", NameField::Singular, branding::kPortalLabels),
              "Singular name may use only letters, numbers, spaces, hyphens, underscores and periods.");
    // An empty refusal means the name is accepted.
    EXPECT_EQ(branding::nameRefusal("Fine", NameField::Singular, branding::kPortalLabels), "");
    // Of three names, the first that fails is the one named.
    EXPECT_EQ(branding::namesRefusal({"ok", "bad!", ""}, branding::kBundleLabels),
              "The branding file's singular name may use only letters, numbers, spaces, hyphens, underscores and "
              "periods.");
    EXPECT_EQ(branding::namesRefusal({"A", "B", "C"}, branding::kBundleLabels), "");
}

// Every byte percent-encoded, as a form body carries it.
std::string formValue(const std::string& text) {
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        // Where char is signed, a byte such as 0xC3 is negative and would index outside the
        // digits. As an unsigned byte it gives 12 and 3, hence %C3. Encoding each byte also keeps
        // & and = in a name from splitting the form.
        const auto byte = static_cast<unsigned char>(c);
        out += '%';
        out += kHex[byte >> 4];
        out += kHex[byte & 15];
    }
    return out;
}

// A bundle file with the names as they are (beyond the limits too, which no writer of the program
// makes) and a small PNG logo.
std::vector<std::uint8_t> bundleBytes(const branding::Names& names, const std::vector<std::uint8_t>& logo) {
    // No quotes are added around the names here, because jsonEscape returns them with its result.
    const std::string json = "{\"app\":" + branding::jsonEscape(names.app) + ",\"singular\":" +
                             branding::jsonEscape(names.singular) + ",\"plural\":" +
                             branding::jsonEscape(names.plural) + "}";
    return bundletest::localEntries(
        {{"branding.json", std::vector<std::uint8_t>(json.begin(), json.end())}, {"logo.png", logo}});
}

// Gives the four entry points one shape: each helper puts the old names back, makes one attempt
// and returns the text it was answered with. The server runs for the whole test.
class BrandingNameEntryPoints : public testing::Test {
protected:
    BrandingApp f;
    std::vector<std::uint8_t> logo;
    // The reply to pairing. Later requests carry it as their bearer in place of the code.
    std::string token;

    void SetUp() override {
        logo = testsupport::readFileBytes(writePicture(f.dataFile("logo.png"), 8, 8, 0xFF3060F0u));
        std::string error;
        // Tests here must not call f.step() while neither the dialog nor a branding name entry is
        // open, since that stops the server.
        ASSERT_TRUE(f.app.portal.server.start(script().lanAddress, f.app.dataDir, f.app.assetDir, "314-159", error,
                                              "Tamberlino Studio", "Tamberlino", "Tamberlinos"))
            << error;
        const std::string reply = portalSend("POST", "/api/connect", "Authorization: Bearer 314-159\r\n");
        ASSERT_EQ(loopback::statusOf(reply), "HTTP/1.1 200 OK") << reply;
        token = loopback::bodyOf(reply);
    }
    // Googletest runs this even when an ASSERT in SetUp fails, so a server that did start is still
    // stopped.
    void TearDown() override { f.app.portal.server.stop(); }

    // Each header passed in must end with its own line break, because Content-Length follows
    // directly. The length is counted in bytes and is 0 for a request without a body.
    std::string portalSend(const std::string& method, const std::string& path, const std::string& headers,
                           const std::string& body = "") {
        const std::string host = script().lanAddress + ":" + std::to_string(BrandingConfigServer::kPort);
        return loopback::exchange(script().lanAddress, BrandingConfigServer::kPort,
                                  method + " " + path + " HTTP/1.1\r\nHost: " + host + "\r\n" + headers +
                                      "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    }

    // Before each attempt: the names of an earlier save, to see whether an attempt changed them.
    void resetNames() {
        // Both places are needed: an entry takes the names it does not change from the saved ones
        // in memory, while the checks read the file.
        ASSERT_EQ(branding::writeNames(f.app.dataDir, {"Old", "Name", "Names"}), branding::FileWrite::Done);
        f.app.branding.saved = {"Old", "Name", "Names"};
        // A name that is taken leaves the toast empty, so an older text would look like a refusal.
        f.app.toast.text.clear();
    }
    std::string namesOnDisk() { return fileText(f.dataFile("branding.ini")); }

    // Each entry point: the text it answers with (a toast, or the portal's reply body).
    std::string entry(NameField field, const std::string& name) {
        resetNames();
        f.app.openBrandingNameEntry(field == NameField::App        ? TextEntryKind::AppName
                                    : field == NameField::Singular ? TextEntryKind::SingularNoteName
                                                                   : TextEntryKind::PluralNoteName);
        f.app.textEntry.text = name;
        f.app.applyText();
        return f.app.toast.text;
    }
    std::string appImport(const branding::Names& names) {
        resetNames();
        // Stands for the user's pick when importBranding asks for a file.
        script().chosenFile = f.dataFile("in.config");
        testsupport::writeFileBytes(script().chosenFile, bundleBytes(names, logo));
        f.app.importBranding();
        return f.app.toast.text;
    }
    std::string portalSave(const branding::Names& names) {
        resetNames();
        return loopback::bodyOf(portalSend("POST", "/api/config", "Authorization: Bearer " + token + "\r\n",
                                           "app=" + formValue(names.app) + "&singular=" +
                                               formValue(names.singular) + "&plural=" + formValue(names.plural)));
    }
    std::string portalImport(const branding::Names& names) {
        resetNames();
        const std::vector<std::uint8_t> bytes = bundleBytes(names, logo);
        // Built from the iterators, the string keeps zero bytes in the bundle, where a C string
        // would end at the first.
        return loopback::bodyOf(portalSend("POST", "/api/bundle", "Authorization: Bearer " + token + "\r\n",
                                           std::string(bytes.begin(), bytes.end())));
    }
};

// Runs each case through all four ways in and compares both the answer and the file. One case
// takes one name from the entry but three from the others, so two different results are expected
// on disk.
TEST_F(BrandingNameEntryPoints, AllFourTakeAndRefuseTheSameNamesWithTheSameReasons) {
    for (const Case& c : cases()) {
        const branding::Names names = namesWith(c.field, c.name);
        // Mirrors the layout of branding.ini: app, singular and plural, one per line.
        const auto lines = [](const branding::Names& n) { return n.app + "\n" + n.singular + "\n" + n.plural + "\n"; };
        const std::string old = lines({"Old", "Name", "Names"});
        branding::Names edited{"Old", "Name", "Names"};
        // For a plural "X" the entry should leave Old, Name, X on disk, while the imports and the
        // save should leave Acme, Clip, X.
        nameOf(edited, c.field) = c.name;
        const std::string written = lines(edited);
        const std::string all = lines(names);
        const bool takes = c.problem == NameProblem::None;

        // The entry changes its one name and keeps the two others as saved.
        EXPECT_EQ(entry(c.field, c.name), takes ? "" : branding::nameRefusal(c.name, c.field, branding::kEntryLabels))
            << c.name;
        EXPECT_EQ(namesOnDisk(), takes ? written : old) << c.name;
        // A name that is taken leads back to the dialog; a refused one keeps its entry open.
        EXPECT_EQ(f.app.modal, takes ? Modal::CustomBranding : Modal::TextEntry) << c.name;
        if (!takes) {
            EXPECT_EQ(f.app.textEntry.text, c.name) << "a refused name stays to be mended";
        }
        // Ends the entry that a refused name left open, so the import starts from the same state
        // in each round.
        SDL_StopTextInput();
        f.app.modal = Modal::CustomBranding;

        // The imports and the save take all three names. A bundle with a name beyond the limits is
        // a damaged file for the bundle reader, which says so before any name is judged.
        const std::string bundleRefusal = c.problem == NameProblem::Length
                                              ? std::string(kUnreadable)
                                              : branding::nameRefusal(c.name, c.field, branding::kBundleLabels);
        // Forbidden characters get past the bundle reader and are refused by the rule, which names
        // the field. 13 é in the plural are stopped by the reader, with no field named.
        EXPECT_EQ(appImport(names), takes ? kImported : bundleRefusal) << c.name;
        EXPECT_EQ(namesOnDisk(), takes ? all : old) << c.name;
        // A form has no bundle reader in front of it, so here a name that is too long also gets
        // the rule's own reason.
        EXPECT_EQ(portalSave(names), takes ? "Saved." : branding::nameRefusal(c.name, c.field, branding::kPortalLabels))
            << c.name;
        EXPECT_EQ(namesOnDisk(), takes ? all : old) << c.name;
        // A refusal has the same words as the import in the app; only the text for success
        // differs.
        EXPECT_EQ(portalImport(names), takes ? "Imported." : bundleRefusal) << c.name;
        EXPECT_EQ(namesOnDisk(), takes ? all : old) << c.name;
    }
}

}  // namespace
