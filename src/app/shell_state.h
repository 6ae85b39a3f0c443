// The shell's own field groups of App: transitions, busy indicator, flash, dialog animation, text
// entry, toast, preferences, pointer and pad input, and the seams that tests drive.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "app/shell_types.h"

struct SDL_Texture;

// The shown screen and its transition; every change of screen goes through operator=.
struct ScreenState {
    Screen current = Screen::Title;
    Screen target = Screen::Title;
    std::int32_t phase = 0;  // 0 idle, 1 fading out, 2 fading in
    std::uint32_t startTicks = 0;

    // Starts a fade towards `screen` unless it is already the effective screen.
    ScreenState& operator=(Screen screen);
    Screen effective() const { return phase != 0 ? target : current; }

    // Read by operator= for its start ticks; App points it at its own clock.
    std::function<std::uint32_t()> clock;
};

struct LoadingState {
    std::int32_t depth = 0;
    std::uint32_t startTicks = 0;
    std::uint32_t endTicks = 0;
    std::uint32_t lastMs = 0;
    bool outro = false;
    SDL_Texture* frames[8] = {};
    // A slot owns its texture when it came from a custom frame file; otherwise it borrows one from
    // the image cache, which destroys it.
    bool ownsFrame[8] = {};
};

struct FlashState {
    bool active = false;
    std::uint32_t startTicks = 0;
};

struct ModalAnimState {
    Modal lastDrawn = Modal::None;
    Modal kind = Modal::None;
    bool closing = false;
    std::uint32_t startTicks = 0;
};

struct TextEntryState {
    TextEntryKind kind = TextEntryKind::None;
    std::string text;
};

struct ToastState {
    std::string text;
    std::uint32_t untilTicks = 0;
};

struct PreferencesState {
    std::int32_t defaultFps = 12;
    std::int32_t defaultSpeed = 6;
    bool stabilizer = false;
    bool stabilizeAfter = false;
    std::int32_t stabilizerStrength = 50;
    bool onionSkin = true;
    bool grid = false;
    bool copyToNewPage = false;
};

struct InputState {
    std::int32_t pointerX = 0;
    std::int32_t pointerY = 0;
    // Where the last press went down; the pointer may move on before the frame's update sees it.
    std::int32_t pressX = 0;
    std::int32_t pressY = 0;
    bool held = false;
    bool pressed = false;
    bool released = false;
    bool consumed = false;
    bool touchLifted = false;
    // A press ended by a window focus loss this frame: gestures end it as a release, widgets see no click.
    bool focusReleased = false;
    bool pressOnControl = false;
    std::int32_t wheel = 0;
};

struct PadState {
    std::uint32_t pressed = 0;
    std::uint32_t released = 0;
    std::uint32_t held = 0;
    // Keys whose press was taken as a Ctrl shortcut: still down, and released this frame. Such a
    // release keeps its bit in `released` but is no button release for the screens.
    std::uint32_t shortcutHeld = 0;
    std::uint32_t shortcutReleased = 0;
    std::uint32_t repeatTicks = 0;
    bool repeating = false;
    float stickX = 0.0f;
    float stickY = 0.0f;
    std::uint32_t stickTicks = 0;
};

// The frame pacing of the main loop, in performance-counter ticks and microseconds.
struct FramePacingState {
    std::uint64_t frameStart = 0;      // counter at the start of the current frame; 0 before the first
    std::uint64_t intervalMicros = 0;  // the display's refresh interval; 0 until asked
};

// The start-up steps a test can make fail, numbered in start-up's order.
enum class StartupStep : int {
    None = 0,
    Identity = 6,
    SdlInit = 14,
    ImageInit = 15,
    FontInit = 16,
    Window = 17,
    Renderer = 21,
};

// What tests may replace. The program never sets any of these.
struct SeamState {
    bool manualClock = false;     // now() returns `ticks` instead of SDL's
    std::uint32_t ticks = 0;
    std::string assetDir;         // used instead of the executable's folder + "assets" when set
    bool softwareRenderer = false;  // skip the accelerated renderer
    StartupStep failStartupStep = StartupStep::None;  // App::init fails at this step
    std::function<void(const std::string& cue, int channel)> cuePlayed;  // sees every cue played
};
