/*
 * Checks how SDL events become pad buttons, pointer state and sound cues. The first tests call the
 * mapping functions directly, with no window. The Pump tests push events into a started harness,
 * call poll() and then read app().pad, app().input and harness.played. The pressed and released
 * bits describe a single poll while held carries over, so each step that expects an edge needs a
 * poll of its own.
 */
#include <gtest/gtest.h>

#include "app/input.h"
#include "support/app_harness.h"

namespace {

// Several keys may share one bit, as Return, Space and A do. An unmapped key gives 0, so keypad
// Enter is not a second Return.
TEST(KeyMap, MapsTheDocumentedKeysOnly) {
    struct Case {
        SDL_Keycode key;
        std::uint32_t bit;
    };
    const Case cases[] = {{SDLK_RETURN, PadButton::A}, {SDLK_SPACE, PadButton::A},   {SDLK_a, PadButton::A},
                          {SDLK_ESCAPE, PadButton::B}, {SDLK_b, PadButton::B},       {SDLK_x, PadButton::X},
                          {SDLK_y, PadButton::Y},      {SDLK_l, PadButton::L},       {SDLK_r, PadButton::R},
                          {SDLK_q, PadButton::ZL},     {SDLK_e, PadButton::ZR},      {SDLK_LEFT, PadButton::Left},
                          {SDLK_RIGHT, PadButton::Right}, {SDLK_UP, PadButton::Up},  {SDLK_DOWN, PadButton::Down},
                          {SDLK_EQUALS, PadButton::Plus}, {SDLK_MINUS, PadButton::Minus}, {SDLK_KP_ENTER, 0},
                          {SDLK_TAB, 0},               {SDLK_BACKSPACE, 0},          {SDLK_z, 0}};
    for (const Case& c : cases) EXPECT_EQ(padForKey(c.key), c.bit) << SDL_GetKeyName(c.key);
}

// The index into expected is the SDL_GameControllerButton value, so the order of the table must
// follow that enum. SDL names face buttons by position on its reference pad, hence 0 (A) gives B
// and 2 (X) gives Y. Index 5, the guide button, has no bit.
TEST(ControllerMap, CrossesTheFaceButtons) {
    const std::uint32_t expected[] = {PadButton::B,  PadButton::A,    PadButton::Y,    PadButton::X,
                                      PadButton::Minus, 0,            PadButton::Plus, PadButton::LS,
                                      PadButton::RS, PadButton::L,    PadButton::R,    PadButton::Up,
                                      PadButton::Down, PadButton::Left, PadButton::Right, PadButton::Misc};
    for (int button = 0; button < 16; ++button) EXPECT_EQ(padForControllerButton(button), expected[button]) << button;
    // The paddles start at 16 and the touchpad is 20; values past the end of the table must give 0
    // rather than read beyond it.
    EXPECT_EQ(padForControllerButton(16), 0u);
    EXPECT_EQ(padForControllerButton(20), 0u);
}

// The comparison is strict: 16000 itself still counts as up.
TEST(Triggers, CountAsDownAbove16000) {
    EXPECT_FALSE(triggerDown(16000));
    EXPECT_TRUE(triggerDown(16001));
    EXPECT_FALSE(triggerDown(0));
}

// What lies beyond the dead zone is rescaled, so the output starts from 0 at its edge instead of
// jumping to 0.18. For 16384 the scaled input is about 0.500, and (0.500 - 0.18) / 0.82 gives
// about 0.390.
TEST(Stick, HasADeadZoneAndReachesFullDeflection) {
    EXPECT_EQ(stickValue(0), 0.0f);
    EXPECT_EQ(stickValue(5898), 0.0f);   // 0.17999... after scaling
    EXPECT_EQ(stickValue(-5898), 0.0f);
    EXPECT_FLOAT_EQ(stickValue(32767), 1.0f);
    // The negative range is one step longer than the positive one, so dividing by 32767 alone
    // would overshoot -1. The result must still be -1.
    EXPECT_FLOAT_EQ(stickValue(-32768), -1.0f);
    EXPECT_NEAR(stickValue(16384), (16384.0f / 32767.0f - 0.18f) / 0.82f, 1e-6);
}

// Each test gets its own started app. SetUp ends the opening fade by setting the phase to 0 and
// drops the cues heard so far, so played holds only what the test itself causes. A failed start
// stops the test before its body runs.
class Pump : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(harness.start());
        app().screen.phase = 0;
        harness.played.clear();
    }
    App& app() { return harness.app(); }
    AppHarness harness;
};

TEST_F(Pump, ARepeatedKeyGivesOnePressAndOneRelease) {
    harness.key(SDLK_RIGHT, true);
    app().poll();
    EXPECT_EQ(app().pad.pressed, PadButton::Right);
    // The last argument marks these as key repeats. Five of them in one poll must leave pressed at
    // 0 without disturbing held.
    for (int i = 0; i < 5; ++i) harness.key(SDLK_RIGHT, true, 0, true);
    app().poll();
    EXPECT_EQ(app().pad.pressed, 0u);
    EXPECT_EQ(app().pad.held, PadButton::Right);
    harness.key(SDLK_RIGHT, false);
    app().poll();
    EXPECT_EQ(app().pad.released, PadButton::Right);
    EXPECT_EQ(app().pad.held, 0u);
    // Seven key events went in, but just the first down and the final up are heard.
    const std::vector<std::pair<std::string, int>> expected = {{"button_on", 50}, {"button_off", 51}};
    EXPECT_EQ(harness.played, expected);
}

// With no dialog open, Ctrl turns these keys into shortcuts and the pad bit is withheld. Under the
// Credits dialog the same Ctrl+A counts as a plain A press.
TEST_F(Pump, CtrlShortcutsNeverPressAPadButton) {
    struct Case {
        Screen screen;
        Modal modal;
        SDL_Keycode key;
        std::uint32_t pressed;
    };
    const Case cases[] = {{Screen::Library, Modal::None, SDLK_s, 0},
                          {Screen::Canvas, Modal::None, SDLK_s, 0},
                          {Screen::Library, Modal::None, SDLK_a, 0},
                          {Screen::Canvas, Modal::None, SDLK_y, 0},
                          {Screen::Library, Modal::Credits, SDLK_a, PadButton::A}};
    for (const Case& c : cases) {
        app().screen.current = c.screen;
        app().modal = c.modal;
        harness.key(c.key, true, KMOD_LCTRL);
        app().poll();
        EXPECT_EQ(app().pad.pressed, c.pressed) << SDL_GetKeyName(c.key);
        // The key goes up before the next case, so no held bit leaks from one row into the next.
        harness.key(c.key, false, KMOD_LCTRL);
        app().poll();
        // The release edge arrives even where the press was withheld, so code that acts on
        // released cannot assume a matching pressed came first.
        EXPECT_EQ(app().pad.released, padForKey(c.key));
    }
    app().modal = Modal::None;
}

// Typing a letter must not also trigger the button mapped to it. As with shortcuts, only the press
// is withheld: the release still sets its bit and plays its cue.
TEST_F(Pump, TheTextEntryTakesKeysWithoutPadPresses) {
    app().modal = Modal::TextEntry;
    harness.key(SDLK_a, true);
    app().poll();
    EXPECT_EQ(app().pad.pressed, 0u);
    harness.key(SDLK_a, false);
    app().poll();
    EXPECT_EQ(app().pad.released, PadButton::A);
    EXPECT_EQ(harness.played.back(), (std::pair<std::string, int>{"button_off", 51}));
    app().modal = Modal::None;
}

TEST_F(Pump, LosingFocusEndsTheHeldStateWithoutAClick) {
    app().screen.current = Screen::Library;
    harness.mouseDown(640, 500);
    harness.key(SDLK_RIGHT, true);
    app().poll();
    // The checks below mean nothing unless a press is really being held at this point.
    ASSERT_TRUE(app().input.held);
    // Set by hand, since no middle button went down here; losing focus has to end a pan as well.
    app().panDragging = true;
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    harness.push(focus);
    app().poll();
    EXPECT_FALSE(app().input.held);
    EXPECT_FALSE(app().input.released);
    EXPECT_TRUE(app().input.focusReleased);  // gestures end their press; widgets see no click
    EXPECT_EQ(app().pad.held, 0u);
    // Right was held, yet it is dropped without a release edge, so nothing that acts on released
    // fires when the window loses focus.
    EXPECT_EQ(app().pad.released, 0u);
    EXPECT_FALSE(app().panDragging);
    // A pill under the pointer, such as a "Clear" button, is not clicked.
    EXPECT_FALSE(app().pill("Clear", {600, 480, 100, 40}, false, 20, "button_on"));
}

TEST_F(Pump, TouchMovesThePointerOnceAndIgnoresSynthesisedMouseEvents) {
    app().screen.current = Screen::Library;
    SDL_Event down{};
    down.type = SDL_FINGERDOWN;
    // Finger positions are fractions of the window: 0.5 of 1280 by 720 gives the pointer 640, 360
    // expected below.
    down.tfinger.x = 0.5f;
    down.tfinger.y = 0.5f;
    harness.push(down);
    SDL_Event mouse{};
    mouse.type = SDL_MOUSEBUTTONDOWN;
    // SDL gives this id to mouse events it makes from touches. If they were handled too, the
    // pointer would end at 7, 7 and the one touch would press twice.
    mouse.button.which = SDL_TOUCH_MOUSEID;
    mouse.button.button = SDL_BUTTON_LEFT;
    mouse.button.x = 5;
    mouse.button.y = 5;
    harness.push(mouse);
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.which = SDL_TOUCH_MOUSEID;
    motion.motion.x = 7;
    motion.motion.y = 7;
    harness.push(motion);
    app().poll();
    EXPECT_EQ(app().input.pointerX, 640);
    EXPECT_EQ(app().input.pointerY, 360);
    EXPECT_TRUE(app().input.pressed);
    // A second cue here would mean the synthesised button press was also counted.
    EXPECT_EQ(harness.played.size(), 1u);
}

// A press at y 300 falls on the drawing and makes no sound, while one at y 650 is outside it and
// gives both the press and the release cue.
TEST_F(Pump, CommentDrawingPressesAreSilent) {
    app().screen.current = Screen::PostComment;
    harness.click(640, 300);
    app().poll();
    EXPECT_TRUE(harness.played.empty());
    harness.click(640, 650);
    app().poll();
    EXPECT_EQ(harness.played.size(), 2u);
}

// The canvas decides by where the press lands, and pressOnControl keeps that decision after the
// poll. The point 640, 360 is on the drawing; 30, 300 is on a control at the left edge.
TEST_F(Pump, CanvasPressesOnTheDrawingAreaAreSilent) {
    app().screen.current = Screen::Canvas;
    harness.click(640, 360);
    app().poll();
    EXPECT_FALSE(app().input.pressOnControl);
    EXPECT_TRUE(harness.played.empty());
    harness.click(30, 300);
    app().poll();
    EXPECT_TRUE(app().input.pressOnControl);
    EXPECT_EQ(harness.played.size(), 2u);
}

TEST_F(Pump, MiddleDragPansTheCanvas) {
    app().screen.current = Screen::Canvas;
    SDL_Event middle{};
    middle.type = SDL_MOUSEBUTTONDOWN;
    middle.button.button = SDL_BUTTON_MIDDLE;
    harness.push(middle);
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    // Panning adds up the relative motion, not the pointer position, so 12 and -7 go straight into
    // a pan that starts at 0, 0.
    motion.motion.xrel = 12;
    motion.motion.yrel = -7;
    harness.push(motion);
    app().poll();
    EXPECT_TRUE(app().panDragging);
    EXPECT_EQ(app().canvasView.panX, 12);
    EXPECT_EQ(app().canvasView.panY, -7);
    // The middle button pans and must not look like a pointer press to widgets.
    EXPECT_FALSE(app().input.pressed);
}

void dropFile(AppHarness& harness, const std::string& name) {
    SDL_Event drop{};
    drop.type = SDL_DROPFILE;
    // The receiver of a drop event frees the name with SDL_free, so it has to come from SDL's own
    // allocator.
    drop.drop.file = SDL_strdup(name.c_str());
    harness.push(drop);
}

TEST_F(Pump, ADroppedNoteClosesTheOpenDialogWithItsTearDown) {
    app().screen.current = Screen::Canvas;
    app().modal = Modal::ImportImage;
    // A real surface gives the tear-down a picture to let go of; the dialog alone would leave the
    // pointer null from the start.
    app().photo.surface = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_ABGR8888);
    dropFile(harness, "/tmp/some.DULK");
    app().poll();
    EXPECT_EQ(app().modal, Modal::None);
    // Kept for the dialog's slide only: the next update lets go of the picture.
    app().update();
    EXPECT_EQ(app().photo.surface, nullptr);

    app().modal = Modal::Sound;
    // An armed erase must not outlive the dialog, so closing it has to put this back to -1.
    app().audioMenu.eraseArmed = 2;
    dropFile(harness, "/tmp/other.dulk");
    app().poll();
    EXPECT_EQ(app().modal, Modal::None);
    EXPECT_EQ(app().audioMenu.eraseArmed, -1);
}

// The extension counts as .dulk or .DULK, not in any mix of cases. A drop that is not a note must
// leave the open dialog alone.
TEST_F(Pump, AMixedCaseNoteNameIsNotANote) {
    app().screen.current = Screen::Library;
    app().modal = Modal::Credits;
    dropFile(harness, "/tmp/some.Dulk");
    app().poll();
    EXPECT_EQ(app().modal, Modal::Credits);
    app().modal = Modal::None;
}

TEST_F(Pump, AControllerIsOpenedOnceAndClosedWhenUnplugged) {
    ASSERT_EQ(app().controller, nullptr);
    // The dummy window never has the focus; SDL would drop controller input without this.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // The return value is a device index, or negative on failure. It is what the detach calls
    // below take.
    const int first = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(first, 0) << SDL_GetError();
    app().poll();
    ASSERT_NE(app().controller, nullptr);
    SDL_GameController* opened = app().controller;
    const int second = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                 SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(second, 0);
    // With one controller already open, a second one plugged in must not replace it.
    app().poll();
    EXPECT_EQ(app().controller, opened);

    // The virtual inputs are set on the joystick behind the opened controller, so they reach the
    // device that the app reads.
    SDL_Joystick* joystick = SDL_GameControllerGetJoystick(opened);
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, 32767);
    app().poll();
    EXPECT_EQ(app().pad.pressed, PadButton::B | PadButton::ZL);
    EXPECT_FLOAT_EQ(app().pad.stickX, 1.0f);
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, 0);
    // A trigger rests at the low end of the raw axis. SDL scales the full range to 0..32767, so a
    // raw 0 would come out near 16384 and still count as down.
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
    app().poll();
    EXPECT_EQ(app().pad.released, PadButton::B | PadButton::ZL);

    // The keyboard's Q cannot hold ZL while the trigger is up.
    harness.key(SDLK_q, true);
    app().poll();
    // The key event sets ZL, then the trigger reading in the same poll clears it again, so both
    // edges show and held ends up without the bit.
    EXPECT_EQ(app().pad.pressed & PadButton::ZL, PadButton::ZL);
    EXPECT_EQ(app().pad.released & PadButton::ZL, PadButton::ZL);
    EXPECT_EQ(app().pad.held & PadButton::ZL, 0u);
    harness.key(SDLK_q, false);
    app().poll();

    // The later index goes first: SDL's indexes close up after a removal, so this order keeps
    // `first` valid.
    SDL_JoystickDetachVirtual(second);
    app().poll();
    EXPECT_EQ(app().controller, opened);
    SDL_JoystickDetachVirtual(first);
    app().poll();
    EXPECT_EQ(app().controller, nullptr);
    // The stick was never moved back from full deflection, so closing the controller itself has to
    // zero it.
    EXPECT_EQ(app().pad.stickX, 0.0f);
}

}  // namespace
