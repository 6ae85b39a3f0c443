// Helpers the widgets share with screens that draw a widget of their own.
#pragma once

#include <SDL.h>

// The drawn size of an icon fitted into a box of boxW x boxH, keeping its aspect ratio (at least 1 x 1).
SDL_Point fitIcon(SDL_Texture* icon, int boxW, int boxH);
