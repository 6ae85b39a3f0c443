// Minimal stand-ins for the editor's App entry points until the editor lands; each does the least
// its callers rely on.
#include "app/app.h"

void App::consumeAudioUpload() {}
