// The entry's body and the frame loop.
#include <SDL.h>

#include "app/app.h"

App::App() { screen.clock = [this]() { return now(); }; }

App::~App() = default;

std::uint32_t App::now() const { return seams.manualClock ? seams.ticks : SDL_GetTicks(); }

void App::drawFrame() {
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    const bool white = screen.current == Screen::Canvas || screen.current == Screen::Player;
    if (white) SDL_SetRenderDrawColor(renderer, 255, 255, 255, 255);
    else SDL_SetRenderDrawColor(renderer, 245, 246, 248, 255);
    SDL_RenderClear(renderer);

    switch (screen.current) {
    case Screen::Title: renderTitle(); break;
    case Screen::Library: renderLibrary(); break;
    case Screen::Details: renderDetails(false); break;
    case Screen::Sequence: renderSequence(); break;
    case Screen::Canvas: renderCanvas(); break;
    case Screen::Player: renderPlayer(); break;
    case Screen::Settings: renderSettings(); break;
    case Screen::GalleryPage: renderGalleryPage(); break;
    case Screen::Gallery: renderGallery(); break;
    case Screen::GalleryDetails: renderDetails(true); break;
    case Screen::GalleryProfile: renderGalleryProfile(); break;
    case Screen::Comments: renderComments(); break;
    case Screen::PostComment: renderCommentPad(); break;
    }

    if (modal != modalAnim.lastDrawn) {
        modalAnim.startTicks = now();
        if (modal != Modal::None) {
            modalAnim.kind = modal;
            modalAnim.closing = false;
            playEvent("popup", "popup");
            modalAnim.lastDrawn = modal;
        } else {
            modalAnim.kind = modalAnim.lastDrawn;
            modalAnim.lastDrawn = Modal::None;
            modalAnim.closing = modalAnim.kind != Modal::None;
        }
    }
    if (modal != Modal::None) {
        renderModal();
    } else if (modalAnim.closing) {
        modal = modalAnim.kind;
        renderModal();
        modal = Modal::None;
    }
    renderToast();
    renderTransition();
    renderFlash();
    renderBusyIndicator();
}

void App::presentFrame() {
    SDL_RenderPresent(renderer);
    // A lifted finger leaves no hover behind.
    if (input.touchLifted && !input.held) {
        input.pointerX = -1;
        input.pointerY = -1;
        input.touchLifted = false;
    }
}

void App::runFrame() {
    poll();
    update();
    drawFrame();
    presentFrame();
}

int runApp(App& app, int argc, char** argv) {
    if (!app.init(argc, argv)) {
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Tamberlino Studio",
                                 "Could not start Tamberlino Studio. See startup.log in Local AppData \xE2\x86\x92 "
                                 "Tamberlino Studio.",
                                 nullptr);
        app.shutdown();
        return 1;
    }
    if (argc > 1 && argv[1] != nullptr && argv[1][0] != '-') app.openDesktopNote(argv[1]);
    logStartup("startup: entering main loop");
    while (app.running) app.runFrame();
    logStartup("startup: main loop ended");
    app.shutdown();
    return 0;
}
