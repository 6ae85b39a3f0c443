// Minimal stand-in for the portal pick-up until the branding portal lands.
#include "app/app.h"

void App::consumeBrandingConfig() {
    if (!portal.server.takeConfigUpdate()) return;
}

void App::renderCustomBranding(int x, int y, int w, int) { modalTitle("Custom Branding", x, y, w); }
