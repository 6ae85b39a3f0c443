// Minimal stand-ins for the note library's App entry points until the library lands.
#include "app/app.h"

void App::renderLibrary() { background(); }
void App::renderDetails(bool) { background(); }
