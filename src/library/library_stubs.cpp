// Minimal stand-ins for the note library's App entry points until the library lands.
#include "app/app.h"

void App::openItem(std::uint64_t, bool) {}
void App::openDesktopNote(const std::string&) {}
void App::newDocument() {}
void App::renderLibrary() { background(); }
void App::renderDetails(bool) { background(); }
