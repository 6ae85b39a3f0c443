// The pieces of the key dispatch shared between its files and its tests.
#pragma once

#include <cstdint>

class App;

// The current screen's keys; handleKeys calls it when no dialog is open.
void screenKeys(App& app);

// Canvas zoom by the Up and Down keys and by wheel steps, within 0.5 to 8.
float zoomIn(float zoom);
float zoomOut(float zoom);
float zoomByWheel(float zoom, int wheel);
// The pan of one axis kept so that the zoomed canvas (extent = window size x zoom) covers the window.
int clampPan(int pan, float zoom, int windowSize);
