/*
 * Checks how brandedPage fills a page template with a chosen word and the app name, and that the
 * two real transfer pages come out complete. Small literal templates pin down the escaping, which
 * differs between markup and script strings, and the defaults for empty input. The real pages are
 * then filled the same way and searched for expected fragments and leftover placeholders.
 */
#include "transfer/pages.h"

#include <gtest/gtest.h>

#include "version.h"

namespace {

// Counts matches that do not overlap, resuming after each one. The searched text must not be
// empty, or the position would never advance.
std::size_t count(const std::string& text, std::string_view what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

TEST(BrandedPage, EscapesTheWordForMarkupAndForScriptStrings) {
    // The same placeholder is escaped by where it stands: as entities in the paragraph, with
    // backslashes inside these script strings. The third string has the default word written out
    // instead of a placeholder, and it is replaced too.
    const std::string page = brandedPage("<p>{{NOTE}}</p><script>const a = 'Adding audio to the {{NOTE}}…';"
                                         "const b = 'Audio added to the {{NOTE}}.';"
                                         "const c = 'Photo added to the Tamberlino.';</script>",
                                         "'&<", "App");
    EXPECT_EQ(page, "<p>&#39;&amp;&lt;</p><script>const a = 'Adding audio to the \\'&\\u003C…';"
                    "const b = 'Audio added to the \\'&\\u003C.';"
                    "const c = 'Photo added to the \\'&\\u003C.';</script>");
}

TEST(BrandedPage, WritesEveryMarkupEntityAndDropsLineBreaksInScript) {
    // Markup keeps the backslash and the line break. The script form doubles the backslash and
    // drops the break, which would otherwise end a quoted string in the middle.
    EXPECT_EQ(brandedPage("{{NOTE}}|{{NOTE_JS}}", "\"&'<>\\\r\nx", "App"), "&quot;&amp;&#39;&lt;&gt;\\\r\nx|\"&\\'\\u003C>\\\\x");
}

TEST(BrandedPage, FillsTheDefaultWordWhenEmpty) {
    EXPECT_EQ(brandedPage("a {{NOTE}} b {{NOTE_JS}}", "", "App"), "a Tamberlino b Tamberlino");
}

TEST(BrandedPage, NeverReadsTheInsertedWordAgain) {
    // Inserted text is not scanned again, so a word that looks like a placeholder appears
    // literally.
    EXPECT_EQ(brandedPage("{{NOTE}} {{NOTE_JS}}", "{{NOTE_JS}}{{NOTE}}", "App"),
              "{{NOTE_JS}}{{NOTE}} {{NOTE_JS}}{{NOTE}}");
    // An unclosed opening stays as it is and does not hide the whole placeholder after it.
    EXPECT_EQ(brandedPage("{{NOTE {{NOTE}}", "x", "App"), "{{NOTE x");
}

TEST(BrandedPage, FillsTheAppNameForMarkupAndTheDefaultWhenEmpty) {
    // The name also lands in an attribute, so its double quote must be escaped or it would close
    // the value.
    EXPECT_EQ(brandedPage("<b data-app=\"{{APP}}\">{{APP}}</b>", "x", "A\"&<'{{NOTE}}"),
              "<b data-app=\"A&quot;&amp;&lt;&#39;{{NOTE}}\">A&quot;&amp;&lt;&#39;{{NOTE}}</b>");
    EXPECT_EQ(brandedPage("{{APP}}", "x", ""), "Tamberlino Studio");
}

TEST(BrandedPage, RemovesTheStrayQuoteBeforeTheEndOfTheStyle) {
    EXPECT_EQ(brandedPage("<style>a{}' </style></head>", "x", "App"), "<style>a{}</style></head>");
}

TEST(TransferPages, CarryTheirTitlesAndPlaceholders) {
    // The angle brackets in the word make the two escapings visible in a real page.
    const std::string sound = brandedPage(kSoundPage, "Flip<>", "Tamberlino Studio");
    EXPECT_NE(sound.find("<title>Audio upload</title>"), std::string::npos);
    EXPECT_NE(sound.find("'Adding audio to the Flip\\u003C>…'"), std::string::npos);
    EXPECT_NE(sound.find("'Audio added to the Flip\\u003C>.'"), std::string::npos);
    EXPECT_NE(sound.find("your Flip&lt;&gt;."), std::string::npos);
    EXPECT_NE(sound.find("<footer>Ver " + std::string(kVersion) + "</footer>"), std::string::npos);
    // Leaving off the closing braces catches both the markup and the script placeholder.
    EXPECT_EQ(count(sound, "{{NOTE"), 0u);

    const std::string photo = brandedPage(kPhotoPage, "Flip", "Tamberlino Studio");
    EXPECT_NE(photo.find("<title>Photo import</title>"), std::string::npos);
    EXPECT_NE(photo.find("Photo Import"), std::string::npos);
    // The closing bracket of the search text shows that a tag follows the word directly.
    EXPECT_NE(photo.find("Upload to Flip<"), std::string::npos);
    EXPECT_NE(photo.find("'Photo added to the Flip.'"), std::string::npos);
    EXPECT_EQ(photo.find("' </style>"), std::string::npos);
    // Layers by where they are drawn, the back one chosen: a photo lands behind the drawing on A.
    EXPECT_NE(photo.find("<option value=\"0\">A \xC2\xB7 Front</option>"), std::string::npos);
    // C2 B7 is the middle dot in UTF-8, and the space after it ends the hex escape before the B of
    // Back.
    EXPECT_NE(photo.find("<option value=\"3\" selected>D \xC2\xB7 Back</option>"), std::string::npos);
    // Stricter than the check on the sound page: no placeholder of any name may remain.
    EXPECT_EQ(count(photo, "{{"), 0u);
    EXPECT_EQ(count(photo, "{{NOTE"), 0u);
}

}  // namespace
