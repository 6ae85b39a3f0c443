#pragma once
// The two self-contained pages of the transfer server (inline style and script, the font from
// GET /assets/font) and the filling of the note word into them.

#include <initializer_list>
#include <string>
#include <string_view>

// The page templates; "{{NOTE}}" marks the note word in markup, "{{NOTE_JS}}" inside script strings,
// "{{APP}}" the application name in markup (the scripts read it from the body's data-app).
extern const std::string kSoundPage;
extern const std::string kPhotoPage;

// The pairing code field of the LAN pages: wide enough for "ddd-ddd" in its large spaced digits
// (seven characters and the spacing after each, the padding and the border), so that no digit is
// ever scrolled out of view.
inline constexpr std::string_view kCodeFieldStyle =
    "#code { font-size: 34px; letter-spacing: 4px; width: calc(7ch + 7 * 4px + 2 * 12px + 2 * 2px + 4px); "
    "text-align: center; padding: 8px 12px; border: 2px solid #e2e6f2; border-radius: 14px; }";

// &, <, >, the double quote and the apostrophe as character references; other bytes stay.
std::string htmlEscape(std::string_view text);

// One marker of a page template and the text that replaces it.
struct Placeholder {
    std::string_view marker;
    std::string_view value;
};

// Replaces every marker of the template by its value in one pass from left to right: a value is
// never searched again, so nothing typed into a name is read as a marker or as markup around it.
std::string fillPlaceholders(std::string_view page, std::initializer_list<Placeholder> placeholders);

// Fills the note word ("Tamberlino" when empty) into a template: escaped for markup where
// "{{NOTE}}" stands and for single-quoted script strings where "{{NOTE_JS}}" stands; and the
// application name ("Tamberlino Studio" when empty) escaped for markup where "{{APP}}" stands. The
// names are inserted in one pass, so nothing typed into them is ever read again as a placeholder.
std::string brandedPage(std::string page, std::string_view noteWord, std::string_view appName);
