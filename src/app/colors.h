// The named interface colours shared by every screen.
#pragma once

#include <SDL.h>

// Opaque SDL colours, each given as red, green, blue and alpha; as inline constexpr values they
// can be included by several source files without duplicate definitions.
inline constexpr SDL_Color GRAY{140, 145, 150, 255};
inline constexpr SDL_Color WHITE{255, 255, 255, 255};
inline constexpr SDL_Color LIGHT{226, 230, 242, 255};
inline constexpr SDL_Color INK{28, 30, 35, 255};
inline constexpr SDL_Color PALE_GREEN{169, 235, 129, 255};
inline constexpr SDL_Color GREEN{86, 166, 41, 255};
inline constexpr SDL_Color CREAM{255, 211, 166, 255};
inline constexpr SDL_Color UPDATE_ORANGE{255, 100, 0, 255};
inline constexpr SDL_Color ORANGE{255, 117, 30, 255};
