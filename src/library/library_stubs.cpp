// Minimal stand-ins for the note library's App entry points until the library lands.
#include "app/app.h"

void App::renderDetails(bool) { background(); }
void App::detailsKeys(std::uint32_t) {}
