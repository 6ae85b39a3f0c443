// The entry's body and the frame loop.
#include <SDL.h>

#include <chrono>
#include <thread>

#include "app/app.h"

App::App() { screen.clock = [this]() { return now(); }; }

App::~App() {
    // Without a shutdown a save may still be writing; it only touches its own job.
    if (library.saving.thread.joinable()) library.saving.thread.join();
}

std::uint32_t App::now() const { return seams.manualClock ? seams.ticks : SDL_GetTicks(); }

void App::drawFrame() {
    drawList.begin();
    drawList.setBlendMode(SDL_BLENDMODE_BLEND);
    const bool white = screen.current == Screen::Canvas || screen.current == Screen::Player;
    if (white) drawList.setColor(255, 255, 255, 255);
    else drawList.setColor(245, 246, 248, 255);
    drawList.clear();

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
    // Replayed into the renderer only when it differs from the last frame drawn there.
    drawList.end();
}

void App::presentFrame() {
    // An unchanged frame is not presented again: the window still shows it.
    if (drawList.takePresent()) SDL_RenderPresent(renderer);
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

std::uint64_t refreshIntervalMicros(int refreshHz) { return 1000000u / static_cast<std::uint64_t>(refreshHz > 0 ? refreshHz : 60); }

std::uint64_t paceWaitMicros(std::uint64_t elapsedMicros, std::uint64_t intervalMicros) {
    return elapsedMicros < intervalMicros ? intervalMicros - elapsedMicros : 0;
}

void App::paceFrame() {
    if (pacing.intervalMicros == 0) {
        SDL_DisplayMode mode{};
        const int display = window != nullptr ? SDL_GetWindowDisplayIndex(window) : 0;
        const bool known = display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0;
        pacing.intervalMicros = refreshIntervalMicros(known ? mode.refresh_rate : 0);
    }
    const std::uint64_t frequency = SDL_GetPerformanceFrequency();
    const std::uint64_t counter = SDL_GetPerformanceCounter();
    if (pacing.frameStart == 0) {
        pacing.frameStart = counter;
        return;
    }
    const std::uint64_t elapsed = (counter - pacing.frameStart) * 1000000u / frequency;
    const std::uint64_t wait = paceWaitMicros(elapsed, pacing.intervalMicros);
    if (wait == 0) {
        pacing.frameStart = counter;
        return;
    }
    // Only the wait is paced; what a frame shows still follows now(). The next frame starts at the
    // planned moment, so a slightly long sleep is made up by a shorter one and the rate holds.
    std::this_thread::sleep_for(std::chrono::microseconds(wait));
    pacing.frameStart += pacing.intervalMicros * frequency / 1000000u;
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
    if (argc > 1 && argv[1] != nullptr && argv[1][0] != '-') {
        app.finishLibraryScan(true);  // the note may already be in the library
        app.openDesktopNote(argv[1]);
    }
    logStartup("startup: entering main loop");
    while (app.running) {
        app.runFrame();
        app.paceFrame();
    }
    logStartup("startup: main loop ended");
    app.shutdown();
    return 0;
}
