// Screen fades, the busy indicator and the flash.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <system_error>
#include <thread>

#include "app/app.h"

// Assigning a screen does not switch at once: it records the target and starts phase 1, and
// current keeps its value until advanceTransition swaps it. Assigning what effective() already
// gives changes nothing, so repeating it each frame cannot restart the fade.
ScreenState& ScreenState::operator=(Screen screenValue) {
    if (screenValue == effective()) return *this;
    target = screenValue;
    phase = 1;
    startTicks = clock ? clock() : SDL_GetTicks();
    return *this;
}

void App::advanceTransition() {
    const std::uint32_t ticks = now();
    if (screen.phase == 1) {
        // Phase 1 lasts many frames; remembering the start tick of the fade already sounded keeps
        // the cue from playing again on each of them.
        if (screen.startTicks != swapCueTicks) {
            swapCueTicks = screen.startTicks;
            playEvent("screen_swap", "screen_swap");
        }
        // Unsigned subtraction stays right when the tick counter wraps: a start of 0xFFFFFFF0 and
        // a now of 0xEA give 250.
        if (ticks - screen.startTicks >= 250) {
            screen.current = screen.target;
            // Phase 2 counts from the swap, so a late frame does not shorten the fade back in.
            screen.startTicks = ticks;
            screen.phase = 2;
        }
    } else if (screen.phase == 2) {
        if (ticks - screen.startTicks >= 250) screen.phase = 0;
    }
}

void App::beginLoading() {
    // Waits may nest: only the outermost call stamps the start, and each call needs its own
    // endLoading. A new wait also cancels the after-image of the last one.
    if (loading.depth++ == 0) {
        loading.startTicks = now();
        loading.outro = false;
    }
}

void App::endLoading() {
    if (loading.depth <= 0) return;
    if (--loading.depth > 0) return;
    const std::uint32_t ticks = now();
    loading.lastMs = ticks - loading.startTicks;
    // The same threshold as in renderBusyIndicator: a wait of 999 ms leaves no after-image, one of
    // 1000 ms does.
    if (loading.lastMs > 999) {
        loading.outro = true;
        loading.endTicks = ticks;
    }
}

void App::renderTransition() {
    if (screen.phase == 0) return;
    const float a = std::min(1.0f, static_cast<float>(now() - screen.startTicks) / 250.0f);
    // White cover: 125 ms into either phase a is 0.5 and alpha 128. The clamp on a matters when a
    // frame comes later than 250 ms.
    const long alpha = std::lround((screen.phase == 1 ? a : 1.0f - a) * 255.0f);
    if (alpha != 0) fill(0, 0, kWindowWidth, kWindowHeight, {255, 255, 255, static_cast<Uint8>(alpha)});
}

void App::renderFlash() {
    if (!flash.active) return;
    const std::uint32_t elapsed = now() - flash.startTicks;
    if (elapsed <= 124) {
        const long alpha = std::lround((1.0f - static_cast<float>(elapsed) / 125.0f) * 72.0f);
        fill(0, 0, kWindowWidth, kWindowHeight, {18, 20, 28, static_cast<Uint8>(alpha)});
    } else {
        flash.active = false;
    }
}

void App::renderBusyIndicator() {
    const std::uint32_t ticks = now();
    float base;
    if (loading.depth > 0) {
        const std::uint32_t m = ticks - loading.startTicks;
        // A wait that holds the input shows at once: nothing else says that the click was taken.
        const bool atOnce = inputHeld();
        if (!(m > 999 || atOnce)) return;
        // base is how far the figure is pushed out, from 1 (hidden) to 0 (in place): m = 1000
        // gives 1, 1110 gives 0.5, and 1220 or more gives 0.
        base = atOnce ? 0.0f : 1.0f - std::min(1.0f, static_cast<float>(static_cast<std::int64_t>(m) - 1000) / 220.0f);
    } else if (loading.outro) {
        const std::uint32_t l = ticks - loading.endTicks;
        if (l >= 800) {
            loading.outro = false;
            return;
        }
        // The after-image slides in for 200 ms, rests until 600 and slides out until 800; at l =
        // 700 base is 0.5.
        if (l < 200) base = 1.0f - static_cast<float>(l) / 200.0f;
        else if (l < 600) base = 0.0f;
        else base = static_cast<float>(l - 600) / 200.0f;
    } else {
        return;
    }
    fill(0, 0, kWindowWidth, kWindowHeight, {18, 20, 28, 72});
    const std::uint32_t index = (ticks / 90) % 8;
    // Each frame is loaded when its turn first comes. After a failed load the slot stays null, so
    // the next turn tries again, and meanwhile only the dimming shows.
    if (loading.frames[index] == nullptr) {
        loading.frames[index] = image("ui/loading/frog" + std::to_string(index) + ".png");
        loading.ownsFrame[index] = false;
        if (loading.frames[index] == nullptr) return;
    }
    SDL_Texture* frame = loading.frames[index];
    int w = 0;
    int h = 0;
    SDL_QueryTexture(frame, nullptr, nullptr, &w, &h);
    constexpr float kFit = kBusyFigureSize;
    const float s = (w > 0 && h > 0) ? std::min(kFit / static_cast<float>(w), kFit / static_cast<float>(h)) : 1.0f;
    const int width = std::max(1L, std::lround(static_cast<float>(w) * s));
    const int height = std::max(1L, std::lround(static_cast<float>(h) * s));
    // Cubing eases the slide: base 0.5 shifts the figure by an eighth of its width, base 1 by all
    // of it, just past the right edge.
    const int offset = static_cast<int>(std::lround(base * base * base * static_cast<float>(width)));
    drawTexture(frame, kWindowWidth - width + offset, kBusyFigureFoot - height, width, height);
}

// Runs work on a second thread while this one keeps drawing, and returns only when work has ended,
// which keeps the captured references valid. An exception leaving work on that thread would end
// the program.
void App::runShowingBusy(const std::function<void()>& work) {
    std::atomic<bool> done{false};
    std::thread worker;
    try {
        worker = std::thread([&] {
            work();
            done.store(true, std::memory_order_release);
        });
    } catch (const std::system_error&) {
        work();  // no thread to be had: the frame simply waits, as it would without one
        return;
    }
    // At least one frame is drawn, and then one a refresh while the work goes on; each shows what
    // the window showed with the busy indicator over it, once that has something to show.
    do {
        if (renderer != nullptr && drawList.redrawLastWith([this] { renderBusyIndicator(); }) &&
            drawList.takePresent())
            SDL_RenderPresent(renderer);
        // Waits about 16 ms between frames in short sleeps, so that the end of the work is noticed
        // within about a millisecond.
        for (int wait = 0; wait < 16 && !done.load(std::memory_order_acquire); ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (!done.load(std::memory_order_acquire));
    worker.join();
}
