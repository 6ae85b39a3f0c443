// Stand-ins until the branding portal lands. What the user sees: the Custom Branding dialog shows only
// its title and close button, and branding sent from a portal page is never applied.
#include "app/app.h"

void App::consumeBrandingConfig() {
    if (!portal.server.takeConfigUpdate()) return;
}

void App::renderCustomBranding(int x, int y, int w, int) { modalTitle("Custom Branding", x, y, w); }
