// Reading and writing the eight saved preferences ("preferences.ini").
#pragma once

#include <istream>
#include <string>

#include "app/shell_state.h"

// Applies the file's values over `preferences` (which holds the defaults) group by group.
void readPreferences(std::istream& in, PreferencesState& preferences);
// The one line the file holds, with its line break.
std::string preferencesLine(const PreferencesState& preferences);
// 1 + the index of the nearest of 3, 5, 8, 12, 15, 18, 24, 30 (ties keep the smaller).
int speedForFps(int fps);
