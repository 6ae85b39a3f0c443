// Text helpers shared by the text drawing and its tests: the cache key, font runs and label fitting.
#pragma once

#include <SDL.h>

#include <functional>
#include <string>
#include <vector>

// Size, "B" or "R", the colour's red:green:blue, ":" and the text as drawn (alpha is not part of it).
std::string textCacheKey(int size, bool bold, SDL_Color color, const std::string& text);

// The next code point of a UTF-8 text from byte `at`, advancing `at`; a stray or cut byte counts as one
// character, U+FFFD.
char32_t nextCodePoint(const std::string& text, std::size_t& at);

// A stretch of text drawn with one face: the interface font, or the fallback font for the characters the
// interface font lacks (characters neither font has stay with the interface font).
struct FontRun {
    std::string text;
    bool fallback = false;
};
std::vector<FontRun> splitFontRuns(const std::string& text, const std::function<bool(char32_t)>& inInterfaceFont,
                                   const std::function<bool(char32_t)>& inFallbackFont);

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
