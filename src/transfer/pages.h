#pragma once
// The two self-contained pages of the transfer server (inline style and script, the font from
// GET /assets/font) and the filling of the note word into them.

#include <initializer_list>
#include <string>
#include <string_view>

// The page templates; "{{NOTE}}" marks the note word in markup, "{{NOTE_JS}}" inside script strings.
extern const std::string kSoundPage;
extern const std::string kPhotoPage;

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
// "{{NOTE}}" stands and for single-quoted script strings where "{{NOTE_JS}}" stands. The word is
// inserted in one pass, so nothing typed into it is ever read again as a placeholder.
std::string brandedPage(std::string page, std::string_view noteWord);
