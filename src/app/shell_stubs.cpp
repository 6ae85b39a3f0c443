// Stand-ins for the text entry, the credits and the shell's own screens, until they land. The title screen is drawn in full so that a start
// shows something real.
#include <algorithm>

#include "app/app.h"
#include "app/colors.h"

void App::renderTitle() {
    background();
    if (branding.titleLogo != nullptr) {
        int w = 0;
        int h = 0;
        SDL_QueryTexture(branding.titleLogo, nullptr, nullptr, &w, &h);
        if (w > 0 && h > 0) {
            const float s = std::min(218.0f / static_cast<float>(h), 640.0f / static_cast<float>(w));
            const int width = static_cast<int>(static_cast<float>(w) * s);
            const int height = static_cast<int>(static_cast<float>(h) * s);
            if (width > 0 && height > 0) drawTexture(branding.titleLogo, 640 - width / 2, 252 - height / 2, width, height);
        }
    } else {
        centered(branding.appName, 240, 190, 800, 126, 72, CREAM, true);
        centered(branding.appName, 240, 184, 800, 126, 72, ORANGE, true);
    }
    if (actionPill("ui/icons/CanvasMenu_ConfigToggle.png", "Settings", 1022, 36, 214, 48, false, "")) {
        settingsReturn = Screen::Title;
        screen = Screen::Settings;
    }
    if (pill("Open Studio", 474, 469, 332, 62, false, 24, "button_on")) {
        screen = Screen::Library;
        library.selection = 0;
        playEvent("folder_open", "folder_open");
    }
    text("Ver 0.1.58", 1130, 663, 18, ORANGE, false);
}

void App::renderPlayer() {
    if (!note.open) screen = Screen::Library;
}

void App::renderCommentPad() { background(); }

void App::renderSettings() {
    background();
    if (imageButton("ui/BackButton.png", 39, 35, 65, 65, "button_off")) screen = settingsReturn;
}

void App::renderCredits(int x, int y, int w, int) { modalTitle("Credits", x, y, w); }
