/*
 * Checks the reader that turns a small, strict XML subset of HTML into a Page of title, heading,
 * paragraphs, buttons and theme colour. Small builders assemble documents from strings, and parse
 * either fills the Page or returns false. Single tests look at the values read; the table-driven
 * ones mostly look at acceptance alone, with cases on both sides of many limits. The last tests
 * cover the size limit, a Page that must survive a failed parse, and deep nesting.
 */
#include <gtest/gtest.h>

#include <string>

#include "gallery/markup.h"

namespace {

using gallery_page::Page;

// Head and body are inserted without escaping, so a case can pass raw markup, references or broken
// text. The root attribute must be exactly "1", or the document is refused whatever else it holds.
std::string pageWith(const std::string& head, const std::string& body) {
    return "<html data-tamberlino=\"1\"><head>" + head + "</head><body>" + body + "</body></html>";
}

std::string minimal() { return pageWith("<title>Home</title>", ""); }

// The head form of a button: the label is an attribute, whereas anchor() below puts it in the
// element's text. Neither escapes its arguments, so a label such as "a&#9;b" reaches the reader as
// a character reference.
std::string link(const std::string& target, const std::string& label = "Go") {
    return "<link rel=\"button\" data-label=\"" + label + "\" href=\"" + target + "\"/>";
}
std::string anchor(const std::string& target, const std::string& label = "Go") {
    return "<a href=\"" + target + "\">" + label + "</a>";
}
std::string repeat(const std::string& part, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) all += part;
    return all;
}

// For tests that need only the verdict; the Page is thrown away. Tests that check values or what a
// failure leaves behind call parse themselves.
bool accepts(const std::string& document) {
    Page page;
    return gallery_page::parse(document, page);
}

// With no h1 the heading takes the title's text, and with no theme-color the page gets 0x56A629. A
// creator name, paragraphs and buttons may all be absent.
TEST(GalleryMarkup, MinimalPageGetsTheDefaults) {
    Page page;
    ASSERT_TRUE(gallery_page::parse(minimal(), page));
    EXPECT_EQ(page.title, "Home");
    EXPECT_EQ(page.heading, "Home");
    EXPECT_EQ(page.creatorName, "");
    EXPECT_TRUE(page.paragraphs.empty());
    EXPECT_TRUE(page.buttons.empty());
    EXPECT_EQ(page.themeColor, 0x56A629u);
}

// The title shows the white space rule: "  Gallery\n   home " loses its ends, and the inner run
// becomes one space. The XML declaration and the extra lang attribute are accepted.
TEST(GalleryMarkup, FullPageIsReadInDocumentOrder) {
    const std::string document =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<html data-tamberlino=\"1\" lang=\"en\">\n"
        "  <head>\n"
        "    <title>  Gallery\n   home </title>\n"
        "    <meta name=\"theme-color\" content=\"#102030\"/>\n"
        "    <meta name=\"creator-name\" content=\"Ada &amp; Co\"/>\n" +
        link("tamberlino:latest", "Latest") +
        "  </head>\n"
        "  <body>\n"
        "    <h1>Welcome</h1>\n"
        "    <p>First &amp; foremost</p>\n"
        "    <p>caf\xC3\xA9 &#x263A;</p>\n" +
        anchor("/gallery/art-2024", "Art") + anchor("tamberlino:channel/music", "Music") +
        "  </body>\n"
        "</html>\n";
    Page page;
    ASSERT_TRUE(gallery_page::parse(document, page));
    EXPECT_EQ(page.title, "Gallery home");
    EXPECT_EQ(page.heading, "Welcome");
    EXPECT_EQ(page.creatorName, "Ada & Co");
    EXPECT_EQ(page.themeColor, 0x102030u);
    ASSERT_EQ(page.paragraphs.size(), 2u);
    EXPECT_EQ(page.paragraphs[0], "First & foremost");
    // The reference &#x263A; comes out as its three UTF-8 bytes E2 98 BA, next to the é that was
    // already UTF-8 in the source.
    EXPECT_EQ(page.paragraphs[1], "caf\xC3\xA9 \xE2\x98\xBA");
    // Head links and body anchors share one list in document order, so the link is button 0 and
    // the two anchors are 1 and 2. ASSERT stops the test before a shorter list could be indexed.
    ASSERT_EQ(page.buttons.size(), 3u);
    EXPECT_EQ(page.buttons[0].label, "Latest");
    EXPECT_EQ(page.buttons[0].target, "tamberlino:latest");
    EXPECT_EQ(page.buttons[1].label, "Art");
    EXPECT_EQ(page.buttons[1].target, "/gallery/art-2024");
    EXPECT_EQ(page.buttons[2].target, "tamberlino:channel/music");
}

struct DocumentCase {
    // GoogleTest uses this as the suffix of the test name, so it must be unique within its table
    // and hold only letters, digits and underscores.
    const char* name;
    std::string document;
    bool accepted;
};
class MarkupCases : public testing::TestWithParam<DocumentCase> {};
std::string caseName(const testing::TestParamInfo<DocumentCase>& param) { return param.param.name; }

// The whole document is printed on failure, since the case name alone does not show which markup
// was misjudged.
TEST_P(MarkupCases, AcceptsOnlyTheSubset) {
    EXPECT_EQ(accepts(GetParam().document), GetParam().accepted) << GetParam().document;
}

// Apart from the rule under test, a refused case should be valid, or it would pass for the wrong
// reason: the img element is closed, and the nested anchor has an accepted target. "Comment" and
// "CommentInText" form a pair, as an escaped &lt;!-- is plain text. The tab in
// "ControlByteInLabel" is written as a reference because XML turns a literal tab in an attribute
// into a space.
INSTANTIATE_TEST_SUITE_P(
    Structure, MarkupCases,
    testing::Values(
        DocumentCase{"RootAttributeTrue", "<html data-tamberlino=\"true\"><head><title>A</title></head><body/></html>",
                     false},
        DocumentCase{"RootAttributeMissing", "<html><head><title>A</title></head><body/></html>", false},
        DocumentCase{"RootNamedHTML", "<HTML data-tamberlino=\"1\"><head><title>A</title></head><body/></HTML>",
                     false},
        DocumentCase{"RootSibling", minimal() + "<html data-tamberlino=\"1\"/>", false},
        DocumentCase{"LooseTextIgnored",
                     pageWith("loose <title>A</title> text", "words <p>x</p> between <h1>H</h1> elements"), true},
        DocumentCase{"BodyBeforeHead",
                     "<html data-tamberlino=\"1\"><body/><head><title>A</title></head></html>", false},
        DocumentCase{"HeadOnly", "<html data-tamberlino=\"1\"><head><title>A</title></head></html>", false},
        DocumentCase{"ThirdChild",
                     "<html data-tamberlino=\"1\"><head><title>A</title></head><body/><body/></html>", false},
        DocumentCase{"Comment", pageWith("<title>A</title>", "<p>x<!-- hi --></p>"), false},
        DocumentCase{"CommentInText", pageWith("<title>A</title>", "<p>a &lt;!-- b</p>"), true},
        DocumentCase{"Doctype", "<!DOCTYPE html>" + minimal(), false},
        DocumentCase{"CData", pageWith("<title>A</title>", "<p><![CDATA[x]]></p>"), false},
        DocumentCase{"Malformed", "<html data-tamberlino=\"1\"><head><title>A</title></head><body>", false},
        DocumentCase{"NoTitle", pageWith("", "<h1>Heading</h1>"), false},
        DocumentCase{"EmptyTitle", pageWith("<title></title>", ""), false},
        DocumentCase{"BlankTitle", pageWith("<title>   </title>", ""), false},
        DocumentCase{"TwoTitles", pageWith("<title>A</title><title>B</title>", ""), false},
        DocumentCase{"TwoHeadings", pageWith("<title>A</title>", "<h1>B</h1><h1>C</h1>"), false},
        DocumentCase{"ThreeParagraphs", pageWith("<title>A</title>", "<p>1</p><p>2</p><p>3</p>"), true},
        DocumentCase{"FourParagraphs", pageWith("<title>A</title>", "<p>1</p><p>2</p><p>3</p><p>4</p>"), false},
        DocumentCase{"EmptyParagraph", pageWith("<title>A</title>", "<p></p>"), false},
        DocumentCase{"NestedInAnchor", pageWith("<title>A</title>", "<a href=\"tamberlino:link\"><b>x</b></a>"),
                     false},
        DocumentCase{"NestedInParagraph", pageWith("<title>A</title>", "<p>a<b>x</b></p>"), false},
        DocumentCase{"NestedInTitle", pageWith("<title>A<b>x</b></title>", ""), false},
        DocumentCase{"OtherBodyElement", pageWith("<title>A</title>", "<h2>x</h2>"), false},
        DocumentCase{"Image", pageWith("<title>A</title>", "<img src=\"x\">x</img>"), false},
        DocumentCase{"OtherHeadElement", pageWith("<title>A</title><style>x</style>", ""), false},
        DocumentCase{"OtherMetaName", pageWith("<title>A</title><meta name=\"author\" content=\"x\"/>", ""), false},
        DocumentCase{"MetaWithoutName", pageWith("<title>A</title><meta content=\"x\"/>", ""), false},
        DocumentCase{"OtherLinkRel", pageWith("<title>A</title><link rel=\"icon\" href=\"/gallery/a\"/>", ""),
                     false},
        DocumentCase{"LinkWithoutLabel", pageWith("<title>A</title><link rel=\"button\" href=\"/gallery/a\"/>", ""),
                     false},
        DocumentCase{"LinkWithoutTarget", pageWith("<title>A</title><link rel=\"button\" data-label=\"x\"/>", ""),
                     false},
        DocumentCase{"AnchorWithoutHref", pageWith("<title>A</title>", "<a>x</a>"), false},
        DocumentCase{"TwoCreators",
                     pageWith("<title>A</title><meta name=\"creator-name\" content=\"a\"/>"
                              "<meta name=\"creator-name\" content=\"b\"/>",
                              ""),
                     false},
        DocumentCase{"EmptyCreator", pageWith("<title>A</title><meta name=\"creator-name\" content=\"\"/>", ""),
                     false},
        DocumentCase{"ControlByteInLabel", pageWith("<title>A</title>" + link("tamberlino:link", "a&#9;b"), ""),
                     false},
        DocumentCase{"DeleteByteInTitle", pageWith("<title>A\x7F</title>", ""), false}),
    caseName);

// Most limits appear as a pair, the last accepted size and the first refused one: title 64 bytes,
// paragraph 120, creator 192, label 48. The button limit of 8 covers both forms together, so 2
// links and 6 anchors pass while 2 and 7 fail. Repeated targets are no reason for refusal.
INSTANTIATE_TEST_SUITE_P(
    Limits, MarkupCases,
    testing::Values(
        DocumentCase{"Title64", pageWith("<title>" + std::string(64, 't') + "</title>", ""), true},
        DocumentCase{"Title65", pageWith("<title>" + std::string(65, 't') + "</title>", ""), false},
        DocumentCase{"Heading65", pageWith("<title>A</title>", "<h1>" + std::string(65, 'h') + "</h1>"), false},
        DocumentCase{"Paragraph120", pageWith("<title>A</title>", "<p>" + std::string(120, 'p') + "</p>"), true},
        DocumentCase{"Paragraph121", pageWith("<title>A</title>", "<p>" + std::string(121, 'p') + "</p>"), false},
        DocumentCase{"Creator192",
                     pageWith("<title>A</title><meta name=\"creator-name\" content=\"" + std::string(192, 'c') +
                                  "\"/>",
                              ""),
                     true},
        DocumentCase{"Creator193",
                     pageWith("<title>A</title><meta name=\"creator-name\" content=\"" + std::string(193, 'c') +
                                  "\"/>",
                              ""),
                     false},
        DocumentCase{"Label48", pageWith("<title>A</title>", anchor("tamberlino:link", std::string(48, 'l'))), true},
        DocumentCase{"Label49", pageWith("<title>A</title>", anchor("tamberlino:link", std::string(49, 'l'))),
                     false},
        // Multi-byte characters count in bytes: 32 two-byte letters are 64 bytes, 33 are 66.
        DocumentCase{"TitleOf64Utf8Bytes", pageWith("<title>" + repeat("\xC3\xA9", 32) + "</title>", ""), true},
        DocumentCase{"TitleOf66Utf8Bytes", pageWith("<title>" + repeat("\xC3\xA9", 33) + "</title>", ""), false},
        DocumentCase{"EightButtons",
                     pageWith("<title>A</title>" + repeat(link("tamberlino:latest"), 2),
                              repeat(anchor("tamberlino:popular"), 6)),
                     true},
        DocumentCase{"NineButtons",
                     pageWith("<title>A</title>" + repeat(link("tamberlino:latest"), 2),
                              repeat(anchor("tamberlino:popular"), 7)),
                     false}),
    caseName);

struct TargetCase {
    // Only a pointer is kept, so the text must outlive the test run. Literals do, and so do the
    // namespace-scope strings below; c_str() of a temporary would dangle.
    const char* target;
    bool accepted;
};
class ButtonTargets : public testing::TestWithParam<TargetCase> {};

// Each target is tried as a body anchor and as a head link, because both forms must obey the same
// rules. The label is the default "Go" both times, so the verdict depends on the target.
TEST_P(ButtonTargets, AreCheckedByteForByte) {
    EXPECT_EQ(accepts(pageWith("<title>A</title>", anchor(GetParam().target))), GetParam().accepted)
        << GetParam().target;
    EXPECT_EQ(accepts(pageWith("<title>A</title>" + link(GetParam().target), "")), GetParam().accepted)
        << GetParam().target;
}

// A slug may have 40 characters, not counting the prefix in front of it. The same limit holds for
// gallery pages and channels, so each gets a case of 40 and one of 41.
const std::string kSlug40(40, 'a');
const std::string kSlug41(41, 'a');
const std::string kPage40 = "/gallery/" + kSlug40;
const std::string kPage41 = "/gallery/" + kSlug41;
const std::string kChannel40 = "tamberlino:channel/" + kSlug40;
const std::string kChannel41 = "tamberlino:channel/" + kSlug41;

// The fixed targets must match completely: a trailing slash or a capital letter is refused. Slugs
// are accepted with lower-case letters, digits and hyphens, even a lone hyphen, and refused when
// empty or when they hold a capital, an underscore, a slash or a query.
INSTANTIATE_TEST_SUITE_P(
    Targets, ButtonTargets,
    testing::Values(TargetCase{"tamberlino:latest", true}, TargetCase{"tamberlino:popular", true},
                    TargetCase{"tamberlino:profile", true}, TargetCase{"tamberlino:link", true},
                    TargetCase{"tamberlino:latest/", false}, TargetCase{"tamberlino:Latest", false},
                    TargetCase{"tamberlino:home", false}, TargetCase{"/gallery/art-2024", true},
                    TargetCase{"/gallery/-", true}, TargetCase{"/gallery/Art", false}, TargetCase{"/gallery/", false},
                    TargetCase{"/gallery/a/b", false}, TargetCase{"/gallery/a_b", false},
                    TargetCase{"/gallery/a?x=1", false}, TargetCase{"https://example.invalid/", false},
                    TargetCase{"tamberlino:channel/art", true}, TargetCase{"tamberlino:channel/", false},
                    TargetCase{"tamberlino:channel/ART", false}, TargetCase{"", false},
                    TargetCase{kPage40.c_str(), true}, TargetCase{kPage41.c_str(), false},
                    TargetCase{kChannel40.c_str(), true}, TargetCase{kChannel41.c_str(), false}));

struct ColorCase {
    const char* content;
    bool accepted;
    // Compared only when the content is accepted; refused cases put 0 here as a filler.
    std::uint32_t color;
};
class ThemeColors : public testing::TestWithParam<ColorCase> {};

TEST_P(ThemeColors, NeedHashAndSixHexDigits) {
    Page page;
    const bool ok = gallery_page::parse(
        pageWith("<title>A</title><meta name=\"theme-color\" content=\"" + std::string(GetParam().content) + "\"/>",
                 ""),
        page);
    EXPECT_EQ(ok, GetParam().accepted) << GetParam().content;
    if (ok) {
        EXPECT_EQ(page.themeColor, GetParam().color);
    }
}
// "56A629F" has the right length of 7 but no hash, and "#56G629" has hash and length but a letter
// outside the hex range, so neither check can replace the other. Digits of either case give the
// same value.
INSTANTIATE_TEST_SUITE_P(Colors, ThemeColors,
                         testing::Values(ColorCase{"#56a629", true, 0x56A629}, ColorCase{"#56A629", true, 0x56A629},
                                         ColorCase{"#000000", true, 0}, ColorCase{"#FFffFF", true, 0xFFFFFF},
                                         ColorCase{"#56A62", false, 0}, ColorCase{"56A629F", false, 0},
                                         ColorCase{"#56A6290", false, 0}, ColorCase{"#56G629", false, 0},
                                         ColorCase{"", false, 0}));

// Repeating theme-color is allowed and the last one counts, whereas a second creator-name makes
// the whole document fail.
TEST(GalleryMarkup, LaterThemeColorWins) {
    Page page;
    ASSERT_TRUE(gallery_page::parse(pageWith("<title>A</title><meta name=\"theme-color\" content=\"#111111\"/>"
                                             "<meta name=\"theme-color\" content=\"#222222\"/>",
                                             ""),
                                    page));
    EXPECT_EQ(page.themeColor, 0x222222u);
}

// Here the attribute is missing altogether; the colour table covers the one that is present but
// empty.
TEST(GalleryMarkup, ThemeColorWithoutContentIsRejected) {
    EXPECT_FALSE(accepts(pageWith("<title>A</title><meta name=\"theme-color\"/>", "")));
}

TEST(GalleryMarkup, SizeLimitIsCheckedBeforeParsing) {
    const std::string base = minimal();
    // Pad with white space after the root, which the reader ignores.
    const std::string atLimit = base + std::string(16384 - base.size(), ' ');
    EXPECT_TRUE(accepts(atLimit));
    EXPECT_FALSE(accepts(atLimit + " "));
    EXPECT_FALSE(accepts(""));
    // A NUL after the root is refused where a space is ignored. append(1, '\0') is needed because
    // appending the literal "\0" would add nothing.
    EXPECT_FALSE(accepts(std::string(minimal()).append(1, '\0')));
}

// The Page first gets values that differ from the defaults, so both a partial overwrite and a
// reset to defaults would show. The second document has a valid title, heading and three
// paragraphs before it fails, so a reader writing straight into the caller's Page would already
// have changed it.
TEST(GalleryMarkup, FailedParseLeavesThePageUntouched) {
    Page page;
    ASSERT_TRUE(gallery_page::parse(pageWith("<title>Shown</title><meta name=\"theme-color\" content=\"#010203\"/>",
                                             "<p>kept</p>" + anchor("tamberlino:link")),
                                    page));
    const Page before = page;
    // Fails late: everything is valid until the fourth paragraph.
    EXPECT_FALSE(gallery_page::parse(
        pageWith("<title>New</title>", "<h1>H</h1><p>1</p><p>2</p><p>3</p><p>4</p>"), page));
    EXPECT_EQ(page.title, before.title);
    EXPECT_EQ(page.heading, before.heading);
    EXPECT_EQ(page.paragraphs, before.paragraphs);
    ASSERT_EQ(page.buttons.size(), 1u);
    EXPECT_EQ(page.buttons[0].target, "tamberlino:link");
    EXPECT_EQ(page.themeColor, 0x010203u);
}

// Thousands of open elements must lead to a plain refusal, not to an exhausted stack. The second
// document puts 15000 bytes of unclosed anchors before a run of x and is cut to exactly 16384
// bytes, so the size check lets it through.
TEST(GalleryMarkup, DeeplyNestedDocumentIsRefusedWithoutACrash) {
    std::string document = "<html data-tamberlino=\"1\"><head><title>A</title></head><body>";
    std::string tail = "</body></html>";
    // Each round adds 7 bytes, 3 for the opening tag and 4 for the closing one. From 75 bytes this
    // gives 2329 levels and 16378 bytes, as one more round would pass the limit.
    while (document.size() + tail.size() + 7 <= 16384) {
        document += "<p>";
        // Closing tags go in front of the tail so that they stay before the end of body, which
        // keeps the document well formed.
        tail = "</p>" + tail;
    }
    document += tail;
    // If the document were too long, the size check would refuse it and the nesting would never be
    // tested.
    ASSERT_LE(document.size(), 16384u);
    EXPECT_FALSE(accepts(document));
    // Unclosed nesting at the size limit as well.
    EXPECT_FALSE(accepts(std::string(16384 / 3, 'x').insert(0, repeat("<a>", 5000)).substr(0, 16384)));
}

}  // namespace
