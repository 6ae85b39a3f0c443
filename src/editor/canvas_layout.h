// Where the canvas screen's controls are: the one layout its drawing, its press test and its
// panels' close test read. Positions are the resting ones; as the interface hides, the controls
// slide out by controlsSlide(), and the pop-out menu drops below its row by menuSlide() as it closes.
#pragma once

#include <SDL_rect.h>

namespace editor {

namespace canvas_layout {

// The controls as drawn.
inline constexpr SDL_Rect kUndoButton{20, 18, 68, 54};
inline constexpr SDL_Rect kRedoButton{96, 18, 68, 54};
inline constexpr SDL_Rect kLayerButton{20, 238, 72, 54};  // layer A; B to D follow, each kLayerStep lower
inline constexpr int kLayerStep = 65;
inline constexpr int kLayerCount = 4;
// The tool, size and colour buttons: round, kSideButtonSize across, one above the other.
inline constexpr int kSideButtonX = 1204;
inline constexpr int kSideButtonY[3] = {17, 84, 151};
inline constexpr int kSideButtonSize = 52;
inline constexpr SDL_Rect kFrameCounter{1114, 582, 142, 39};
inline constexpr SDL_Rect kBackButton{20, 635, 64, 62};
inline constexpr SDL_Rect kMenuButton{92, 635, 64, 62};
inline constexpr SDL_Rect kOptionsPill{474, 640, 142, 48};
inline constexpr SDL_Rect kErasePill{630, 640, 162, 48};
inline constexpr SDL_Rect kFirstFramePill{904, 645, 55, 48};
inline constexpr SDL_Rect kBackFivePill{965, 645, 55, 48};
inline constexpr SDL_Rect kPlayButton{1036, 635, 62, 62};
inline constexpr SDL_Rect kNextFramePill{1108, 645, 55, 48};
inline constexpr SDL_Rect kLastFramePill{1169, 645, 58, 48};
// The pop-out menu fully open: its background, the row its items sit on and their left edges
// (sound, sequence, photo).
inline constexpr SDL_Rect kMenuPopout{154, 626, 310, 80};
inline constexpr int kMenuRow = 635;
inline constexpr int kMenuItemX[3] = {201, 280, 359};
// The panels' frame; its height is the panel's own.
inline constexpr int kPanelX = 842;
inline constexpr int kPanelY = 82;
inline constexpr int kPanelWidth = 342;

inline constexpr int kControlsSlideDistance = 150;
inline constexpr int kMenuSlideDistance = 95;

// A press in these areas is on a control: it starts no stroke and plays the press cue. They are a
// little larger than the controls drawn in them.
inline constexpr SDL_Rect kUndoRedoArea{20, 18, 144, 54};
inline constexpr SDL_Rect kLayerArea{20, 238, 72, kLayerCount * kLayerStep};
inline constexpr SDL_Rect kBackMenuArea{20, 635, 144, 62};
inline constexpr SDL_Rect kSideButtonsArea{1200, 12, 60, 200};
inline constexpr SDL_Rect kOptionsEraseArea{474, 635, 326, 65};
inline constexpr SDL_Rect kFrameButtonsArea{904, 635, 326, 65};
// A release in the panel area or on a side button's row keeps an open panel open.
inline constexpr SDL_Rect kPanelArea{836, 76, 356, 286};
inline constexpr int kSideButtonRowY[3] = {12, 80, 147};
inline constexpr int kSideButtonRowHeight = 60;

}  // namespace canvas_layout

// Whether (x, y) lies in the rectangle, edges included.
bool within(const SDL_Rect& r, int x, int y);

// How far the controls have slid out: 0 shown, kControlsSlideDistance hidden.
int controlsSlide(float uiReveal);
// How far the pop-out menu sits below its row: kMenuSlideDistance closed, 0 open.
int menuSlide(float menuReveal);

// Where a canvas press landed, as the canvas screen lays out its controls.
struct CanvasControls {
    float menuReveal = 0.0f;
    bool menuOpen = false;
    float uiReveal = 1.0f;
    bool sizePanel = false;
    bool colorPanel = false;
    bool toolPanel = false;
};
struct CanvasPress {
    bool onControl = false;
    bool closeMenu = false;  // the press closes the open canvas menu
};
CanvasPress classifyCanvasPress(const CanvasControls& controls, int x, int y);

// A release here keeps an open panel open: the panel area and the three side buttons.
bool keepsPanelsOpen(int x, int y);

}  // namespace editor
