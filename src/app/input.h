// The input mapping tables, shared by the event pump and its tests.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>

// The PadButton bit of a keyboard key; 0 for unmapped keys.
std::uint32_t padForKey(SDL_Keycode key);
// The PadButton bit of a game-controller button (face buttons crossed); 0 for none.
std::uint32_t padForControllerButton(int button);
// The cue names of the 17 buttons, in bit order.
const char* padCueName(int bitIndex);
// A trigger counts as down above 16000.
bool triggerDown(Sint16 value);
// Left-stick axis after scaling and the 0.18 dead zone, in -1..1.
float stickValue(Sint16 raw);
