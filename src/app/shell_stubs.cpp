// Stand-ins for the settings screen and the credits, until they land.
#include "app/app.h"
#include "app/colors.h"

void App::renderSettings() {
    background();
    if (imageButton("ui/BackButton.png", 39, 35, 65, 65, "button_off")) screen = settingsReturn;
}

void App::renderCredits(int x, int y, int w, int) { modalTitle("Credits", x, y, w); }
