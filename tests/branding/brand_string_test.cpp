/*
 * Sets the three branding names on an App that is never started and checks how brandString
 * rewrites a text with them. Nothing but those names and the text differs between the cases.
 */
#include <gtest/gtest.h>

#include "app/app.h"

namespace {

struct BrandCase {
    const char* app;
    const char* singular;
    const char* plural;
    const char* text;
    const char* shown;
};

class BrandString : public testing::TestWithParam<BrandCase> {};

TEST_P(BrandString, ReplacesWholeProductWords) {
    const BrandCase& c = GetParam();
    App app;
    app.branding.appName = c.app;
    app.branding.noteWord = c.singular;
    app.branding.notesWord = c.plural;
    EXPECT_EQ(app.brandString(c.text), c.shown);
}

constexpr const char* kApp = "Tamberlino Studio";

// The full product name becomes the app name, and a lone product word becomes the singular or
// plural, whatever its letter case. An ASCII letter touching the word blocks the match, while
// punctuation or the bytes of a non-ASCII letter do not. Inserted text is not searched again, so a
// singular that contains the product word twice goes in once. One expected string is split in two
// because the F after \xA9 would otherwise be read as a hex digit.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrandString,
    testing::Values(
        BrandCase{kApp, "Tamberlino", "Tamberlinos", "Tamberlino Studio", "Tamberlino Studio"},
        BrandCase{kApp, "Tamberlino", "Tamberlinos", "tamberlino studio", "Tamberlino Studio"},
        BrandCase{kApp, "Tamberlino", "Tamberlinos", "Tamberlinos", "Tamberlinos"},
        BrandCase{kApp, "Tamberlino", "Tamberlinos", "tamberlino", "Tamberlino"},
        BrandCase{"Acme Paint", "Tamberlino", "Tamberlinos", "Acme Paint", "Acme Paint"},
        BrandCase{"Acme Paint", "Tamberlino", "Tamberlinos", "Welcome to Tamberlino Studio", "Welcome to Acme Paint"},
        BrandCase{kApp, "Flip", "Flips", "Tamberlinoes", "Tamberlinoes"},
        BrandCase{kApp, "Flip", "Flips", "xTamberlino", "xTamberlino"},
        BrandCase{kApp, "Flip", "Flips", "Tamberlino!", "Flip!"},
        BrandCase{kApp, "Flip", "Flips", "(Tamberlino)", "(Flip)"},
        BrandCase{kApp, "Flip", "Flips", "3 Tamberlinos", "3 Flips"},
        BrandCase{kApp, "Flip", "Flips", "one Tamberlino", "one Flip"},
        BrandCase{"Tamberlino Pro", "Note", "Notes", "Update for Tamberlino Pro", "Update for Note Pro"},
        BrandCase{kApp, "Tamberlino Tamberlino", "Tamberlinos", "a Tamberlino b", "a Tamberlino Tamberlino b"},
        BrandCase{kApp, "Flip", "Flips", "\xC3\xA9Tamberlino\xC3\xA9", "\xC3\xA9" "Flip\xC3\xA9"},
        BrandCase{kApp, "Flip", "Flips", "", ""}));

}  // namespace
