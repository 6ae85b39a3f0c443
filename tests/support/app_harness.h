// A headless App for tests: SDL's dummy video and audio drivers, the software renderer, a fresh
// data folder, the source asset folder, a hand-driven clock, event injection and screenshots.
#pragma once

#include <SDL.h>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/app.h"
#include "platform/services.h"
#include "support/temp_folder.h"

class AppHarness {
public:
    AppHarness();
    // On a data folder that outlives the harness, so that a second harness can start the program
    // again on what the first one left.
    explicit AppHarness(const std::string& dataDir);
    ~AppHarness();
    AppHarness(const AppHarness&) = delete;
    AppHarness& operator=(const AppHarness&) = delete;

    App& app() { return *app_; }
    const std::string& dataDir() const { return dataDir_; }
    // What the platform layer reports as the data folder from now on (empty: none).
    static void reportDataDir(const std::string& folder);
    // What the platform layer reports as the LAN address (empty, the start, for none): tests give a
    // loopback address so that no LAN server ever listens outside 127.0.0.0/8.
    static void reportLanAddress(const std::string& address);

    // Runs App::init; false when the start failed.
    bool start();
    // Frame steps: poll + update + draw, leaving the picture readable until present().
    void frame();
    void present();
    // Requests a LAN server start on random loopback addresses until one is free, with a frame
    // after each request to announce it; the address it listens on, empty when none was free.
    std::string startLanServer(ServerStartTask task);
    // Advances the hand-driven clock.
    void advance(std::uint32_t ms) { app_->seams.ticks += ms; }
    void setTicks(std::uint32_t ticks) { app_->seams.ticks = ticks; }

    // Pushes events into SDL's queue; the next poll takes them.
    void click(int x, int y);
    void mouseDown(int x, int y);
    void mouseUp(int x, int y);
    // The mouse moved to (x, y), as SDL reports a motion.
    void mouseMove(int x, int y);
    void key(SDL_Keycode key, bool down, Uint16 mods = 0, bool repeat = false);
    void push(SDL_Event event);

    // The current picture, read before present; RGBA bytes of the 1280 x 720 target.
    std::vector<std::uint8_t> pixels();
    SDL_Color pixel(int x, int y);
    // Saves the current picture as a PNG under the build folder; returns its path.
    std::string screenshot(const std::string& name);
    // The texts drawn since the text cache was last emptied (its keys end in the text), and the
    // emptying of it.
    std::set<std::string> drawnTexts() const;
    void forgetDrawnTexts();

    // The cues played since the start, as (cue, channel).
    std::vector<std::pair<std::string, int>> played;
    // The lines of "startup.log" in the data folder.
    std::vector<std::string> logLines() const;

private:
    testsupport::TempFolder folder_;
    std::string dataDir_;
    desktop::ScopedServices services_;
    std::unique_ptr<App> app_;
    bool started_ = false;
};
