// The canvas screen: the current frame large, with onion skin, grid and fill wave, the layer,
// undo, tool, size and colour controls, the bottom bar, the three panels and the pop-out menu.
#include <algorithm>
#include <cmath>

#include "app/app.h"
#include "app/colors.h"
#include "editor/canvas_view.h"
#include "editor/photo_convert.h"

namespace {

constexpr SDL_Color kCanvasRim{205, 210, 218, 255};
constexpr SDL_Color kGridLine{82, 99, 124, 42};
constexpr SDL_Color kShadow{0, 0, 0, 45};

constexpr const char* kEraserNames[8] = {"Pixel", "3\xC3\x97" "3", "Round M", "Round L",
                                         "9\xC3\x97" "9", "15\xC3\x97" "15", "Vertical", "Horizontal"};


// A click taken by a control of this screen.
bool take(App& app, int x, int y, int w, int h) {
    if (!app.hit(x, y, w, h)) return false;
    app.input.consumed = true;
    return true;
}

SDL_Color inkColor(const App& app) {
    const dulk::Color c = app.note.document.palette[static_cast<std::size_t>(std::clamp(app.editor.ink, 0, 255))];
    if (c.a == 0) return INK;
    return {c.r, c.g, c.b, 255};
}

void disc(App& app, int cx, int cy, int d, SDL_Color color) { app.rounded(cx - d / 2, cy - d / 2, d, d, d / 2, color); }

void closePanels(App& app) {
    app.canvasView.sizePanel = false;
    app.canvasView.colorPanel = false;
    app.canvasView.toolPanel = false;
}

void togglePanel(App& app, bool CanvasViewState::*panel) {
    const bool open = !(app.canvasView.*panel);
    closePanels(app);
    app.canvasView.*panel = open;
}

void drawGrid(App& app, const editor::CanvasMapping& m) {
    const SDL_Rect clip{m.originX, m.originY, m.width, m.height};
    SDL_RenderSetClipRect(app.renderer, &clip);
    SDL_SetRenderDrawBlendMode(app.renderer, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(app.renderer, kGridLine.r, kGridLine.g, kGridLine.b, kGridLine.a);
    for (int k = 0; k <= 640; ++k) {
        const int x = m.originX + static_cast<int>(static_cast<std::int64_t>(k) * m.width / 640);
        SDL_RenderDrawLine(app.renderer, x, m.originY, x, m.originY + m.height - 1);
    }
    for (int k = 0; k <= 360; ++k) {
        const int y = m.originY + static_cast<int>(static_cast<std::int64_t>(k) * m.height / 360);
        SDL_RenderDrawLine(app.renderer, m.originX, y, m.originX + m.width - 1, y);
    }
    SDL_RenderSetClipRect(app.renderer, nullptr);
}

void drawFillWave(App& app, const editor::CanvasMapping& m) {
    const auto f = static_cast<std::int64_t>(std::floor(app.fillWave.progress));
    const int pw = std::max(1, m.width / 640);
    const int ph = std::max(1, m.height / 360);
    std::vector<SDL_Rect> front;
    std::vector<SDL_Rect> rings;
    for (const editor::FillPixel& p : app.fillWave.pixels) {
        const std::int64_t d = f - static_cast<std::int64_t>(p.distance);
        if (d < 0) break;  // the list is sorted by distance
        const bool isFront = d <= 2;
        if (!isFront && d % 16 > 1) continue;
        const int x = static_cast<int>(p.index % 640);
        const int y = static_cast<int>(p.index / 640);
        const SDL_Rect r{m.originX + static_cast<int>(static_cast<std::int64_t>(x) * m.width / 640),
                         m.originY + static_cast<int>(static_cast<std::int64_t>(y) * m.height / 360), pw, ph};
        (isFront ? front : rings).push_back(r);
    }
    const SDL_Rect clip{m.originX, m.originY, m.width, m.height};
    SDL_RenderSetClipRect(app.renderer, &clip);
    SDL_SetRenderDrawBlendMode(app.renderer, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(app.renderer, 255, 119, 43, 155);
    if (!rings.empty()) SDL_RenderFillRects(app.renderer, rings.data(), static_cast<int>(rings.size()));
    SDL_SetRenderDrawColor(app.renderer, 255, 119, 43, 235);
    if (!front.empty()) SDL_RenderFillRects(app.renderer, front.data(), static_cast<int>(front.size()));
    SDL_RenderSetClipRect(app.renderer, nullptr);
}

// A round side button: white ring, cream face; returns whether it was clicked.
bool sideButton(App& app, int x, int y, int s) {
    app.rounded(x - 3 + s, y - 3, 58, 58, 29, WHITE);
    app.rounded(x + s, y, 52, 52, 26, CREAM);
    return take(app, x, y, 52, 52);
}

void panelFrame(App& app, int height, const std::string& title) {
    app.rounded(845, 88, 342, height, 16, kShadow);
    app.rounded(842, 82, 342, height, 16, WHITE);
    app.rounded(846, 86, 334, height - 8, 13, LIGHT);
    app.text(title, 858, 89, 17, INK, true);
}

// A selectable tile of a panel: ORANGE when chosen, WHITE otherwise.
bool tile(App& app, int x, int y, int w, int h, bool selected) {
    app.rounded(x, y, w, h, 10, selected ? ORANGE : WHITE);
    return take(app, x, y, w, h);
}

void colorPanel(App& app) {
    panelFrame(app, 162, "Ink color");
    for (int j = 0; j < 10; ++j) {
        const int index = editor::kInkPresetIndexes[static_cast<std::size_t>(j)];
        const int x = 875 + 57 * (j % 5);
        const int y = 126 + 54 * (j / 5);
        if (index == app.editor.ink) app.rounded(x - 3, y - 3, 42, 42, 10, ORANGE);
        const dulk::Color c = app.note.document.palette[static_cast<std::size_t>(index)];
        disc(app, x + 18, y + 18, 36, {c.r, c.g, c.b, 255});
        if (take(app, x, y, 36, 36)) {
            app.editor.ink = index;
            closePanels(app);
            app.playEvent("tool_color", "draw_tool_btn_on");
        }
    }
}

void toolPanel(App& app) {
    panelFrame(app, 154, "Tools");
    const char* icons[3] = {"ui/icons/PenTool.png", "ui/icons/PaintTool.png", "ui/icons/EraserTool_HQ.png"};
    const char* labels[3] = {"Pen", "Brush", "Eraser"};
    for (int j = 0; j < 3; ++j) {
        const int x = 854 + 106 * j;
        const bool selected = static_cast<int>(app.tools.tool) == j;
        const bool clicked = tile(app, x, 119, 96, 78, selected);
        app.drawImage(icons[j], x + 31, 125, 34, 34);
        app.centered(labels[j], x, 163, 96, 30, 15, selected ? WHITE : INK, false);
        if (clicked) {
            app.tools.tool = static_cast<editor::Tool>(j);
            closePanels(app);
            app.playEvent("tool_pen", "draw_tool_btn_on");
        }
    }
}

void penSizePanel(App& app) {
    panelFrame(app, 270, "Pen size");
    editor::ToolState& tools = app.tools;
    const SDL_Color ink = inkColor(app);
    disc(app, 1144 + 13, 91 + 13, 26, ink);
    const int highlighted = editor::nearestPenPreset(tools.penSize);
    for (int j = 0; j < 6; ++j) {
        const int x = 863 + 51 * j;
        const int preview = std::clamp(editor::kPenPresets[j], 4, 29);
        for (const bool square : {false, true}) {
            const int y = square ? 161 : 112;
            const bool chosen = j == highlighted && tools.squareTip == square;
            const bool clicked = tile(app, x, y, 46, 44, chosen);
            const SDL_Color face = chosen ? WHITE : INK;
            if (square) app.rounded(x + 23 - preview / 2, y + 22 - preview / 2, preview, preview, 3, face);
            else disc(app, x + 23, y + 22, preview, face);
            if (clicked) {
                tools.penSize = editor::kPenPresets[j];
                tools.squareTip = app.input.pointerY >= 150;
                app.playEvent("tool_brush", "draw_tool_btn_on");
            }
        }
    }
    for (int k = 0; k < 16; ++k) {
        const int x = 855 + 80 * (k % 4);
        const int y = 203 + 20 * (k / 4);
        const bool chosen = tools.penType == k;
        app.rounded(x, y, 77, 18, 9, chosen ? ORANGE : WHITE);
        app.centered(editor::penNames[static_cast<std::size_t>(k)], x, y, 77, 18, 11, chosen ? WHITE : INK, false);
        if (take(app, x, y, 77, 18)) {
            tools.penType = k;
            tools.squiggleX = tools.squiggleY = -1;
            tools.diamondX = tools.diamondY = -1;
            app.playEvent("tool_pen", "draw_tool_btn_on");
        }
    }
    disc(app, 864 + 16, 287 + 16, 32, ink);
    if (app.pill("\xE2\x88\x92", 1093, 291, 38, 32, false, 20, "button_on")) tools.penSize = std::max(1, tools.penSize - 1);
    if (app.pill("+", 1134, 291, 38, 32, false, 20, "button_on")) tools.penSize = std::min(32, tools.penSize + 1);
}

void brushPanel(App& app) {
    panelFrame(app, 270, "Brush patterns");
    const SDL_Color ink = inkColor(app);
    disc(app, 1144 + 13, 91 + 13, 26, ink);
    std::vector<SDL_Rect> dots;
    for (int i = 0; i < 8; ++i) {
        const int x = 857 + 78 * (i % 4);
        const int y = 122 + 48 * (i / 4);
        const bool clicked = tile(app, x, y, 70, 42, (app.tools.brushPattern & 7) == i);
        dots.clear();
        for (int py = 0; py < 17; ++py) {
            for (int px = 0; px < 31; ++px) {
                if (editor::brushPatternHolds(i, px, py)) dots.push_back({x + 4 + 2 * px, y + 4 + 2 * py, 2, 2});
            }
        }
        SDL_SetRenderDrawColor(app.renderer, ink.r, ink.g, ink.b, 255);
        SDL_RenderFillRects(app.renderer, dots.data(), static_cast<int>(dots.size()));
        if (clicked) {
            app.tools.brushPattern = i;
            app.playEvent("tool_brush", "draw_tool_btn_on");
        }
    }
    const bool advanced = app.tools.advancedBrush;
    if (app.pill(advanced ? "Advanced brush  ON" : "Advanced brush  OFF", 859, 227, 183, 39, advanced, 16, "")) {
        app.tools.advancedBrush = !advanced;
        app.playEvent("tool_brush", "draw_tool_btn_on");
    }
}

void eraserPanel(App& app) {
    panelFrame(app, 270, "Erase tools");
    disc(app, 1144 + 13, 91 + 13, 26, inkColor(app));
    std::vector<SDL_Rect> cells;
    for (int i = 0; i < 8; ++i) {
        const int x = 854 + 81 * (i % 4);
        const int y = 118 + 83 * (i / 4);
        const bool selected = (app.tools.eraserShape & 7) == i;
        const bool clicked = tile(app, x, y, 72, 73, selected);
        cells.clear();
        for (int j = -7; j <= 7; ++j) {
            for (int k = -7; k <= 7; ++k) {
                if (editor::tamberlinoEraserContains(i, k, j)) cells.push_back({x + 21 + 2 * (k + 7), y + 6 + 2 * (j + 7), 2, 2});
            }
        }
        SDL_SetRenderDrawColor(app.renderer, INK.r, INK.g, INK.b, 255);
        SDL_RenderFillRects(app.renderer, cells.data(), static_cast<int>(cells.size()));
        app.centered(kEraserNames[i], x, y + 46, 72, 22, 12, selected ? WHITE : INK, false);
        if (clicked) {
            app.tools.eraserShape = i;
            app.playEvent("tool_brush", "draw_tool_btn_on");
        }
    }
}

// One item of the pop-out menu: the white icon, and whether it was clicked.
bool menuItem(App& app, const char* icon, int x, int row) {
    if (SDL_Texture* white = app.whiteImage(icon)) app.drawTexture(white, x + 4, row + 5, 50, 50);
    return take(app, x, row + 1, 58, 48);
}

}  // namespace

void App::renderCanvas() {
    if (!note.open) {
        screen = Screen::Library;
        return;
    }
    const editor::CanvasMapping m = editor::canvasMapping(canvasView.zoom, canvasView.panX, canvasView.panY);
    const int s = static_cast<int>(std::lround((1.0f - canvasView.uiReveal) * 150.0f));
    const std::uint64_t count = note.document.frames.size();
    const std::uint64_t frame = editor.frame;
    const bool last = frame + 1 >= count;
    // A running photo conversion is pinned to this frame and layer; nothing may move them meanwhile.
    const bool idle = !photo.converting;

    background();
    rounded(m.originX - 4, m.originY - 4, m.width + 8, m.height + 8, 10, kCanvasRim);
    fill(m.originX, m.originY, m.width, m.height, WHITE);
    if (count > 0) drawCurrentFrame(m.originX, m.originY, m.width, m.height, true);
    if (preferences.grid) drawGrid(*this, m);
    if (fillWave.active && fillWave.progress > 0.0f) drawFillWave(*this, m);

    for (int i = 0; i < 4; ++i) {
        const std::string image = std::string("ui/CanvasLayerButton") + static_cast<char>('A' + i) +
                                  (editor.layer == i ? "_Active.png" : "_Inactive.png");
        if (imageButton(image, 20 - s, 238 + 65 * i, 72, 54, "")) {
            editor.layer = i;
            playEvent("tool_layer", "draw_tool_btn_on");
        }
    }
    const bool canUndo = idle && !history.undo.empty();
    const bool canRedo = idle && !history.redo.empty();
    if (imageButton(canUndo ? "ui/CanvasUndoButton_Active.png" : "ui/CanvasUndoButton_Inactive.png", 20, 18 - s, 68,
                    54, "") &&
        canUndo) {
        undo();
    }
    if (imageButton(canRedo ? "ui/CanvasRedoButton_Active.png" : "ui/CanvasRedoButton_Inactive.png", 96, 18 - s, 68,
                    54, "") &&
        canRedo) {
        redo();
    }

    const char* toolIcon = tools.tool == editor::Tool::Pen     ? "ui/icons/PenTool.png"
                           : tools.tool == editor::Tool::Brush ? "ui/icons/PaintTool.png"
                                                               : "ui/icons/EraserTool_HQ.png";
    if (sideButton(*this, 1204, 17, s)) {
        togglePanel(*this, &CanvasViewState::toolPanel);
        playEvent("tool_pen", "draw_tool_btn_on");
    }
    drawImage(toolIcon, 1212 + s, 25, 36, 36);
    if (sideButton(*this, 1204, 84, s)) {
        togglePanel(*this, &CanvasViewState::sizePanel);
        playEvent("tool_brush", "draw_tool_btn_on");
    }
    disc(*this, 1230 + s, 110, editor::sizeButtonDiameter(tools), inkColor(*this));
    if (sideButton(*this, 1204, 151, s)) {
        togglePanel(*this, &CanvasViewState::colorPanel);
        playEvent("color_menu", "popup");
    }
    disc(*this, 1230 + s, 177, 42, ORANGE);
    disc(*this, 1230 + s, 177, 34, WHITE);
    disc(*this, 1230 + s, 177, 26, inkColor(*this));

    rounded(1114, 587 + s, 142, 39, 19, kShadow);
    rounded(1114, 582 + s, 142, 39, 19, WHITE);
    centered(editor::frameCounterText(frame, count), 1114, 582 + s, 142, 39, 18, ORANGE, false);

    if (imageButton("ui/BackButton.png", 20, 635 + s, 64, 62, "button_off")) {
        if (saveDocument(true)) {
            detailsExpanded = false;
            screen = Screen::Details;
        }
    }
    if (imageButton(canvasView.menuOpen ? "ui/CanvasMenuButton_Close.png" : "ui/CanvasMenuButton.png", 92, 635 + s,
                    64, 62, "")) {
        canvasView.menuOpen = !canvasView.menuOpen;
    }
    if (actionPill("ui/icons/CanvasMenu_ConfigToggle.png", "Options", 474, 640 + s, 142, 48, false, "button_on")) {
        modal = Modal::EditorOptions;
    }
    if (actionPill("ui/icons/FrameErase.png", "Erase", 630, 640 + s, 162, 48, false, idle, "")) clearLayer(true);
    if (imagePill("ui/icons/SkipFirst.png", 904, 645 + s, 55, 48, idle && frame > 0, "")) setFrame(0, true, "frame_first");
    if (imagePill("ui/icons/SkipPrev.png", 965, 645 + s, 55, 48, idle && frame > 0, "")) {
        setFrame(frame > 5 ? frame - 5 : 0, true, "frame_previous");
    }
    playControl(1036, 635 + s, 62, 62);
    if (imagePill("ui/icons/SkipNext.png", 1108, 645 + s, 55, 48, idle, "")) {
        if (last) insertFrame(false);
        else setFrame(frame + 1, true, "frame_next");
    }
    if (imagePill("ui/icons/SkipLast.png", 1169, 645 + s, 58, 48, idle && !last, "")) {
        setFrame(count - 1, true, "frame_last");
    }

    if (canvasView.colorPanel) colorPanel(*this);
    else if (canvasView.toolPanel) toolPanel(*this);
    else if (canvasView.sizePanel) {
        if (tools.tool == editor::Tool::Pen) penSizePanel(*this);
        else if (tools.tool == editor::Tool::Brush) brushPanel(*this);
        else eraserPanel(*this);
    }

    if (canvasView.menuReveal > 0.0f) {
        const int row = static_cast<int>(std::lround(95.0f * (1.0f - canvasView.menuReveal))) + 635 + s;
        drawImage("ui/icons/CanvasMenu_PopoutBg.png", 154, row - 9, 310, 80);
        if (menuItem(*this, "ui/icons/CanvasMenu_MusicToggle.png", 201, row)) {
            openAudioMenu();
        }
        if (menuItem(*this, "ui/icons/CanvasMenu_FrameToggle.png", 280, row)) {
            canvasView.menuOpen = false;
            screen = Screen::Sequence;
        }
        if (menuItem(*this, "ui/icons/Camera.svg", 359, row)) {
            canvasView.menuOpen = false;
            if (editor.frame < count) {
                stopPlayback(false);
                if (camera.thread == nullptr && !photo.converting) modal = Modal::AddPhoto;
            }
        }
    }

    const bool anyPanel = canvasView.sizePanel || canvasView.colorPanel || canvasView.toolPanel;
    if (anyPanel && input.released && !input.consumed && !editor::keepsPanelsOpen(input.pointerX, input.pointerY)) {
        closePanels(*this);
    }
}
