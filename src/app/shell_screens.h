// Layout decisions of the shell's own screens, shared with their tests.
#pragma once

#include <SDL.h>

// Where the title logo of w x h pixels is drawn: fitted into 640 x 218 around (640, 252), keeping
// its aspect ratio; an empty rectangle when it scales to nothing.
SDL_Rect titleLogoRect(int w, int h);
