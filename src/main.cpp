// Entry: the one App lives on this stack frame from start to end.
#include <SDL.h>

#include "app/app.h"

int main(int argc, char* argv[]) {
    App app;
    return runApp(app, argc, argv);
}
