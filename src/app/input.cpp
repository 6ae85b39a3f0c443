// The event pump: pointer, pad buttons, controller, shortcuts and dropped files.
#include "app/input.h"

#include <cmath>

#include "app/app.h"
#include "app/util.h"

// Several keys can share a bit: Return, Space and A all give PadButton::A. The 0 for unmapped keys
// lets callers OR or clear the result without testing it.
std::uint32_t padForKey(SDL_Keycode key) {
    switch (key) {
    case SDLK_RETURN:
    case SDLK_SPACE:
    case SDLK_a: return PadButton::A;
    case SDLK_ESCAPE:
    case SDLK_b: return PadButton::B;
    case SDLK_x: return PadButton::X;
    case SDLK_y: return PadButton::Y;
    case SDLK_l: return PadButton::L;
    case SDLK_r: return PadButton::R;
    case SDLK_q: return PadButton::ZL;
    case SDLK_e: return PadButton::ZR;
    case SDLK_LEFT: return PadButton::Left;
    case SDLK_RIGHT: return PadButton::Right;
    case SDLK_UP: return PadButton::Up;
    case SDLK_DOWN: return PadButton::Down;
    case SDLK_EQUALS: return PadButton::Plus;
    case SDLK_MINUS: return PadButton::Minus;
    default: return 0;
    }
}

// A swaps with B and X with Y. The triggers are absent because SDL reports them as axes;
// readControllerAxes turns them into ZL and ZR.
std::uint32_t padForControllerButton(int button) {
    switch (button) {
    case SDL_CONTROLLER_BUTTON_A: return PadButton::B;
    case SDL_CONTROLLER_BUTTON_B: return PadButton::A;
    case SDL_CONTROLLER_BUTTON_X: return PadButton::Y;
    case SDL_CONTROLLER_BUTTON_Y: return PadButton::X;
    case SDL_CONTROLLER_BUTTON_BACK: return PadButton::Minus;
    case SDL_CONTROLLER_BUTTON_START: return PadButton::Plus;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK: return PadButton::LS;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return PadButton::RS;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return PadButton::L;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return PadButton::R;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return PadButton::Up;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return PadButton::Down;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return PadButton::Left;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return PadButton::Right;
    case SDL_CONTROLLER_BUTTON_MISC1: return PadButton::Misc;
    default: return 0;
    }
}

// The order must match the PadButton bits, since cuePadEdges looks up the name of 1u << i by i. An
// index outside 0..16 gives an empty name.
const char* padCueName(int bitIndex) {
    static const char* const names[17] = {"a",  "b",     "x",  "y",    "l",     "r",  "zl", "zr",  "left",
                                          "right", "up", "down", "plus", "minus", "ls", "rs", "misc"};
    return bitIndex >= 0 && bitIndex < 17 ? names[bitIndex] : "";
}

bool triggerDown(Sint16 value) { return value > 16000; }

float stickValue(Sint16 raw) {
    // The raw range is lopsided, -32768 to 32767, so each sign has its own divisor and both ends
    // reach exactly 1 in size.
    const float v = raw >= 0 ? static_cast<float>(raw) / 32767.0f : static_cast<float>(raw) / 32768.0f;
    if (std::fabs(v) <= 0.18f) return 0.0f;
    // Rescaled so that the value grows from 0 at the edge of the dead zone instead of jumping to
    // 0.18: 0.59 gives 0.41 / 0.82 = 0.5.
    return v > 0 ? (v - 0.18f) / 0.82f : (v + 0.18f) / 0.82f;
}

namespace {

// Presses and releases in this band of the comment screen, both edges included, play no button
// sound.
bool onCommentArea(const App& app, int y) { return app.screen.current == Screen::PostComment && y >= 72 && y <= 619; }

}  // namespace

namespace {

// Whether an event that can act is waiting: a key, a click, a wheel turn, a touch, a controller
// button, a dropped file or the end of the program (not motion, window or device news).
bool actingEventWaiting() {
    // SDL_HasEvent looks only at what is already queued, so pending system input has to be
    // gathered first. The events stay in the queue for poll to handle.
    SDL_PumpEvents();
    // The pairs are inclusive ranges of event numbers, so KEYDOWN to TEXTINPUT also covers KEYUP.
    // Finger motion is numbered after FINGERUP and stays outside its range.
    return SDL_HasEvent(SDL_QUIT) || SDL_HasEvents(SDL_KEYDOWN, SDL_TEXTINPUT) ||
        SDL_HasEvents(SDL_MOUSEBUTTONDOWN, SDL_MOUSEWHEEL) ||
        SDL_HasEvents(SDL_CONTROLLERAXISMOTION, SDL_CONTROLLERBUTTONUP) || SDL_HasEvents(SDL_FINGERDOWN, SDL_FINGERUP) ||
        SDL_HasEvents(SDL_DROPFILE, SDL_DROPCOMPLETE);
}

}  // namespace

void App::poll() {
    // Until the start-up scan has its list, input that can act waits for it: whatever it does then
    // sees the library as a scan at start would have left it.
    if (library.pendingScan && actingEventWaiting()) finishLibraryScan(true);
    // The order matters: last frame's edges go before events set new ones, the axes are compared
    // with the held bits the events leave behind, and the sounds come last so that trigger edges
    // are heard too.
    clearInputEdges();
    SDL_Event event;
    while (SDL_PollEvent(&event)) handleEvent(event);
    readControllerAxes();
    cuePadEdges();
}

// Resets what lasts one frame only. Held bits, stick values and the pointer position carry over to
// the next.
void App::clearInputEdges() {
    input.pressed = false;
    input.released = false;
    input.consumed = false;
    input.touchLifted = false;
    input.focusReleased = false;
    pad.pressed = 0;
    pad.released = 0;
    pad.shortcutReleased = 0;
    input.wheel = 0;
}

void App::handleEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT: running = false; break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET: drawList.forceRedraw(); break;
    case SDL_WINDOWEVENT:
        // Shown, exposed, resized, restored or refocused: the window may no longer hold the last
        // frame, so the next one is drawn even when unchanged.
        drawList.forceRedraw();
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) loseFocus();
        break;
    case SDL_KEYDOWN:
        // Auto-repeat is dropped, so a key kept down gives a single press edge.
        if (event.key.repeat == 0) keyDown(event.key);
        break;
    case SDL_KEYUP: keyUp(event.key.keysym.sym); break;
    case SDL_TEXTINPUT:
        if (modal == Modal::TextEntry) textEntryInput(event.text.text);
        break;
    case SDL_MOUSEMOTION:
        // SDL also turns touches into mouse events. touchFinger has already placed the pointer for
        // those, so they are ignored here and in mouseButton.
        if (event.motion.which != SDL_TOUCH_MOUSEID) {
            input.pointerX = event.motion.x;
            input.pointerY = event.motion.y;
        }
        if (panDragging) {
            canvasView.panX += event.motion.xrel;
            canvasView.panY += event.motion.yrel;
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: mouseButton(event.button); break;
    // Summed, because several wheel events can arrive within one frame.
    case SDL_MOUSEWHEEL: input.wheel += event.wheel.y; break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: touchFinger(event.tfinger); break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: controllerButton(event.cbutton); break;
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED: controllerDevice(event.cdevice); break;
    case SDL_DROPFILE: dropFile(event.drop.file); break;
    default: break;
    }
}

void App::loseFocus() {
    // End the held state without a release: a widget must not take focus loss as a click.
    // A stroke or drag in progress still ends, as a release would end it.
    pad.held = 0;
    // The released bits stay unset as well, so losing focus plays no button-up sounds.
    pad.shortcutHeld = 0;
    if (input.held) input.focusReleased = true;
    input.held = false;
    panDragging = false;
}

// A key goes one of three ways: to the text entry dialog, to a Ctrl shortcut when no dialog is
// open and no photo is converting, or to the pad bits.
void App::keyDown(const SDL_KeyboardEvent& event) {
    if (modal == Modal::TextEntry) {
        textEntryKey(event);
        return;
    }
    const SDL_Keycode key = event.keysym.sym;
    const Uint16 mods = event.keysym.mod;
    if ((mods & (KMOD_LCTRL | KMOD_RCTRL)) != 0 && modal == Modal::None && !photo.converting) {
        // While inputHeld() is true the shortcut does not run, yet the key is still kept from
        // acting as a pad button.
        if (!inputHeld()) runShortcut(key, mods);
        // Ctrl+Y marks the Y bit here without pressing it. When the key comes up, keyUp sets Y in
        // both released and shortcutReleased, so that a reader can tell this release from an
        // ordinary one.
        pad.shortcutHeld |= padForKey(key);
        return;
    }
    const std::uint32_t bit = padForKey(key);
    pad.pressed |= bit;
    pad.held |= bit;
    // A plain press takes the bit back, so its release no longer counts as a shortcut's.
    pad.shortcutHeld &= ~bit;
}

// New and open work on every screen; save, undo and redo need the canvas, and save an open note
// too. Redo answers to both Ctrl+Shift+Z and Ctrl+Y.
void App::runShortcut(SDL_Keycode key, Uint16 mods) {
    const bool onCanvas = screen.current == Screen::Canvas;
    if (key == SDLK_n) {
        newDocument();
    } else if (key == SDLK_o) {
        openDesktopNote("");
    } else if (key == SDLK_s) {
        if (onCanvas && note.open) saveDocument(false);
    } else if (key == SDLK_z) {
        if (onCanvas) {
            if ((mods & (KMOD_LSHIFT | KMOD_RSHIFT)) != 0) redo();
            else undo();
        }
    } else if (key == SDLK_y) {
        if (onCanvas) redo();
    }
}

// Runs even during text entry, unlike the pad half of keyDown, so a button held when the dialog
// opened does not stay held after its key comes up.
void App::keyUp(SDL_Keycode key) {
    const std::uint32_t bit = padForKey(key);
    pad.held &= ~bit;
    pad.released |= bit;
    // Must come before shortcutHeld is cleared, which is the only record that the press belonged
    // to a shortcut.
    pad.shortcutReleased |= pad.shortcutHeld & bit;
    pad.shortcutHeld &= ~bit;
}

void App::mouseButton(const SDL_MouseButtonEvent& event) {
    const bool down = event.type == SDL_MOUSEBUTTONDOWN;
    if (event.button == SDL_BUTTON_MIDDLE) {
        // The release ends panning on any screen and under any dialog; otherwise a pan begun on
        // the canvas could outlast the button.
        if (!down) panDragging = false;
        else if (screen.current == Screen::Canvas && modal == Modal::None) panDragging = true;
    } else if (event.which != SDL_TOUCH_MOUSEID && event.button == SDL_BUTTON_LEFT) {
        input.pointerX = event.x;
        input.pointerY = event.y;
        if (down) pointerPress();
        else pointerRelease();
    }
}

void App::touchFinger(const SDL_TouchFingerEvent& event) {
    // SDL gives finger positions as fractions of the window, so 0.5 lands at half of kWindowWidth.
    // Finger motion needs nothing beyond this update.
    input.pointerX = static_cast<int>(event.x * static_cast<float>(kWindowWidth));
    input.pointerY = static_cast<int>(event.y * static_cast<float>(kWindowHeight));
    if (event.type == SDL_FINGERDOWN) {
        pointerPress();
    } else if (event.type == SDL_FINGERUP) {
        // Lets presentFrame move the pointer away once the frame is done; until then the release
        // is still seen where the finger left.
        input.touchLifted = true;
        pointerRelease();
    }
}

// Expects the pointer position to be up to date, as mouseButton and touchFinger ensure, because it
// becomes the press origin.
void App::pointerPress() {
    input.pressX = input.pointerX;
    input.pressY = input.pointerY;
    stroke.active = false;
    input.held = true;
    input.pressed = true;
    if (screen.current == Screen::Canvas) {
        // Remembered until the release, so that on the canvas the up sound plays only if the press
        // landed on a control, wherever the pointer is by then.
        input.pressOnControl = takeCanvasPress();
        if (input.pressOnControl) playEvent("ui_button_down", "none");
    } else {
        input.pressOnControl = false;
        if (!onCommentArea(*this, input.pointerY)) playEvent("ui_button_down", "none");
    }
}

void App::pointerRelease() {
    input.held = false;
    input.released = true;
    // Away from the canvas the current position decides instead, so a drag that ends in the
    // comment area is silent.
    const bool cue = screen.current == Screen::Canvas ? input.pressOnControl : !onCommentArea(*this, input.pointerY);
    if (cue) playEvent("ui_button_up", "none");
}

void App::controllerButton(const SDL_ControllerButtonEvent& event) {
    const std::uint32_t bit = padForControllerButton(event.button);
    if (event.type == SDL_CONTROLLERBUTTONDOWN) {
        pad.pressed |= bit;
        pad.held |= bit;
    } else {
        pad.held &= ~bit;
        pad.released |= bit;
    }
}

void App::controllerDevice(const SDL_ControllerDeviceEvent& event) {
    if (event.type == SDL_CONTROLLERDEVICEADDED) {
        // For an added device, which is a device index; for a removed one it is an instance id,
        // hence the different comparison below. Only one controller is open at a time, and others
        // that arrive meanwhile are ignored.
        if (controller == nullptr && SDL_IsGameController(event.which)) controller = SDL_GameControllerOpen(event.which);
    } else if (controller != nullptr &&
               SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller)) == event.which) {
        SDL_GameControllerClose(controller);
        controller = nullptr;
    }
}

void App::dropFile(char* file) {
    const std::string path = file != nullptr ? file : "";
    // SDL hands over ownership of the dropped name, so it is freed here, after the copy.
    SDL_free(file);
    if (endsWith(path, ".dulk") || endsWith(path, ".DULK")) {
        // The open dialog's own tear-down runs first, so no server or picture is left behind.
        if (modal != Modal::None) closeModal();
        // A note opens from any screen. Other files are taken as photos only on the canvas with an
        // open note and no dialog, and are ignored elsewhere.
        openDesktopNote(path);
    } else if (screen.current == Screen::Canvas && note.open && modal == Modal::None) {
        importPhotoFile(path);
    }
}

void App::readControllerAxes() {
    if (controller == nullptr) {
        // Without this the last deflection would persist after the controller is unplugged.
        pad.stickX = 0.0f;
        pad.stickY = 0.0f;
        return;
    }
    // Trigger edges come from comparing the axis with this state. With ZL up, a reading of 17000
    // sets pressed and held, a second 17000 only keeps held, and 100 then sets released.
    const std::uint32_t heldAfterEvents = pad.held;
    const std::pair<SDL_GameControllerAxis, std::uint32_t> triggers[2] = {
        {SDL_CONTROLLER_AXIS_TRIGGERLEFT, PadButton::ZL}, {SDL_CONTROLLER_AXIS_TRIGGERRIGHT, PadButton::ZR}};
    for (const auto& [axis, bit] : triggers) {
        const bool down = triggerDown(SDL_GameControllerGetAxis(controller, axis));
        if (down && (heldAfterEvents & bit) == 0) pad.pressed |= bit;
        if (!down && (heldAfterEvents & bit) != 0) pad.released |= bit;
        if (down) pad.held |= bit;
        else pad.held &= ~bit;
    }
    pad.stickX = stickValue(SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTX));
    pad.stickY = stickValue(SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTY));
}

void App::cuePadEdges() {
    // Covers the 17 names of padCueName; bit 0 plays "button_a_down". A button pressed and
    // released within one frame plays both sounds, down first.
    for (int i = 0; i < 17; ++i) {
        const std::uint32_t bit = 1u << i;
        if ((pad.pressed & bit) != 0) playEvent(std::string("button_") + padCueName(i) + "_down", "none");
        if ((pad.released & bit) != 0) playEvent(std::string("button_") + padCueName(i) + "_up", "none");
    }
}
