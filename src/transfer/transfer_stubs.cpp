// Minimal stand-in for starting a LAN server until the transfer server lands: the start fails.
#include "app/app.h"

void App::requestServerStart(ServerStartTask task) {
    serverStart.task = task;
    serverStart.pending = true;
    serverStart.ok = false;
    serverStart.done.store(true);
}
