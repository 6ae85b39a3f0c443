/*
 * Turns the preferences into one line of eight numbers and back. Reading goes group by group, so a
 * line that ends early still applies the groups before the gap, and values outside a range are
 * clamped or ignored. The field order written and the field order read must stay the same, because
 * the numbers carry no names.
 */
#include "app/preferences.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>

#include "app/app.h"
#include "base/paths.h"

int speedForFps(int fps) {
    constexpr std::array<int, 8> rates = {3, 5, 8, 12, 15, 18, 24, 30};
    int best = 0;
    for (int i = 1; i < 8; ++i) {
        // The strict comparison makes a tie keep the earlier rate: 10 is two away from both 8 and
        // 12, stays at index 2 and returns 3.
        if (std::abs(fps - rates[static_cast<std::size_t>(i)]) < std::abs(fps - rates[static_cast<std::size_t>(best)]))
            best = i;
    }
    return best + 1;
}

void readPreferences(std::istream& in, PreferencesState& preferences) {
    int fps = preferences.defaultFps;
    int onion = preferences.onionSkin ? 1 : 0;
    int grid = preferences.grid ? 1 : 0;
    if (!(in >> fps >> onion >> grid)) return;
    preferences.defaultFps = std::clamp(fps, 1, 30);
    // Derived from the clamped rate first, so a line without a usable eighth number still gets a
    // matching speed.
    preferences.defaultSpeed = speedForFps(preferences.defaultFps);
    preferences.onionSkin = onion != 0;
    preferences.grid = grid != 0;
    int copy = preferences.copyToNewPage ? 1 : 0;
    if (in >> copy) {
        preferences.copyToNewPage = copy != 0;
        int stabilizer = preferences.stabilizer ? 1 : 0;
        int after = preferences.stabilizeAfter ? 1 : 0;
        int strength = preferences.stabilizerStrength;
        if (in >> stabilizer >> after >> strength) {
            preferences.stabilizer = stabilizer != 0;
            preferences.stabilizeAfter = after != 0;
            preferences.stabilizerStrength = std::clamp(strength, 0, 100);
        }
    }
    // Once an earlier read has failed the stream stays failed, so this read fails too and the
    // derived speed stands.
    int speed = 0;
    if (in >> speed && speed >= 1 && speed <= 8) preferences.defaultSpeed = speed;
}

std::string preferencesLine(const PreferencesState& p) {
    return std::to_string(p.defaultFps) + " " + (p.onionSkin ? "1" : "0") + " " + (p.grid ? "1" : "0") + " " +
           (p.copyToNewPage ? "1" : "0") + " " + (p.stabilizer ? "1" : "0") + " " + (p.stabilizeAfter ? "1" : "0") +
           " " + std::to_string(p.stabilizerStrength) + " " + std::to_string(p.defaultSpeed) + "\n";
}

void App::savePreferences() {
    std::ofstream file(base::join(dataDir, "preferences.ini"), std::ios::trunc);
    if (!file) return;
    file << preferencesLine(preferences);
}
