// Immediate-mode widgets: each draws itself and says in the same call whether it was clicked.
#include <algorithm>
#include <cmath>

#include "app/app.h"
#include "app/colors.h"
#include "app/widgets.h"

namespace {

constexpr SDL_Color kDisabledFill{230, 232, 239, 255};
constexpr SDL_Color kDisabledLabel{175, 181, 193, 255};
constexpr SDL_Color kDangerFill{218, 47, 57, 255};

// The right and bottom edges are outside, so areas that touch never both contain the pointer.
bool inside(int px, int py, int x, int y, int w, int h) { return x <= px && px < x + w && y <= py && py < y + h; }

std::uint64_t hoverKey(int x, int y) {
    // Each coordinate passes through 32 bits unsigned first; a negative y would otherwise
    // sign-extend over the half that holds x.
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32) | static_cast<std::uint32_t>(y);
}

}  // namespace

// The icon's drawn size fitted into a box, keeping its aspect ratio.
SDL_Point fitIcon(SDL_Texture* icon, int boxW, int boxH) {
    int iw = 0;
    int ih = 0;
    SDL_QueryTexture(icon, nullptr, nullptr, &iw, &ih);
    int dw = iw;
    int dh = ih;
    if (iw > 0 && ih > 0) {
        // The tighter side decides, and small icons are enlarged too: 64 x 32 in a 32 x 32 box has
        // scales 1 and 0.5, so it is drawn 32 x 16.
        const float scale = std::min(static_cast<float>(boxH) / static_cast<float>(ih),
                                     static_cast<float>(boxW) / static_cast<float>(iw));
        dw = static_cast<int>(static_cast<float>(iw) * scale);
        dh = static_cast<int>(static_cast<float>(ih) * scale);
    }
    return {std::max(1, dw), std::max(1, dh)};
}

// True only for a release inside the area that no widget has consumed yet. Held input, a closing
// dialog, a screen fade or a canvas interface not fully revealed blocks it. It leaves the release
// unconsumed; take or the widget must do that.
bool App::hit(SDL_Rect area) {
    if (inputHeld()) return false;
    if (modalAnim.closing || screen.phase != 0) return false;
    if (screen.current == Screen::Canvas && canvasView.uiReveal < 0.999f) return false;
    // While a dialog is open, widgets react only when modalWidgetsLive is set, which keeps those
    // beneath it from taking its clicks.
    if (modal != Modal::None && !modalWidgetsLive) return false;
    if (!input.released || input.consumed) return false;
    return inside(input.pointerX, input.pointerY, area.x, area.y, area.w, area.h);
}

bool App::take(SDL_Rect area) {
    if (!hit(area)) return false;
    // Consuming the release lets just one widget have it: where areas overlap, the first to ask in
    // the frame wins.
    input.consumed = true;
    return true;
}

int App::hoverLift(int x, int y, bool hovered) {
    // The lift is remembered by the widget's top left corner, so a widget that moves uses another
    // entry, and two at the same corner would share one.
    float& value = hoverLifts[hoverKey(x, y)];
    // Once a touch has lifted, the last pointer position no longer means hovering, so the lift
    // drops at once instead of easing out.
    if (input.touchLifted && !input.held) {
        value = 0.0f;
        return 0;
    }
    // Each call covers 62% of the remaining way, so the speed depends on calls, not time: from
    // rest a hovered widget goes to 0.62 and then about 0.86, drawn as 2 and 3 pixels. Call it
    // once per widget and frame.
    value += ((hovered ? 1.0f : 0.0f) - value) * 0.62f;
    return static_cast<int>(std::lround(value * 3.0f));
}

namespace {

struct PillFace {
    int top;  // the body's top after the hover lift and the press
    bool pressed;
};

// The standard pill stack: shadow, rim and body.
PillFace drawPillStack(App& app, int x, int y, int w, int h, bool enabled, SDL_Color body) {
    const bool hovered = inside(app.input.pointerX, app.input.pointerY, x, y, w, h);
    const bool pressed = hovered && app.input.held;
    int lift = 0;
    int offset = 0;
    if (enabled) {
        lift = app.hoverLift(x, y, hovered);
        offset = pressed ? 4 : 0;
    }
    // Press and lift add up: a fully lifted pill (3) that is pressed (4) sits one pixel below its
    // resting place.
    const int top = y + offset - lift;
    app.rounded(x, top + 5, w, h, h / 2, {0, 0, 0, static_cast<Uint8>(enabled && pressed ? 30 : 45)});
    // The rim reaches 3 pixels out on every side; its radius grows by the same 3, so its curve
    // stays parallel to the body's.
    app.rounded(x - 3, top - 3, w + 6, h + 6, h / 2 + 3, WHITE);
    app.rounded(x, top, w, h, h / 2, body);
    return {top, enabled && pressed};
}

}  // namespace

bool App::pill(const DrawnText& label, SDL_Rect area, bool selected, int fontSize, bool enabled,
               const std::string& cue) {
    const auto [x, y, w, h] = area;
    const SDL_Color body = !enabled ? kDisabledFill : selected ? PALE_GREEN : CREAM;
    const SDL_Color ink = !enabled ? kDisabledLabel : selected ? GREEN : ORANGE;
    const PillFace face = drawPillStack(*this, x, y, w, h, enabled, body);
    centered(label, x, face.top, w, h, fontSize, ink, false);
    // The click is tested against the resting area, not the lifted face, so the target does not
    // move with the animation.
    if (!enabled || !hit(area)) return false;
    input.consumed = true;
    // An empty cue is silent. Two cues have events of their own, and "tool_color" also plays a
    // sound of another name; the rest go out as "ui_action".
    if (cue.empty()) {
    } else if (cue == "folder_open") {
        playEvent("folder_open", "folder_open");
    } else if (cue == "tool_color") {
        playEvent("tool_color", "draw_tool_btn_on");
    } else {
        playEvent("ui_action", cue);
    }
    return true;
}

bool App::pill(const DrawnText& label, SDL_Rect area, bool selected, int fontSize, const std::string& cue) {
    return pill(label, area, selected, fontSize, true, cue);
}

bool App::actionPill(const std::string& icon, const DrawnText& label, SDL_Rect area, bool selected, bool enabled,
                     const std::string& cue) {
    const auto [x, y, w, h] = area;
    const SDL_Color body = !enabled ? kDisabledFill : selected ? PALE_GREEN : CREAM;
    const SDL_Color ink = !enabled ? kDisabledLabel : selected ? GREEN : ORANGE;
    const PillFace face = drawPillStack(*this, x, y, w, h, enabled, body);
    if (SDL_Texture* texture = image(icon)) {
        const SDL_Point size = fitIcon(texture, 32, 32);
        // Alpha modulation stays with the texture, not with one draw, so it must return to 255
        // before the texture is used again.
        if (!enabled) drawList.textureAlphaMod(texture, 110);
        // The icon is centred in a 32-pixel box that starts 13 pixels in: one 24 wide lands at x +
        // 17. The label's room starts at x + 48, clear of the box.
        drawTexture(texture, x + (32 - size.x) / 2 + 13, face.top + (h - size.y) / 2, size.x, size.y);
        if (!enabled) drawList.textureAlphaMod(texture, 255);
        centered(label, x + 48, face.top, w - 48, h, 19, ink, false);
    } else {
        // Without its icon the pill still works, and the label takes over the room.
        centered(label, x + 10, face.top, w - 10, h, 19, ink, false);
    }
    if (!enabled || !hit(area)) return false;
    input.consumed = true;
    if (!cue.empty()) playEvent("ui_action", cue);
    return true;
}

bool App::actionPill(const std::string& icon, const DrawnText& label, SDL_Rect area, bool selected,
                     const std::string& cue) {
    return actionPill(icon, label, area, selected, true, cue);
}

bool App::dangerPill(const DrawnText& label, SDL_Rect area, int fontSize, bool enabled) {
    const auto [x, y, w, h] = area;
    const PillFace face = drawPillStack(*this, x, y, w, h, enabled, enabled ? kDangerFill : kDisabledFill);
    centered(label, x, face.top, w, h, fontSize, enabled ? WHITE : kDisabledLabel, false);
    if (!enabled || !hit(area)) return false;
    input.consumed = true;
    playEvent("ui_action", "button_on");
    return true;
}

bool App::imagePill(const std::string& icon, SDL_Rect area, bool enabled, const std::string& cue) {
    const auto [x, y, w, h] = area;
    const PillFace face = drawPillStack(*this, x, y, w, h, enabled, enabled ? CREAM : kDisabledFill);
    if (SDL_Texture* texture = image(icon)) {
        // Leaves at least 9 pixels free at each side and 6 above and below the icon.
        const SDL_Point size = fitIcon(texture, w - 18, h - 12);
        if (!enabled) drawList.textureAlphaMod(texture, 110);
        drawTexture(texture, x + (w - size.x) / 2, face.top + (h - size.y) / 2, size.x, size.y);
        if (!enabled) drawList.textureAlphaMod(texture, 255);
    }
    if (!enabled || !hit(area)) return false;
    input.consumed = true;
    if (!cue.empty()) playEvent("ui_action", cue);
    return true;
}

bool App::imageButton(const std::string& path, SDL_Rect area, const std::string& cue) {
    const auto [x, y, w, h] = area;
    const bool hovered = inside(input.pointerX, input.pointerY, x, y, w, h);
    const int lift = hoverLift(x, y, hovered);
    const int offset = hovered && input.held ? 4 : 0;
    drawImage(path, x, y + offset - lift, w, h);
    if (!hit(area)) return false;
    input.consumed = true;
    if (!cue.empty()) playEvent("ui_action", cue);
    return true;
}

void App::playControl(SDL_Rect area) {
    const auto [x, y, w, h] = area;
    if (!playback.playing) {
        // The empty cue makes the click itself silent. Returning afterwards matters, since
        // startPlayback may set playing, and the pause face would then be drawn over this one in
        // the same frame.
        if (imagePill("ui/icons/Play.png", area, true, "")) startPlayback();
        return;
    }
    const bool hovered = inside(input.pointerX, input.pointerY, x, y, w, h);
    const int lift = hoverLift(x, y, hovered);
    const int offset = hovered && input.held ? 4 : 0;
    const int top = y + offset - lift;
    rounded(x, top + 5, w, h, h / 2, {0, 0, 0, 42});
    rounded(x - 3, top - 3, w + 6, h + 6, h / 2 + 3, WHITE);
    rounded(x, top, w, h, h / 2, CREAM);
    const unsigned uw = static_cast<unsigned>(w);
    const unsigned uh = static_cast<unsigned>(h);
    const int barW = static_cast<int>(uw / 10);
    const int barH = static_cast<int>(uh / 3);
    const int barTop = y + (h - barH) / 2 - lift + offset;
    // The bars stand 3 pixels either side of the middle: with w = 60 each is 6 wide, covering x +
    // 21 to x + 27 and x + 33 to x + 39.
    fill(x + w / 2 - barW - 3, barTop, barW, barH, ORANGE);
    fill(x + w / 2 + 3, barTop, barW, barH, ORANGE);
    if (!hit(area)) return;
    input.consumed = true;
    stopPlayback(true);
}
