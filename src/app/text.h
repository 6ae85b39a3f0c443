// Text helpers shared by the text drawing and its tests: the cache key, font runs and label fitting.
#pragma once

#include <SDL.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

// A text to draw, and whose words it is. The program's own wording (the default: a literal or a
// string converts to it) shows the configured product names in place of the default ones
// (App::brandString). Text as written, what the user typed or a note or the gallery carries, is
// drawn exactly as it is: asWritten(note.title). Where program wording and written text meet in one
// line, brand the program part and mark the whole as written.
struct DrawnText {
    std::string text;
    bool asWritten = false;
    DrawnText(std::string value) : text(std::move(value)) {}  // NOLINT: program wording converts implicitly
    DrawnText(const char* value) : text(value) {}              // NOLINT
};
inline DrawnText asWritten(std::string text) {
    DrawnText drawn(std::move(text));
    drawn.asWritten = true;
    return drawn;
}

// Size, "B" or "R", the colour's red:green:blue, ":" and the text as drawn (alpha is not part of it).
std::string textCacheKey(int size, bool bold, SDL_Color color, const std::string& text);

// The next code point of a UTF-8 text from byte `at`, advancing `at`; a stray or cut byte counts as one
// character, U+FFFD.
char32_t nextCodePoint(const std::string& text, std::size_t& at);

// The fallback faces, in the order they are tried after the interface font, each in the asset folder:
// DejaVu for Latin, Greek, Cyrillic, Hebrew, Arabic and many symbols; a CJK face for Chinese, Japanese
// and Korean; a symbol face for emoji and pictographs. The last two are large and opened only when a
// line needs a character that the faces before them lack.
inline constexpr const char* kFallbackFontFiles[] = {"fonts/DejaVuSans-Bold.ttf", "fonts/DroidSansFallback.ttf",
                                                      "fonts/Symbola_hint.ttf"};
inline constexpr int kFallbackFontCount = 3;

// A stretch of text drawn with one face: 0 the interface font, k the fallback kFallbackFontFiles[k - 1].
struct FontRun {
    std::string text;
    int face = 0;
};
// Splits a line by the face of each character (faceFor: the first face that has it, 0 when none does,
// so that a missing character shows as the interface font's box). A space stays in the run it is in.
std::vector<FontRun> splitFontRuns(const std::string& text, const std::function<int(char32_t)>& faceFor);

// A label fitted into a width: drawn at `size`, reading `text`.
struct FittedLabel {
    std::string text;
    int size = 0;
};
// The smallest size a label shrinks to before it is cut.
int labelFloorSize(int size);
// The space left around a label in a shape `w` wide, on each side.
int labelMargin(int w);
// The label at `size` when it fits `width`; else at the largest smaller size down to the floor that
// fits; else at the floor, cut at a character boundary and ended with "…". `measure` gives the width
// of a text at a size.
FittedLabel fitLabel(const std::string& text, int size, int width,
                     const std::function<int(const std::string&, int)>& measure);
