// The Editor Options dialog's contents: playback speed, editor preferences and two note settings.
#include "app/app.h"
#include "app/colors.h"
#include "editor/playback.h"

// Draws the dialog and applies presses in the same pass: each pill draws itself and returns true
// when it is pressed. The speed is read once before the row, so pressing 5 while 3 is selected
// still highlights 3 until the next pass.
void App::renderEditorOptions(int x, int y, int w, int) {
    modalTitle("Editor Options", x, y, w);
    text("Animation speed", x + 60, y + 88, 18, GRAY, false);
    const bool open = note.open;
    // Bound even when no note is open; the code below uses it only once open has been checked.
    dulk::Metadata& m = note.document.metadata;
    const int speed = editor::currentSpeed(open ? &note.document : nullptr, preferences.defaultSpeed);
    for (int j = 1; j <= 8; ++j) {
        if (!pill(std::to_string(j), {x + 64 * j - 6, y + 118, 54, 46}, j == speed, 20, "button_on")) continue;
        // Speeds count from 1 but the table from 0, so speed 1 reads entry 0.
        const int fps = editor::kSpeedFps[static_cast<std::size_t>(j - 1)];
        // The preferences take the choice even without a note; an open note gets its own copy as
        // well.
        preferences.defaultFps = fps;
        preferences.defaultSpeed = j;
        if (open) {
            m.fps = static_cast<std::uint8_t>(fps);
            m.speed = static_cast<std::uint8_t>(j);
            markDirty();
            // Only music attached to the speed needs rebuilding, and m already holds the new speed
            // by then.
            if (m.musicAttachedToSpeed && audioOpen) rebuildAudio();
        }
        savePreferences();
    }
    auto onOff = [](bool on) { return std::string(on ? "On" : "Off"); };
    // Two columns of 240 under the speed row's ends (58 to 560), 22 apart.
    if (pill("Onion skin: " + onOff(preferences.onionSkin), {x + 58, y + 202, 240, 50}, preferences.onionSkin, 18,
             "button_on")) {
        preferences.onionSkin = !preferences.onionSkin;
        savePreferences();
    }
    if (pill("Canvas grid: " + onOff(preferences.grid), {x + 320, y + 202, 240, 50}, preferences.grid, 18,
             "button_on")) {
        preferences.grid = !preferences.grid;
        savePreferences();
    }
    if (pill("Copy to new page: " + onOff(preferences.copyToNewPage), {x + 58, y + 274, 240, 48},
             preferences.copyToNewPage, 17, "button_on")) {
        preferences.copyToNewPage = !preferences.copyToNewPage;
        savePreferences();
    }
    // Without a note this shows Off, whatever the idle document holds.
    const bool loop = open && m.loop;
    if (pill("Loop: " + onOff(loop), {x + 320, y + 274, 240, 48}, loop, 18, open, "button_on")) {
        m.loop = !m.loop;
        markDirty();
    }
    const bool spinoffs = open && m.allowSpinoffs;
    if (pill("Allow spin-offs: " + onOff(spinoffs), {x + 58, y + 338, 240, 48}, spinoffs, 17, open, "button_on")) {
        m.allowSpinoffs = !m.allowSpinoffs;
        markDirty();
    }
}
