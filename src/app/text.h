// The text cache key, shared by the text drawing and its tests.
#pragma once

#include <SDL.h>

#include <string>

// Size, "B" or "R", the colour's red:green:blue, ":" and the text as drawn (alpha is not part of it).
std::string textCacheKey(int size, bool bold, SDL_Color color, const std::string& text);
