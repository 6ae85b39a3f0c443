// The canvas screen: the current frame large, with onion skin, grid and fill wave, the layer,
// undo, tool, size and colour controls, the bottom bar, the three panels and the pop-out menu.
#include <algorithm>
#include <cmath>

#include "app/app.h"
#include "app/colors.h"
#include "editor/canvas_layout.h"
#include "editor/canvas_view.h"
#include "editor/photo_convert.h"

namespace {

namespace layout = editor::canvas_layout;

constexpr SDL_Color kCanvasRim{205, 210, 218, 255};
// Alpha 42 of 255 lets the drawing show through the lines, which is why drawGrid sets the blend
// mode first.
constexpr SDL_Color kGridLine{82, 99, 124, 42};
constexpr SDL_Color kShadow{0, 0, 0, 45};

// Indexed by eraser shape, 0 to 7. \xC3\x97 is the UTF-8 multiplication sign; the literal is split
// after it because a hex escape runs on through any hex digits that follow, so a joined "3" would
// become part of the escape.
constexpr const char* kEraserNames[8] = {"Pixel", "3\xC3\x97" "3", "Round M", "Round L",
                                         "9\xC3\x97" "9", "15\xC3\x97" "15", "Vertical", "Horizontal"};


// The clamp keeps the palette lookup inside its 256 entries. A fully transparent entry is shown as
// INK, since its disc would otherwise be invisible, and a translucent one is shown solid.
SDL_Color inkColor(const App& app) {
    const dulk::Color c = app.note.document.palette[static_cast<std::size_t>(std::clamp(app.editor.ink, 0, 255))];
    if (c.a == 0) return INK;
    return {c.r, c.g, c.b, 255};
}

void closePanels(App& app) {
    app.canvasView.sizePanel = false;
    app.canvasView.colorPanel = false;
    app.canvasView.toolPanel = false;
}

// Takes a pointer to one of the panel flags, so the three side buttons share the rule that opening
// a panel closes the others. The new state is worked out before closePanels clears the flags; read
// afterwards, the flag would be false each time and a second click could not close the panel.
void togglePanel(App& app, bool CanvasViewState::*panel) {
    const bool open = !(app.canvasView.*panel);
    closePanels(app);
    app.canvasView.*panel = open;
}

void drawGrid(App& app, const editor::CanvasMapping& m) {
    const SDL_Rect clip{m.originX, m.originY, m.width, m.height};
    app.drawList.setClip(&clip);
    app.drawList.setBlendMode(SDL_BLENDMODE_BLEND);
    app.drawList.setColor(kGridLine.r, kGridLine.g, kGridLine.b, kGridLine.a);
    // Each line is scaled from its own k, multiplying before dividing, so rounding does not add up
    // across the canvas. The line for k = kCanvasWidth lands on originX + width, one pixel past
    // the clip.
    for (int k = 0; k <= dulk::kCanvasWidth; ++k) {
        const int x = m.originX + static_cast<int>(static_cast<std::int64_t>(k) * m.width / dulk::kCanvasWidth);
        app.drawList.line(x, m.originY, x, m.originY + m.height - 1);
    }
    for (int k = 0; k <= dulk::kCanvasHeight; ++k) {
        const int y = m.originY + static_cast<int>(static_cast<std::int64_t>(k) * m.height / dulk::kCanvasHeight);
        app.drawList.line(m.originX, y, m.originX + m.width - 1, y);
    }
    // The clip belongs to the shared draw list, so it has to be lifted or the controls drawn next
    // would be cut to the canvas.
    app.drawList.setClip(nullptr);
}

// Shows the fill spreading: a bright front with fainter rings trailing behind it. Rectangles are
// collected in two lists first, so each colour needs one fillRects call. With progress 20.7, f is
// 20: pixels at distance 18 to 20 form the front, those at 3 and 4 (d 17 and 16) a ring, and the
// rest draw nothing.
void drawFillWave(App& app, const editor::CanvasMapping& m) {
    const auto f = static_cast<std::int64_t>(std::floor(app.fillWave.progress));
    // At least 1, so that a canvas drawn smaller than its pixel count still shows the wave.
    const int pw = std::max(1, m.width / dulk::kCanvasWidth);
    const int ph = std::max(1, m.height / dulk::kCanvasHeight);
    std::vector<SDL_Rect> front;
    std::vector<SDL_Rect> rings;
    for (const editor::FillPixel& p : app.fillWave.pixels) {
        const std::int64_t d = f - static_cast<std::int64_t>(p.distance);
        if (d < 0) break;  // the list is sorted by distance
        const bool isFront = d <= 2;
        if (!isFront && d % 16 > 1) continue;
        // Fill pixels are numbered row by row: the remainder is the column, the quotient the row.
        const int x = static_cast<int>(p.index % dulk::kCanvasWidth);
        const int y = static_cast<int>(p.index / dulk::kCanvasWidth);
        const SDL_Rect r{m.originX + static_cast<int>(static_cast<std::int64_t>(x) * m.width / dulk::kCanvasWidth),
                         m.originY + static_cast<int>(static_cast<std::int64_t>(y) * m.height / dulk::kCanvasHeight),
                         pw, ph};
        (isFront ? front : rings).push_back(r);
    }
    const SDL_Rect clip{m.originX, m.originY, m.width, m.height};
    app.drawList.setClip(&clip);
    app.drawList.setBlendMode(SDL_BLENDMODE_BLEND);
    app.drawList.setColor(255, 119, 43, 155);
    if (!rings.empty()) app.drawList.fillRects(rings.data(), static_cast<int>(rings.size()));
    app.drawList.setColor(255, 119, 43, 235);
    if (!front.empty()) app.drawList.fillRects(front.data(), static_cast<int>(front.size()));
    app.drawList.setClip(nullptr);
}

// A round side button: white ring, cream face; returns whether it was clicked.
bool sideButton(App& app, int x, int y, int s) {
    // A radius of half the side makes both squares circles: 58 with 29, and 52 with 26. The ring's
    // extra 6 pixels leave 3 on each side.
    app.rounded(x - 3 + s, y - 3, 58, 58, 29, WHITE);
    app.rounded(x + s, y, 52, 52, 26, CREAM);
    return app.take({x, y, 52, 52});
}

// Painted back to front: shadow, white edge, then the light face 4 pixels in. Each panel calls it
// before anything else, since it would cover contents already drawn.
void panelFrame(App& app, int height, const std::string& title) {
    const int x = layout::kPanelX;
    const int y = layout::kPanelY;
    const int w = layout::kPanelWidth;
    app.rounded(x + 3, y + 6, w, height, 16, kShadow);
    app.rounded(x, y, w, height, 16, WHITE);
    app.rounded(x + 4, y + 4, w - 8, height - 8, 13, LIGHT);
    app.text(title, x + 16, y + 7, 17, INK, true);
}

// A selectable tile of a panel: ORANGE when chosen, WHITE otherwise.
bool tile(App& app, int x, int y, int w, int h, bool selected) {
    app.rounded(x, y, w, h, 10, selected ? ORANGE : WHITE);
    // The click is handed back rather than acted on, so the caller can still draw the tile's face
    // on top before it changes any state.
    return app.take({x, y, w, h});
}

// Ten presets, five to a row: j = 7 falls in column 2 of row 1, at x 989, y 180. Choosing one
// closes the panel, unlike the size, brush and eraser panels, which stay open for further changes.
void colorPanel(App& app) {
    panelFrame(app, 162, "Ink color");
    for (int j = 0; j < 10; ++j) {
        const int index = editor::kInkPresetIndexes[static_cast<std::size_t>(j)];
        const int x = 875 + 57 * (j % 5);
        const int y = 126 + 54 * (j / 5);
        // Drawn before the disc, so only its edge and corners show around the chosen colour.
        if (index == app.editor.ink) app.rounded(x - 3, y - 3, 42, 42, 10, ORANGE);
        const dulk::Color c = app.note.document.palette[static_cast<std::size_t>(index)];
        app.disc(x + 18, y + 18, 36, {c.r, c.g, c.b, 255});
        if (app.take({x, y, 36, 36})) {
            app.editor.ink = index;
            closePanels(app);
            app.playEvent("tool_color", "draw_tool_btn_on");
        }
    }
}

// The loop index is cast to and from editor::Tool, so the icons and labels must stay in the order
// of that enum's values; reordering one without the other would select a different tool from the
// one shown.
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
    // disc takes a centre and a diameter, hence left edge plus radius: this swatch has its top
    // left corner at 1144, 91.
    app.disc(1144 + 13, 91 + 13, 26, ink);
    // The size can lie between presets after the minus and plus pills. Size 11 highlights preset
    // 8, three away, rather than 16, five away.
    const int highlighted = editor::nearestPenPreset(tools.penSize);
    for (int j = 0; j < 6; ++j) {
        const int x = 863 + 51 * j;
        // Keeps the faces readable within a 46 by 44 tile: presets 1 and 2 are drawn at 4 pixels,
        // and 32 is drawn at 29. Only the preview is limited, not the size that gets chosen.
        const int preview = std::clamp(editor::kPenPresets[j], 4, 29);
        for (const bool square : {false, true}) {
            const int y = square ? 161 : 112;
            const bool chosen = j == highlighted && tools.squareTip == square;
            const bool clicked = tile(app, x, y, 46, 44, chosen);
            const SDL_Color face = chosen ? WHITE : INK;
            if (square) app.rounded(x + 23 - preview / 2, y + 22 - preview / 2, preview, preview, 3, face);
            else app.disc(x + 23, y + 22, preview, face);
            if (clicked) {
                tools.penSize = editor::kPenPresets[j];
                tools.squareTip = app.input.pointerY >= 150;
                app.playEvent("tool_brush", "draw_tool_btn_on");
            }
        }
    }
    for (int k = 0; k < editor::kPenTypeCount; ++k) {
        const int x = 855 + 80 * (k % 4);
        const int y = 203 + 20 * (k / 4);
        const bool chosen = tools.penType == static_cast<editor::PenType>(k);
        app.rounded(x, y, 77, 18, 9, chosen ? ORANGE : WHITE);
        app.centered(editor::penNames[static_cast<std::size_t>(k)], x, y, 77, 18, 11, chosen ? WHITE : INK, false);
        if (app.take({x, y, 77, 18})) {
            tools.penType = static_cast<editor::PenType>(k);
            // Both pairs go back to -1 whenever a type is clicked, even the current one, so no
            // position carries over from earlier drawing.
            tools.squiggleX = tools.squiggleY = -1;
            tools.diamondX = tools.diamondY = -1;
            app.playEvent("tool_pen", "draw_tool_btn_on");
        }
    }
    app.disc(864 + 16, 287 + 16, 32, ink);
    // The label is the UTF-8 minus sign. The two pills move the size by one within 1 to 32, the
    // range of the presets, and leave the tip shape as it is.
    if (app.pill("\xE2\x88\x92", {1093, 291, 38, 32}, false, 20, "button_on"))
        tools.penSize = std::max(1, tools.penSize - 1);
    if (app.pill("+", {1134, 291, 38, 32}, false, 20, "button_on")) tools.penSize = std::min(32, tools.penSize + 1);
}

void brushPanel(App& app) {
    panelFrame(app, 270, "Brush patterns");
    const SDL_Color ink = inkColor(app);
    app.disc(1144 + 13, 91 + 13, 26, ink);
    std::vector<SDL_Rect> dots;
    for (int i = 0; i < 8; ++i) {
        const int x = 857 + 78 * (i % 4);
        const int y = 122 + 48 * (i / 4);
        // Masking with 7 keeps the comparison within the eight patterns whatever value is stored.
        const bool clicked = tile(app, x, y, 70, 42, (app.tools.brushPattern & 7) == i);
        dots.clear();
        // The swatch samples the pattern itself, 31 by 17 cells at 2 pixels each. That makes 62 by
        // 34, which leaves a 4 pixel margin inside the 70 by 42 tile.
        for (int py = 0; py < 17; ++py) {
            for (int px = 0; px < 31; ++px) {
                if (editor::brushPatternHolds(i, px, py)) dots.push_back({x + 4 + 2 * px, y + 4 + 2 * py, 2, 2});
            }
        }
        app.drawList.setColor(ink.r, ink.g, ink.b, 255);
        app.drawList.fillRects(dots.data(), static_cast<int>(dots.size()));
        if (clicked) {
            app.tools.brushPattern = i;
            app.playEvent("tool_brush", "draw_tool_btn_on");
        }
    }
    // Read once, so the label, the highlight and the value that is flipped agree within this pass.
    const bool advanced = app.tools.advancedBrush;
    if (app.pill(advanced ? "Advanced brush  ON" : "Advanced brush  OFF", {859, 227, 183, 39}, advanced, 16, "")) {
        app.tools.advancedBrush = !advanced;
        app.playEvent("tool_brush", "draw_tool_btn_on");
    }
}

void eraserPanel(App& app) {
    panelFrame(app, 270, "Erase tools");
    app.disc(1144 + 13, 91 + 13, 26, inkColor(app));
    std::vector<SDL_Rect> cells;
    for (int i = 0; i < 8; ++i) {
        const int x = 854 + 81 * (i % 4);
        const int y = 118 + 83 * (i / 4);
        const bool selected = (app.tools.eraserShape & 7) == i;
        const bool clicked = tile(app, x, y, 72, 73, selected);
        cells.clear();
        // Offsets run from -7 to 7 around the eraser's centre, j down and k across. The 15 cells
        // at 2 pixels make 30, and starting at x + 21 centres them in the 72 pixel tile.
        for (int j = -7; j <= 7; ++j) {
            for (int k = -7; k <= 7; ++k) {
                if (editor::tamberlinoEraserContains(i, k, j)) cells.push_back({x + 21 + 2 * (k + 7), y + 6 + 2 * (j + 7), 2, 2});
            }
        }
        app.drawList.setColor(INK.r, INK.g, INK.b, 255);
        app.drawList.fillRects(cells.data(), static_cast<int>(cells.size()));
        app.centered(kEraserNames[i], x, y + 46, 72, 22, 12, selected ? WHITE : INK, false);
        if (clicked) {
            app.tools.eraserShape = i;
            app.playEvent("tool_brush", "draw_tool_btn_on");
        }
    }
}

// One item of the pop-out menu: the white icon, and whether it was clicked.
bool menuItem(App& app, const char* icon, int x, int row) {
    // A missing icon leaves only the picture out; the item can still be clicked.
    if (SDL_Texture* white = app.whiteImage(icon)) app.drawTexture(white, x + 4, row + 5, 50, 50);
    return app.take({x, row + 1, 58, 48});
}

// What this frame's controls are drawn from, read once before any of them acts.
struct Controls {
    int slide = 0;  // how far the controls have slid out
    // A running photo conversion is pinned to this frame and layer; nothing may move them meanwhile.
    bool idle = true;
    // Zero-based; frameCounterText adds the 1 that the user sees.
    std::uint64_t frame = 0;
    std::uint64_t count = 0;
    bool last = false;  // the current frame is the last one
};

// Taking a snapshot keeps one pass consistent: if First moves to frame 0, the buttons after it
// still compare against the frame that was on screen. The last frame is found with frame + 1 >=
// count instead of count - 1, so an empty document counts as being on its last frame and nothing
// wraps below zero.
Controls readControls(const App& app) {
    Controls c;
    c.slide = editor::controlsSlide(app.canvasView.uiReveal);
    c.idle = !app.photo.converting;
    c.count = app.note.document.frames.size();
    c.frame = app.editor.frame;
    c.last = c.frame + 1 >= c.count;
    return c;
}

// The current frame large on its rim, with the grid and the fill wave over it.
void drawCanvasArea(App& app, const editor::CanvasMapping& m, const Controls& c) {
    // Painted from back to front. The frame, grid and wave all use the same mapping, which keeps
    // them aligned at any zoom and pan.
    app.background();
    app.rounded(m.originX - 4, m.originY - 4, m.width + 8, m.height + 8, 10, kCanvasRim);
    app.fill(m.originX, m.originY, m.width, m.height, WHITE);
    // Without frames the white sheet stays blank.
    if (c.count > 0) app.drawCurrentFrame(m.originX, m.originY, m.width, m.height, true);
    if (app.preferences.grid) drawGrid(app, m);
    if (app.fillWave.active && app.fillWave.progress > 0.0f) drawFillWave(app, m);
}

void layerButtons(App& app, const Controls& c) {
    const SDL_Rect& b = layout::kLayerButton;
    for (int i = 0; i < layout::kLayerCount; ++i) {
        // The index picks the image letter and the layer alike: i = 2 loads the C image, sits at y
        // 238 + 130 = 368 and selects layer 2. These buttons slide off to the left.
        const std::string image = std::string("ui/CanvasLayerButton") + static_cast<char>('A' + i) +
                                  (app.editor.layer == i ? "_Active.png" : "_Inactive.png");
        if (app.imageButton(image, {b.x - c.slide, b.y + layout::kLayerStep * i, b.w, b.h}, "")) {
            app.editor.layer = i;
            app.playEvent("tool_layer", "draw_tool_btn_on");
        }
    }
}

void undoRedoButtons(App& app, const Controls& c) {
    // Both are settled before either button acts, so after an undo the redo button changes its
    // look on the next pass.
    const bool canUndo = c.idle && !app.history.undo.empty();
    const bool canRedo = c.idle && !app.history.redo.empty();
    const SDL_Rect& u = layout::kUndoButton;
    const SDL_Rect& r = layout::kRedoButton;
    // imageButton comes first in the condition because it also draws; with canUndo in front, a
    // disabled button would vanish instead of showing its inactive image.
    if (app.imageButton(canUndo ? "ui/CanvasUndoButton_Active.png" : "ui/CanvasUndoButton_Inactive.png",
                        {u.x, u.y - c.slide, u.w, u.h}, "") &&
        canUndo) {
        app.undo();
    }
    if (app.imageButton(canRedo ? "ui/CanvasRedoButton_Active.png" : "ui/CanvasRedoButton_Inactive.png",
                        {r.x, r.y - c.slide, r.w, r.h}, "") &&
        canRedo) {
        app.redo();
    }
}

// The tool, size and colour buttons, each opening its panel, with their faces.
void sideButtons(App& app, const Controls& c) {
    const int x = layout::kSideButtonX;
    // The middle of the 52 pixel button, 1230 at rest, moving right with the slide.
    const int centre = x + layout::kSideButtonSize / 2 + c.slide;
    const int* y = layout::kSideButtonY;
    const char* toolIcon = app.tools.tool == editor::Tool::Pen     ? "ui/icons/PenTool.png"
                           : app.tools.tool == editor::Tool::Brush ? "ui/icons/PaintTool.png"
                                                                   : "ui/icons/EraserTool_HQ.png";
    // Each sideButton call paints its cream face, so the icon or disc must be drawn after it. The
    // flag it toggles is read later by openPanel, so the panel appears in the same pass as the
    // click.
    if (sideButton(app, x, y[0], c.slide)) {
        togglePanel(app, &CanvasViewState::toolPanel);
        app.playEvent("tool_pen", "draw_tool_btn_on");
    }
    app.drawImage(toolIcon, x + 8 + c.slide, y[0] + 8, 36, 36);
    if (sideButton(app, x, y[1], c.slide)) {
        togglePanel(app, &CanvasViewState::sizePanel);
        app.playEvent("tool_brush", "draw_tool_btn_on");
    }
    app.disc(centre, y[1] + layout::kSideButtonSize / 2, editor::sizeButtonDiameter(app.tools), inkColor(app));
    if (sideButton(app, x, y[2], c.slide)) {
        togglePanel(app, &CanvasViewState::colorPanel);
        app.playEvent("color_menu", "popup");
    }
    const int colorY = y[2] + layout::kSideButtonSize / 2;
    // Nested discs leave an orange ring and a white ring, each 4 pixels wide, around the current
    // ink.
    app.disc(centre, colorY, 42, ORANGE);
    app.disc(centre, colorY, 34, WHITE);
    app.disc(centre, colorY, 26, inkColor(app));
}

void frameCounter(App& app, const Controls& c) {
    const SDL_Rect& r = layout::kFrameCounter;
    app.rounded(r.x, r.y + 5 + c.slide, r.w, r.h, r.h / 2, kShadow);
    app.rounded(r.x, r.y + c.slide, r.w, r.h, r.h / 2, WHITE);
    // Radius, text box and white pill share one rectangle, while the shadow sits 5 pixels lower;
    // all of them drop with the slide.
    app.centered(editor::frameCounterText(c.frame, c.count), r.x, r.y + c.slide, r.w, r.h, 18, ORANGE, false);
}

// Back (saving first), the menu button, Options and Erase.
void noteButtons(App& app, const Controls& c) {
    const SDL_Rect& back = layout::kBackButton;
    const SDL_Rect& menu = layout::kMenuButton;
    const SDL_Rect& options = layout::kOptionsPill;
    const SDL_Rect& erase = layout::kErasePill;
    if (app.imageButton("ui/BackButton.png", {back.x, back.y + c.slide, back.w, back.h}, "button_off")) {
        // The screen changes only when saving reports success; otherwise the user stays on the
        // canvas with the note still in front of them.
        if (app.saveDocument(true)) {
            app.detailsExpanded = false;
            app.screen = Screen::Details;
        }
    }
    if (app.imageButton(app.canvasView.menuOpen ? "ui/CanvasMenuButton_Close.png" : "ui/CanvasMenuButton.png",
                        {menu.x, menu.y + c.slide, menu.w, menu.h}, "")) {
        // This toggle is the only thing that should answer a click here, which is why
        // classifyCanvasPress does not ask for the menu to close on a press over this button.
        app.canvasView.menuOpen = !app.canvasView.menuOpen;
    }
    if (app.actionPill("ui/icons/CanvasMenu_ConfigToggle.png", "Options",
                       {options.x, options.y + c.slide, options.w, options.h}, false, "button_on")) {
        app.modal = Modal::EditorOptions;
    }
    // Erase is enabled only while no photo is being converted, because the conversion is tied to
    // the current frame and layer.
    if (app.actionPill("ui/icons/FrameErase.png", "Erase", {erase.x, erase.y + c.slide, erase.w, erase.h}, false,
                       c.idle, "")) {
        app.clearLayer(true);
    }
}

// First, five back, play, next (a new frame after the last) and last.
void frameButtons(App& app, const Controls& c) {
    // Adds the slide to the resting rectangle in one place, so the image and its hit area move
    // down together for all four pills.
    const auto pill = [&app, &c](const char* icon, const SDL_Rect& r, bool enabled) {
        return app.imagePill(icon, {r.x, r.y + c.slide, r.w, r.h}, enabled, "");
    };
    if (pill("ui/icons/SkipFirst.png", layout::kFirstFramePill, c.idle && c.frame > 0)) {
        app.setFrame(0, true, "frame_first");
    }
    if (pill("ui/icons/SkipPrev.png", layout::kBackFivePill, c.idle && c.frame > 0)) {
        // Frame numbers are unsigned, so a plain subtraction would wrap to a huge number near the
        // start. Frame 7 goes to 2; frames 1 to 5 go to 0.
        app.setFrame(c.frame > 5 ? c.frame - 5 : 0, true, "frame_previous");
    }
    const SDL_Rect& play = layout::kPlayButton;
    app.playControl({play.x, play.y + c.slide, play.w, play.h});
    if (pill("ui/icons/SkipNext.png", layout::kNextFramePill, c.idle)) {
        // Next stays enabled on the last frame because there it adds a frame instead of moving. An
        // empty document takes this branch too, since last is then true.
        if (c.last) app.insertFrame(false);
        else app.setFrame(c.frame + 1, true, "frame_next");
    }
    if (pill("ui/icons/SkipLast.png", layout::kLastFramePill, c.idle && !c.last)) {
        // The pill's enabled condition, !c.last, means at least two frames exist, so count - 1 is
        // a real frame.
        app.setFrame(c.count - 1, true, "frame_last");
    }
}

// The contents of the size panel depend on the tool in use, so one flag serves pen sizes, brush
// patterns and eraser shapes. Changing the tool needs no change to the flag.
void openPanel(App& app) {
    if (app.canvasView.colorPanel) colorPanel(app);
    else if (app.canvasView.toolPanel) toolPanel(app);
    else if (app.canvasView.sizePanel) {
        if (app.tools.tool == editor::Tool::Pen) penSizePanel(app);
        else if (app.tools.tool == editor::Tool::Brush) brushPanel(app);
        else eraserPanel(app);
    }
}

// The pop-out menu while it shows: sound, the sequence and a photo.
void popoutMenu(App& app, const Controls& c) {
    // Tests the reveal and not menuOpen, so the menu keeps being drawn while it slides shut.
    if (app.canvasView.menuReveal <= 0.0f) return;
    // Two offsets add up: the menu's own drop and the slide of all controls. Half revealed with
    // the controls shown, the row is 48 + 635 = 683, and the background starts 9 pixels above it.
    const int row = editor::menuSlide(app.canvasView.menuReveal) + layout::kMenuRow + c.slide;
    const SDL_Rect& back = layout::kMenuPopout;
    app.drawImage("ui/icons/CanvasMenu_PopoutBg.png", back.x, row - (layout::kMenuRow - back.y), back.w, back.h);
    if (menuItem(app, "ui/icons/CanvasMenu_MusicToggle.png", layout::kMenuItemX[0], row)) {
        app.openAudioMenu();
    }
    if (menuItem(app, "ui/icons/CanvasMenu_FrameToggle.png", layout::kMenuItemX[1], row)) {
        // Cleared before leaving, so the menu is not still marked open when the canvas is shown
        // again.
        app.canvasView.menuOpen = false;
        app.screen = Screen::Sequence;
    }
    if (menuItem(app, "ui/icons/Camera.svg", layout::kMenuItemX[2], row)) {
        app.canvasView.menuOpen = false;
        // A photo needs an existing frame to go into. Playback is stopped first, and the dialog
        // opens only if there is no camera thread and no conversion is running.
        if (app.editor.frame < c.count) {
            app.stopPlayback(false);
            if (app.camera.thread == nullptr && !app.photo.converting) app.modal = Modal::AddPhoto;
        }
    }
}

// A release that no control took, outside the panel area and the side buttons, closes the panels.
void closePanelsOnOutsideRelease(App& app) {
    // Has to run after every control has had its chance at the release, because it relies on
    // input.consumed. Called earlier, it would close a panel on a click meant for another control.
    const bool anyPanel = app.canvasView.sizePanel || app.canvasView.colorPanel || app.canvasView.toolPanel;
    if (anyPanel && app.input.released && !app.input.consumed &&
        !editor::keepsPanelsOpen(app.input.pointerX, app.input.pointerY)) {
        closePanels(app);
    }
}

}  // namespace

// Draws and handles input in the same walk, so the call order sets both what lies on top and which
// control sees a click first. The canvas goes down first, then the controls, the open panel and
// the pop-out menu, and the outside-release test ends the pass. With no open note it switches to
// the library and draws nothing.
void App::renderCanvas() {
    if (!note.open) {
        screen = Screen::Library;
        return;
    }
    const Controls controls = readControls(*this);
    drawCanvasArea(*this, editor::canvasMapping(canvasView.zoom, canvasView.panX, canvasView.panY), controls);
    layerButtons(*this, controls);
    undoRedoButtons(*this, controls);
    sideButtons(*this, controls);
    frameCounter(*this, controls);
    noteButtons(*this, controls);
    frameButtons(*this, controls);
    openPanel(*this);
    popoutMenu(*this, controls);
    closePanelsOnOutsideRelease(*this);
}
