#include "base/paths.h"
#include "base/utf8.h"
#include "app/text_entry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/dialog_frame.h"
#include "app/colors.h"
#include "app/text.h"
#include "keys_fixture.h"
#include "note/validate.h"
#include "support/file_bytes.h"

namespace {

struct Utf8Case {
    const char* text;
    std::size_t valid;
};

class ValidUtf8 : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(ValidUtf8, StopsAtTheFirstSequenceANoteWouldRefuse) {
    const std::string text = GetParam().text;
    const std::size_t length = validUtf8Length(text);
    EXPECT_EQ(length, GetParam().valid);
    // The note format's own check is the oracle: the kept part passes, and a cut text did not.
    EXPECT_TRUE(base::validUtf8(text.substr(0, length)));
    EXPECT_EQ(base::validUtf8(text), length == text.size());
}

INSTANTIATE_TEST_SUITE_P(Cases, ValidUtf8,
                         ::testing::Values(Utf8Case{"plain", 5}, Utf8Case{"caf\xC3\xA9", 5},
                                           Utf8Case{"a\xF0\x9F\x98\x80z", 6}, Utf8Case{"ab\xC0\x80", 2},
                                           Utf8Case{"x\xED\xA0\x80", 1}, Utf8Case{"\xF4\x90\x80\x80", 0},
                                           Utf8Case{"ok\xFFrest", 2}, Utf8Case{"cut\xE2\x82", 3},
                                           Utf8Case{"\x80lead", 0}));

TEST(EntryTyping, StopsAt240BytesWithoutSplittingACharacter) {
    std::string buffer(238, 'a');
    appendToEntry(buffer, "\xC3\xA9");
    EXPECT_EQ(buffer.size(), 240u);
    buffer.assign(239, 'a');
    appendToEntry(buffer, "\xC3\xA9");
    EXPECT_EQ(buffer.size(), 239u);
    appendToEntry(buffer, "b\xC3\xA9");
    EXPECT_EQ(buffer.size(), 240u);
    appendToEntry(buffer, "c");
    EXPECT_EQ(buffer.size(), 240u);
    // An opener's longer text takes nothing more.
    std::string longer(250, 'd');
    appendToEntry(longer, "e");
    EXPECT_EQ(longer.size(), 250u);
}

TEST(EntryTyping, PasteDropsLineBreaksAndEverythingFromABadSequenceOn) {
    std::string buffer = "x";
    pasteIntoEntry(buffer, "ab\r\ncd\n");
    EXPECT_EQ(buffer, "xabcd");
    pasteIntoEntry(buffer, "ok\xFF\xFEtail");
    EXPECT_EQ(buffer, "xabcdok");
    EXPECT_TRUE(base::validUtf8(buffer));
}

TEST(EntryTyping, BackspaceRemovesAWholeCharacter) {
    std::string buffer = "a\xF0\x9F\x98\x80";
    eraseLastCharacter(buffer);
    EXPECT_EQ(buffer, "a");
    eraseLastCharacter(buffer);
    eraseLastCharacter(buffer);
    EXPECT_EQ(buffer, "");
}

TEST(EntryCommits, NicknamesKeep24Characters) {
    std::string thirty;
    for (int i = 0; i < 30; ++i) thirty += "\xC3\xA9";
    EXPECT_EQ(nicknameFrom(thirty).size(), 48u);
    EXPECT_EQ(nicknameFrom("   "), "   ");
}

void openEntry(App& app, TextEntryKind kind, const std::string& text) {
    app.textEntry.kind = kind;
    app.textEntry.text = text;
    app.modal = Modal::TextEntry;
    SDL_StartTextInput();
}

void typeText(KeysFixture& f, const char* text) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    SDL_strlcpy(event.text.text, text, sizeof(event.text.text));
    f.harness.push(event);
}

TEST(TextEntry, TypedTitleCommitsOnceWhenReturnIsPressedTwice) {
    KeysFixture f;
    f.openNote(1);
    f.show(Screen::Settings);
    openEntry(f.app, TextEntryKind::Title, "");
    typeText(f, "Hi ");
    typeText(f, "\xF0\x9F\x98\x80");
    f.harness.key(SDLK_BACKSPACE, true);
    f.harness.key(SDLK_BACKSPACE, true, 0, true);  // a key repeat is ignored
    typeText(f, "there");
    f.harness.key(SDLK_RETURN, true);
    f.harness.key(SDLK_RETURN, true);
    f.app.poll();
    EXPECT_EQ(f.app.note.document.metadata.title, "Hi there");
    EXPECT_TRUE(f.app.note.dirty);
    EXPECT_EQ(f.app.modal, Modal::None);
    EXPECT_EQ(f.app.textEntry.kind, TextEntryKind::None);
    EXPECT_TRUE(f.app.textEntry.text.empty());
    // The second Return found the dialog closed and became a button press.
    EXPECT_NE(f.app.pad.pressed & PadButton::A, 0u);
}

TEST(TextEntry, ANewFolderIsMadeDirectlyUnderTheLibraryRoot) {
    KeysFixture f;
    openEntry(f.app, TextEntryKind::NewFolder, "../My Notes!");
    f.app.applyText();
    EXPECT_EQ(f.app.library.folder, "My Notes");
    EXPECT_TRUE(std::filesystem::is_directory(base::join(f.app.library.root, "My Notes")));
    EXPECT_EQ(f.app.toast.text, "Folder created");
    openEntry(f.app, TextEntryKind::NewFolder, "!!!");
    f.app.applyText();
    EXPECT_EQ(f.app.library.folder, "My Notes");
}

TEST(TextEntry, TheNicknameIsStoredAs24CharactersOrNotAtAllWhenItsFileFails) {
    KeysFixture f;
    std::string thirty;
    for (int i = 0; i < 30; ++i) thirty += "\xC3\xA9";
    openEntry(f.app, TextEntryKind::Nickname, thirty);
    f.app.applyText();
    EXPECT_EQ(f.app.user.nickname, thirty.substr(0, 48));
    const auto bytes = testsupport::readFileBytes(base::join(f.app.dataDir, "nickname.txt"));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), thirty.substr(0, 48) + "\n");

    std::filesystem::remove(base::join(f.app.dataDir, "nickname.txt"));
    std::filesystem::create_directory(base::join(f.app.dataDir, "nickname.txt"));
    openEntry(f.app, TextEntryKind::Nickname, "Other");
    f.app.applyText();
    EXPECT_EQ(f.app.toast.text, "Could not save your nickname.");
    EXPECT_EQ(f.app.user.nickname, thirty.substr(0, 48));
}

TEST(TextEntry, BrandingNamesAreCheckedWrittenAndReturnToCustomBranding) {
    KeysFixture f;
    // A name beyond its limit stays in its entry with the reason; one within it is taken.
    openEntry(f.app, TextEntryKind::AppName, std::string(50, 'N'));
    f.app.applyText();
    EXPECT_EQ(f.app.modal, Modal::TextEntry);
    EXPECT_EQ(f.app.textEntry.text, std::string(50, 'N'));
    EXPECT_EQ(f.app.toast.text, "App name must be 1 to 40 bytes long (a letter outside A-Z counts 2 or more).");
    EXPECT_EQ(f.app.branding.appName, "Tamberlino Studio");
    f.app.textEntry.text = std::string(40, 'N');
    f.app.applyText();
    EXPECT_EQ(f.app.branding.appName, std::string(40, 'N'));
    EXPECT_EQ(std::string(SDL_GetWindowTitle(f.app.window)), std::string(40, 'N'));
    EXPECT_EQ(f.app.modal, Modal::CustomBranding);
    const auto bytes = testsupport::readFileBytes(base::join(f.app.dataDir, "branding.ini"));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), std::string(40, 'N') + "\nTamberlino\nTamberlinos\n");

    openEntry(f.app, TextEntryKind::PluralNoteName, "");
    f.app.applyText();
    EXPECT_EQ(f.app.branding.notesWord, "Tamberlinos");
    EXPECT_EQ(f.app.modal, Modal::CustomBranding);

    // Escape in a name entry returns to the Custom Branding dialog, as Cancel does; elsewhere it
    // closes the entry.
    openEntry(f.app, TextEntryKind::SingularNoteName, "Clip");
    f.harness.key(SDLK_ESCAPE, true);
    f.app.poll();
    EXPECT_EQ(f.app.modal, Modal::CustomBranding);
    EXPECT_EQ(f.app.textEntry.kind, TextEntryKind::None);
    EXPECT_EQ(f.app.textEntry.text, "Clip");
    EXPECT_EQ(f.app.branding.noteWord, "Tamberlino");
    openEntry(f.app, TextEntryKind::Title, "Draft");
    f.harness.key(SDLK_ESCAPE, true);
    f.app.poll();
    EXPECT_EQ(f.app.modal, Modal::None);
}

TEST(TextEntry, CancelReturnsToCustomBrandingForANameAndKeepsTheText) {
    KeysFixture f;
    openEntry(f.app, TextEntryKind::SingularNoteName, "Clip");
    f.harness.frame();
    f.harness.present();
    f.harness.advance(200);
    f.harness.click(330 + 92 + 80, 130 + 244 + 24);
    f.harness.frame();
    f.harness.present();
    EXPECT_EQ(f.app.modal, Modal::CustomBranding);
    EXPECT_EQ(f.app.textEntry.kind, TextEntryKind::None);
    EXPECT_EQ(f.app.textEntry.text, "Clip");
    EXPECT_EQ(f.app.branding.noteWord, "Tamberlino");
}

TEST(TextEntry, ALongDescriptionIsCutTo240BytesAndAnEmptyOneClearsIt) {
    KeysFixture f;
    f.openNote(1);
    std::string longText(237, 'a');
    longText += "\xF0\x9F\x98\x80xyz";
    openEntry(f.app, TextEntryKind::Description, longText);
    f.app.applyText();
    EXPECT_EQ(f.app.note.document.metadata.description, std::string(237, 'a'));
    openEntry(f.app, TextEntryKind::Description, "");
    f.app.applyText();
    EXPECT_EQ(f.app.note.document.metadata.description, "");
    openEntry(f.app, TextEntryKind::Title, "");
    f.app.note.document.metadata.title = "Kept";
    f.app.applyText();
    EXPECT_EQ(f.app.note.document.metadata.title, "Kept");
}

TEST(TextEntry, ACommentBecomesTheDraftAndShowsThePad) {
    KeysFixture f;
    openEntry(f.app, TextEntryKind::Comment, "Nice one");
    f.app.applyText();
    EXPECT_EQ(f.app.comments.draftText, "Nice one");
    EXPECT_EQ(f.app.screen.target, Screen::PostComment);
}

// Greek, Cyrillic and typographic marks draw as letters, and the caret is a thin bar after them.
TEST(TextEntry, ShowsEveryCharacterAndACaretBar) {
    KeysFixture f;
    f.openNote(1);
    f.show(Screen::Library);
    const std::string words = "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1 \xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0 ";
    const std::string marks = "\xE2\x80\x94 \xE2\x80\x9Cok\xE2\x80\x9D";
    const std::string title = words + marks;
    openEntry(f.app, TextEntryKind::Title, "");
    typeText(f, words.c_str());  // one text event holds at most 31 bytes
    typeText(f, marks.c_str());
    f.harness.frame();
    f.harness.present();
    f.harness.advance(400);
    f.harness.frame();
    ASSERT_EQ(f.app.textEntry.text, title);
    f.harness.screenshot("text-entry-greek-cyrillic-caret");
    // No character falls to a missing-glyph box: each is in the interface font or the fallback font.
    for (std::size_t at = 0; at < title.size();) {
        const char32_t c = nextCodePoint(title, at);
        const bool drawn = TTF_GlyphIsProvided32(f.app.font(21), c) != 0 ||
                           TTF_GlyphIsProvided32(f.app.fallbackFont(21), c) != 0;
        EXPECT_TRUE(drawn) << std::hex << static_cast<std::uint32_t>(c);
    }
    // The field's rightmost ink is the caret: a column 2 px wide, taller than a quarter of the field,
    // with blank field between it and the text.
    const PanelRect panel = modalPanel(Modal::TextEntry, 1000, false);
    const int top = panel.y + 118;
    auto inkAt = [&](int x) {
        int rows = 0;
        for (int y = top; y < top + 64; ++y) {
            const SDL_Color p = f.harness.pixel(x, y);
            if (p.r < 100 && p.g < 100 && p.b < 100) ++rows;
        }
        return rows;
    };
    int caret = -1;
    for (int x = panel.x + panel.w - 60; x > panel.x + 60 && caret < 0; --x) {
        if (inkAt(x) > 0) caret = x;
    }
    ASSERT_GT(caret, panel.x + 200);
    EXPECT_GT(inkAt(caret), 64 / 4);
    EXPECT_EQ(inkAt(caret - 1), inkAt(caret));
    EXPECT_EQ(inkAt(caret - 2), 0);
    f.harness.present();
}


struct LimitCase {
    TextEntryKind kind;
    std::size_t bytes;  // what 300 typed "é" leave in the buffer
    const char* counter;
};
class EntryLimits : public testing::TestWithParam<LimitCase> {};

// Typing stops at the kind's own limit, so that nothing typed is cut away at the commit; the counter
// says so once it is reached.
TEST_P(EntryLimits, TypingStopsAtTheKindsLimitAndTheCounterSaysSo) {
    const EntryLimit limit = entryLimit(GetParam().kind);
    std::string buffer;
    for (int i = 0; i < 300; ++i) appendToEntry(buffer, "\xC3\xA9", limit);
    EXPECT_EQ(buffer.size(), GetParam().bytes);
    EXPECT_TRUE(base::validUtf8(buffer));
    EXPECT_EQ(entryCounterText(buffer, limit), std::string("Limit reached \xC2\xB7 ") + GetParam().counter);
    eraseLastCharacter(buffer);
    EXPECT_EQ(entryCounterText(buffer, limit).rfind("Limit", 0), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, EntryLimits,
    testing::Values(LimitCase{TextEntryKind::Title, 240, "240 / 240 bytes"},
                    LimitCase{TextEntryKind::Description, 240, "240 / 240 bytes"},
                    LimitCase{TextEntryKind::GalleryBio, 200, "200 / 200 bytes"},
                    LimitCase{TextEntryKind::Nickname, 48, "24 / 24 characters"},
                    LimitCase{TextEntryKind::AppName, 40, "40 / 40 bytes"},
                    LimitCase{TextEntryKind::SingularNoteName, 24, "24 / 24 bytes"},
                    LimitCase{TextEntryKind::PluralNoteName, 24, "24 / 24 bytes"}));

TEST(EntryScroll, KeepsTheCaretInTheRoom) {
    EXPECT_EQ(entryScroll(100, 2, 500), 0);
    EXPECT_EQ(entryScroll(498, 2, 500), 0);
    EXPECT_EQ(entryScroll(499, 2, 500), 1);
    EXPECT_EQ(entryScroll(2000, 2, 500), 1502);
}

const TextEntryKind kEveryKind[] = {TextEntryKind::Title,       TextEntryKind::Description,
                                    TextEntryKind::NewFolder,   TextEntryKind::Comment,
                                    TextEntryKind::GalleryBio,  TextEntryKind::GalleryConnectionCode,
                                    TextEntryKind::Nickname,    TextEntryKind::AppName,
                                    TextEntryKind::SingularNoteName, TextEntryKind::PluralNoteName};

// SOH, TAB, ESC, DEL and a C1 control (NEL), pasted or typed into every entry: refused whole, with the
// one message; the same text without them goes in.
TEST(TextEntry, AControlCharacterIsRefusedInEveryEntryWithItsMessage) {
    KeysFixture f;
    f.openNote(1);
    const char* const controls[] = {"\x01", "\t", "\x1B", "\x7F", "\xC2\x85"};
    for (const TextEntryKind kind : kEveryKind) {
        for (const char* control : controls) {
            SCOPED_TRACE(testing::Message() << "kind " << static_cast<int>(kind) << ", byte "
                                            << static_cast<int>(static_cast<unsigned char>(control[0])));
            f.app.openTextEntry(kind, "ab");
            f.app.toast.text.clear();
            ASSERT_EQ(SDL_SetClipboardText(("x" + std::string(control) + "y").c_str()), 0);
            f.harness.key(SDLK_v, true, KMOD_LCTRL);
            f.app.poll();
            EXPECT_EQ(f.app.textEntry.text, "ab");
            EXPECT_EQ(f.app.toast.text, kControlCharacterMessage);

            f.app.toast.text.clear();
            typeText(f, ("z" + std::string(control)).c_str());
            f.app.poll();
            EXPECT_EQ(f.app.textEntry.text, "ab");
            EXPECT_EQ(f.app.toast.text, kControlCharacterMessage);

            // Line breaks of a paste are dropped, as before; the rest goes in.
            ASSERT_EQ(SDL_SetClipboardText("c\r\nd"), 0);
            f.harness.key(SDLK_v, true, KMOD_LCTRL);
            f.app.poll();
            EXPECT_EQ(f.app.textEntry.text, "abcd");
            f.app.modal = Modal::None;
        }
    }
}

// An opener's text with a control character (a hand-edited file, a received note) cannot be committed:
// the entry stays open with the message, and nothing changes until it is mended.
TEST(TextEntry, ACommitWithAControlCharacterKeepsTheEntryOpen) {
    KeysFixture f;
    const std::string before = f.app.user.nickname;
    f.app.openTextEntry(TextEntryKind::Nickname, "Bo\tb");
    f.harness.key(SDLK_RETURN, true);
    f.app.poll();
    EXPECT_EQ(f.app.modal, Modal::TextEntry);
    EXPECT_EQ(f.app.user.nickname, before);
    EXPECT_EQ(f.app.toast.text, kControlCharacterMessage);
    EXPECT_FALSE(std::filesystem::exists(base::join(f.app.dataDir, "nickname.txt")));
    f.harness.key(SDLK_BACKSPACE, true);
    f.harness.key(SDLK_BACKSPACE, true);
    f.harness.key(SDLK_BACKSPACE, true);
    typeText(f, "ob");
    f.harness.key(SDLK_RETURN, true);
    f.app.poll();
    EXPECT_EQ(f.app.modal, Modal::None);
    EXPECT_EQ(f.app.user.nickname, "Bob");
}

// The nickname file is replaced through a temporary sibling: only the file itself is left.
TEST(TextEntry, TheNicknameFileIsReplacedWhole) {
    KeysFixture f;
    for (const char* name : {"First", "Second"}) {
        f.app.openTextEntry(TextEntryKind::Nickname, name);
        f.app.applyText();
        const auto bytes = testsupport::readFileBytes(base::join(f.app.dataDir, "nickname.txt"));
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), std::string(name) + "\n");
    }
    for (const auto& entry : std::filesystem::directory_iterator(f.app.dataDir)) {
        EXPECT_EQ(entry.path().filename().string().find("nickname.txt.tmp"), std::string::npos) << entry.path();
    }
}

// The columns of the field that hold dark ink (text or caret), left to right.
std::vector<int> inkColumns(KeysFixture& f, const PanelRect& panel) {
    std::vector<int> columns;
    const int top = panel.y + 118;
    for (int x = panel.x; x < panel.x + panel.w; ++x) {
        for (int y = top; y < top + 64; ++y) {
            const SDL_Color p = f.harness.pixel(x, y);
            if (p.r < 100 && p.g < 100 && p.b < 100) {
                columns.push_back(x);
                break;
            }
        }
    }
    return columns;
}

// A 200-character title typed through text events: the line is clipped to the field and moved left, so
// the caret stays at its right end inside the field and no ink leaves it.
TEST(TextEntry, ALongEntryScrollsWithTheCaretInView) {
    KeysFixture f;
    f.openNote(1);
    f.show(Screen::Details);
    f.app.openTextEntry(TextEntryKind::Title, "");
    for (int i = 0; i < 20; ++i) typeText(f, "WWWWWWWWW ");
    f.harness.frame();
    f.harness.present();
    f.harness.advance(400);
    f.harness.frame();
    ASSERT_EQ(f.app.textEntry.text.size(), 200u);
    f.harness.screenshot("text-entry-long-title-scrolled");
    const PanelRect panel = modalPanel(Modal::TextEntry, 1000, false);
    const std::vector<int> ink = inkColumns(f, panel);
    ASSERT_FALSE(ink.empty());
    const int fieldLeft = panel.x + 44;
    const int fieldRight = panel.x + panel.w - 44;
    EXPECT_GE(ink.front(), fieldLeft);
    EXPECT_LT(ink.back(), fieldRight);
    // The rightmost ink is the caret bar, near the field's right end: the text was moved to show it.
    EXPECT_GT(ink.back(), fieldRight - 30);
    EXPECT_TRUE(f.app.textCache.count(textCacheKey(16, false, GRAY, "200 / 240 bytes")) == 1);
    f.harness.present();
}

// With the app name "Nova Draw", the default name typed back shows as typed, not as the brand.
TEST(TextEntry, TheTypedDefaultNameShowsAsTypedUnderACustomBrand) {
    KeysFixture f;
    f.app.branding.appName = "Nova Draw";
    f.app.branding.noteWord = "Sketch";
    f.app.branding.notesWord = "Sketches";
    f.app.branding.saved = {"Nova Draw", "Sketch", "Sketches"};
    f.show(Screen::Settings);
    f.app.openBrandingNameEntry(TextEntryKind::AppName);
    for (int i = 0; i < 9; ++i) f.harness.key(SDLK_BACKSPACE, true);
    typeText(f, "Tamberlino Studio");
    f.harness.frame();
    f.harness.present();
    f.harness.advance(400);
    f.app.textCache.clear();
    f.harness.frame();
    f.harness.screenshot("text-entry-default-name-under-brand");
    ASSERT_EQ(f.app.textEntry.text, "Tamberlino Studio");
    EXPECT_EQ(f.app.textCache.count(textCacheKey(21, false, INK, "Tamberlino Studio")), 1u);
    EXPECT_EQ(f.app.textCache.count(textCacheKey(21, false, INK, "Nova Draw")), 0u);
    // The caret sits after the typed words, where their width puts it.
    const PanelRect panel = modalPanel(Modal::TextEntry, 1000, false);
    const std::vector<int> ink = inkColumns(f, panel);
    ASSERT_FALSE(ink.empty());
    EXPECT_NEAR(ink.back(), panel.x + 60 - 3 + f.app.textSize("Tamberlino Studio", 21).x + 3, 2);
    f.harness.present();
    f.harness.key(SDLK_RETURN, true);
    f.app.poll();
    EXPECT_EQ(f.app.branding.appName, "Tamberlino Studio");
}
}  // namespace
