#include <gtest/gtest.h>

#include <string>

#include "app/colors.h"
#include "app/text.h"
#include "support/app_harness.h"

namespace {

TEST(TextCacheKey, IsSizeFaceColourAndText) {
    // The key is the size, R or B for the bold flag, the three colour channels, and the text after
    // a last colon. WrittenText below relies on that colon to find a text whatever its size and
    // colour.
    EXPECT_EQ(textCacheKey(19, false, ORANGE, "Back"), "19R255:117:30:Back");
    EXPECT_EQ(textCacheKey(28, true, INK, "Title"), "28B28:30:35:Title");
    // The alpha of 10 leaves no trace in the key, so colours that differ in alpha alone share one
    // entry.
    EXPECT_EQ(textCacheKey(19, false, {255, 117, 30, 10}, "Back"), "19R255:117:30:Back");
}

TEST(Text, CachesEachSizeColourAndFaceSeparately) {
    AppHarness harness;
    ASSERT_TRUE(harness.start());
    App& app = harness.app();
    app.textCache.clear();
    app.text("Back", 10, 10, 19, INK, false);
    app.text("Back", 10, 10, 19, ORANGE, false);
    app.text("Back", 10, 10, 19, ORANGE, true);
    app.text("Back", 10, 10, 19, ORANGE, true);
    // The four calls make three keys, 19R with INK, 19R with ORANGE and 19B with ORANGE; the last
    // call finds the entry of the one before. Regular and bold at size 19 are expected to share a
    // single font entry.
    EXPECT_EQ(app.textCache.size(), 3u);
    EXPECT_EQ(app.fontCache.size(), 1u);
    // An empty string must not take up an entry.
    app.text("", 10, 10, 19, INK, false);
    EXPECT_EQ(app.textCache.size(), 3u);
}

TEST(Text, The401stTextFlushesTheCache) {
    AppHarness harness;
    ASSERT_TRUE(harness.start());
    App& app = harness.app();
    app.textCache.clear();
    // The strings t0 to t399 give 400 different keys, which is as many as the cache may hold.
    for (int i = 0; i < 400; ++i) app.rawText("t" + std::to_string(i), 0, 0, 12, INK, false);
    EXPECT_EQ(app.textCache.size(), 400u);
    app.rawText("newest", 0, 0, 12, INK, false);
    // The flush comes before the new entry is stored, so one entry is left, not 0 or 401. This has
    // to be an ASSERT, because begin() of an empty map must not be dereferenced below.
    ASSERT_EQ(app.textCache.size(), 1u);
    EXPECT_EQ(app.textCache.begin()->first, textCacheKey(12, false, INK, "newest"));
}

TEST(Text, DrawsTheBrandedTextWhileRawTextDoesNot) {
    AppHarness harness;
    ASSERT_TRUE(harness.start());
    App& app = harness.app();
    app.branding.noteWord = "Flip";
    app.textCache.clear();
    app.text("one Tamberlino", 0, 0, 19, INK, false);
    app.rawText("one Tamberlino", 0, 0, 19, INK, false);
    // The key is built after the brand words are put in: text() stores "one Flip", and rawText()
    // stores the string as passed.
    EXPECT_EQ(app.textCache.count(textCacheKey(19, false, INK, "one Flip")), 1u);
    EXPECT_EQ(app.textCache.count(textCacheKey(19, false, INK, "one Tamberlino")), 1u);
}

TEST(Text, AMissingFontDrawsNothingAndIsNotRetried) {
    AppHarness harness;
    ASSERT_TRUE(harness.start());
    App& app = harness.app();
    // Changed after start(), so size 33 has to be looked up in a directory that is not there.
    app.assetDir = "/nonexistent";
    EXPECT_EQ(app.font(33), nullptr);
    app.text("x", 0, 0, 33, INK, false);
    app.centered("x", 0, 0, 10, 10, 33, INK, false);
    // The failed load stays in fontCache as an entry, which is how later calls for size 33 can do
    // without another attempt.
    EXPECT_EQ(app.fontCache.count({33, false}), 1u);
    EXPECT_EQ(app.textCache.size(), 0u);
}

TEST(FontRuns, SendEachCharacterToTheFirstFaceThatHasIt) {
    // The faces of this test: the interface font has ASCII only, the first fallback everything below
    // U+2000, the second CJK ideographs; nothing has U+2603.
    auto faceFor = [](char32_t c) { return c < 0x80 ? 0 : c < 0x2000 ? 1 : c >= 0x4E00 && c <= 0x9FFF ? 2 : 0; };
    struct Case {
        std::string text;
        std::vector<std::pair<std::string, int>> runs;
    };
    // A space stays in the run before it although faceFor answers 0 for it: "ok " is face 0, but
    // the space after the two Greek letters belongs to their run of face 1. Splitting by faceFor
    // alone would give more and shorter runs.
    const Case cases[] = {
        {"Back", {{"Back", 0}}},
        {"ok \xCE\xB1\xCE\xB2 ok", {{"ok ", 0}, {"\xCE\xB1\xCE\xB2 ", 1}, {"ok", 0}}},
        // U+2603 is in no face: it stays with the interface font.
        {"\xE2\x98\x83\xCE\xB1", {{"\xE2\x98\x83", 0}, {"\xCE\xB1", 1}}},
        // Greek, then ideographs with a space inside, then ASCII.
        {"\xCE\xB1\xE4\xBD\xA0 \xE5\xA5\xBDx", {{"\xCE\xB1", 1}, {"\xE4\xBD\xA0 \xE5\xA5\xBD", 2}, {"x", 0}}},
        // A cut sequence is one character of its own.
        {"a\xCE", {{"a\xCE", 0}}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<std::string, int>> got;
        for (const FontRun& run : splitFontRuns(c.text, faceFor)) got.emplace_back(run.text, run.face);
        EXPECT_EQ(got, c.runs) << c.text;
    }
}

// Each character is size / 2 wide in this measure, the ellipsis too.
int halfEm(const std::string& text, int size) {
    int characters = 0;
    for (std::size_t at = 0; at < text.size();) {
        // nextCodePoint moves "at" past one character, so the loop header has no step, and the
        // three bytes of an ellipsis count as one character.
        nextCodePoint(text, at);
        ++characters;
    }
    // Dividing last keeps the half pixels of odd sizes: 4 characters at 19 give 38, while 4 * (19
    // / 2) would give 36.
    return characters * size / 2;
}

TEST(FitLabel, ShrinksToTheLargestSizeThatFitsThenCutsAtTheFloor) {
    struct Case {
        std::string text;
        int size, width;
        std::string shown;
        int shownSize;
    };
    // "Hollow diamond" has 14 characters. In 100 it is 105 wide at size 15 and 98 at size 14, so
    // 14 is taken. In 80 it is still 84 at the floor of 12, so it is cut to 12 characters and the
    // ellipsis, 13 * 6 = 78. The six Greek letters at floor 8 need 24 of 23, so four and the
    // ellipsis stay, 20 wide. The ellipsis alone is returned even where its 6 pixels exceed the
    // width of 3.
    const Case cases[] = {
        {"Done", 20, 40, "Done", 20},            // 4 x 10 fits exactly
        {"Done", 20, 39, "Done", 19},            // the largest smaller size
        {"Hollow diamond", 20, 100, "Hollow diamond", 14},
        {"Hollow diamond", 20, 80, "Hollow diamo\xE2\x80\xA6", 12},  // floor 12: 6 px a character
        {"Hollow diamond", 20, 47, "Hollow\xE2\x80\xA6", 12},      // the space before the cut goes
        {"\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1", 10, 23, "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xE2\x80\xA6", 8},
        {"Wide", 20, 3, "\xE2\x80\xA6", 12},     // nothing fits: the ellipsis alone
    };
    for (const Case& c : cases) {
        const FittedLabel fit = fitLabel(c.text, c.size, c.width, halfEm);
        EXPECT_EQ(fit.text, c.shown) << c.text << " in " << c.width;
        EXPECT_EQ(fit.size, c.shownSize) << c.text << " in " << c.width;
    }
}

TEST(FitLabel, FloorIsThreeFifthsButNeverBelowEightUnlessTheSizeIs) {
    // Three fifths are rounded up: 19 gives 11.4 and so 12, 72 gives 43.2 and so 44. For 11 the
    // result 7 is raised to 8, and for 6 the size itself caps the floor.
    EXPECT_EQ(labelFloorSize(20), 12);
    EXPECT_EQ(labelFloorSize(19), 12);
    EXPECT_EQ(labelFloorSize(72), 44);
    EXPECT_EQ(labelFloorSize(11), 8);
    EXPECT_EQ(labelFloorSize(8), 8);
    EXPECT_EQ(labelFloorSize(6), 6);
}

// Only the pixels of a box, as (x, y) of the ones that differ from the background.
int inkedColumns(AppHarness& harness, int x0, int x1, int y0, int y1, int& first, int& last) {
    const SDL_Color back = harness.pixel(x0, y0);
    int count = 0;
    first = -1;
    last = -1;
    for (int x = x0; x < x1; ++x) {
        bool inked = false;
        for (int y = y0; y < y1 && !inked; ++y) {
            const SDL_Color p = harness.pixel(x, y);
            inked = p.r != back.r || p.g != back.g || p.b != back.b;
        }
        if (!inked) continue;
        ++count;
        if (first < 0) first = x;
        last = x;
    }
    return count;
}

TEST(Centered, KeepsALongLabelInsideItsBoxWithAMargin) {
    AppHarness harness;
    ASSERT_TRUE(harness.start());
    App& app = harness.app();
    struct Case {
        std::string label;
        int w;
    };
    const Case cases[] = {{"Advanced brush  OFF", 183}, {"Hollow diamond", 77}, {"Copy to new page: Off", 260},
                          {std::string(40, 'W'), 205}};
    for (const Case& c : cases) {
        // No frame is run here; the clear leaves the label as the one thing on the picture.
        SDL_SetRenderDrawColor(app.renderer, 255, 255, 255, 255);
        SDL_RenderClear(app.renderer);
        app.centered(c.label, 100, 100, c.w, 40, 19, INK, false);
        int first = 0;
        int last = 0;
        // The scan covers the full width of 1280 and ten rows above and below the box, so ink that
        // spills out at either side is found as well.
        ASSERT_GT(inkedColumns(harness, 0, 1280, 90, 150, first, last), 0) << c.label;
        EXPECT_GE(first, 100 + labelMargin(c.w) - 3) << c.label;   // the glyph box sits 3 left of the point
        EXPECT_LE(last, 100 + c.w - labelMargin(c.w)) << c.label;
    }
    // A label that fits is drawn at its own size.
    EXPECT_EQ(app.fitted("Done", 19, 144).size, 19);
    EXPECT_EQ(app.fitted("Done", 19, 144).text, "Done");
}

TEST(Text, TheFallbackFontDrawsWhatTheInterfaceFontLacks) {
    AppHarness harness;
    ASSERT_TRUE(harness.start());
    App& app = harness.app();
    // Hebrew is not in the interface font; the fallback font has it, so the line measures as that font does.
    const std::string hebrew = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D";
    // An ASSERT, since the font is handed on to SDL_ttf below.
    ASSERT_NE(app.fallbackFont(21), nullptr);
    EXPECT_EQ(TTF_GlyphIsProvided32(app.font(21), 0x5E9), 0);
    int w = 0;
    int h = 0;
    ASSERT_EQ(TTF_SizeUTF8(app.fallbackFont(21), hebrew.c_str(), &w, &h), 0);
    int plain = 0;
    ASSERT_EQ(TTF_SizeUTF8(app.font(21), "ab ", &plain, &h), 0);
    // The space is measured with the interface font, as part of the run before the Hebrew word.
    EXPECT_EQ(app.textSize("ab " + hebrew, 21).x, plain + w);
    // And what the interface font has stays with it.
    const std::string greek = "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1";
    ASSERT_EQ(TTF_SizeUTF8(app.font(21), greek.c_str(), &w, &h), 0);
    EXPECT_EQ(app.textSize(greek, 21).x, w);
}


// What the user wrote, or a note or the gallery carries, is drawn as written under a custom brand; the
// program's own words on the same screen still show the brand.
struct WrittenCase {
    // Names the screenshot too, and the test itself once the hyphens are dropped.
    const char* name;
    Screen screen;
    Modal modal;
    // Runs after the harness has started and before the screen is drawn.
    void (*setUp)(App&);
    const char* written;  // drawn exactly so
    const char* branded;  // program wording, drawn with the brand's words
};

// The open note and the listed item share a path but not a title, so finding "My Tamberlino" shows
// that the screen takes the title from the open document and not from the list.
void noteTitled(App& app) {
    app.note.document = dulk::Document{};
    app.note.document.frames.resize(1);
    app.note.document.metadata.title = "My Tamberlino";
    app.note.open = true;
    app.note.path = app.library.root + "/Tamberlinos/0000000000000001.dulk";
    Item listed;
    listed.title = "Old title";
    listed.path = app.note.path;
    app.library.items = {listed};
    app.library.selection = 0;
}
void nickname(App& app) { app.user.nickname = "Tamberlino fan"; }
void emptyFolder(App& app) {
    app.library.items.clear();
    app.library.folder = "tamberlino";
}
void commentDraft(App& app) { app.comments.draftText = "nice tamberlinos"; }
void bio(App& app) {
    app.galleryProfile.data.username = "Tamberlino Maker";
    app.galleryProfile.data.bio = "I draw Tamberlinos";
}
// The Custom Branding dialog shows the names "branding.ini" holds.
void appNameTyped(App& app) { app.branding.saved.app = "Tamberlino Pro"; }

class WrittenText : public testing::TestWithParam<WrittenCase> {};

TEST_P(WrittenText, IsDrawnAsWrittenWhileProgramWordsKeepTheBrand) {
    AppHarness harness;
    ASSERT_TRUE(harness.start());
    App& app = harness.app();
    app.branding.appName = "Nova Draw";
    app.branding.noteWord = "Sketch";
    app.branding.notesWord = "Sketches";
    const WrittenCase& c = GetParam();
    c.setUp(app);
    // Written to the fields directly, because assigning to app.screen would start a fade.
    app.screen.current = app.screen.target = c.screen;
    app.screen.phase = 0;
    app.modal = c.modal;
    harness.advance(3000);
    harness.frame();
    harness.present();
    harness.advance(400);
    // Emptied between the two frames, so that the checks see what the second frame draws, not what
    // the first one left behind.
    app.textCache.clear();
    harness.frame();
    harness.screenshot(std::string("written-text-") + c.name);
    harness.present();
    auto drawn = [&](const std::string& text) {
        for (const auto& entry : app.textCache) {
            const std::string& key = entry.first;
            // Compares the end of the key with a colon and the text: "19R255:117:30:Back" matches
            // "Back". The colon keeps a longer text with the same ending from matching, and the
            // size check keeps the unsigned subtraction from wrapping on short keys.
            if (key.size() >= text.size() + 1 && key.compare(key.size() - text.size() - 1, std::string::npos, ":" + text) == 0)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(drawn(c.written)) << c.written;
    // This needs a written text that brandString() changes, or it would contradict the line above;
    // a new case must therefore contain the brand word.
    EXPECT_FALSE(drawn(app.brandString(c.written))) << app.brandString(c.written);
    EXPECT_TRUE(drawn(app.brandString(c.branded))) << app.brandString(c.branded);
}

INSTANTIATE_TEST_SUITE_P(
    Places, WrittenText,
    testing::Values(
        WrittenCase{"details-title", Screen::Details, Modal::None, noteTitled, "My Tamberlino", "Upload to Gallery"},
        WrittenCase{"delete-dialog", Screen::Details, Modal::DeleteNote, noteTitled, "My Tamberlino",
                    "Delete this Tamberlino?"},
        WrittenCase{"nickname", Screen::Settings, Modal::None, nickname, "Tamberlino fan", "Settings"},
        WrittenCase{"folder", Screen::Library, Modal::None, emptyFolder, "\"tamberlino\" is empty",
                    "New Tamberlino"},
        WrittenCase{"comment-draft", Screen::PostComment, Modal::None, commentDraft, "nice tamberlinos", "Text"},
        WrittenCase{"room", Screen::GalleryProfile, Modal::None, bio, "I draw Tamberlinos", "Creator's Room"},
        WrittenCase{"branding-names", Screen::Settings, Modal::CustomBranding, appNameTyped,
                    "App name  \xC2\xB7  Tamberlino Pro", "Custom Branding"}),
    [](const testing::TestParamInfo<WrittenCase>& p) {
        // GoogleTest does not accept hyphens in parameter names, so "details-title" becomes
        // "detailstitle". Names must still differ from one another after that.
        std::string name;
        for (const char* c = p.param.name; *c != '\0'; ++c) {
            if (*c != '-') name += *c;
        }
        return name;
    });
}  // namespace
