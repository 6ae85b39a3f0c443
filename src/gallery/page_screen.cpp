// The gallery's own pages (home, about, channels and others): the home card or the full panel,
// the page's buttons as a grid, and Back, Reload page and Open.
#include <algorithm>

#include "app/app.h"
#include "app/colors.h"
#include "app/util.h"

namespace {

constexpr SDL_Color kTextGreen{51, 109, 26, 255};
constexpr SDL_Color kPanel{243, 250, 234, 255};
constexpr SDL_Color kFrameGreen{184, 211, 167, 255};

struct ContentArea {
    int x;
    int top;
    int w;
    int h;
    int step;       // column step with two columns
    int halfWidth;  // button width with two columns
};

SDL_Color themeColor(const App& app) {
    if (!app.galleryPage.loaded) return {86, 166, 41, 255};
    const std::uint32_t c = app.galleryPage.page.themeColor;
    return {static_cast<Uint8>(c >> 16), static_cast<Uint8>(c >> 8), static_cast<Uint8>(c), 255};
}

int textWidth(TTF_Font* font, const std::string& text) {
    int w = 0;
    int h = 0;
    if (font == nullptr || TTF_SizeUTF8(font, text.c_str(), &w, &h) != 0) return 0;
    return w;
}

// The home page's card: the theme band with the gallery art, the avatar frame, the creator's name
// and WKID; the buttons go to its right.
ContentArea drawHomeCard(App& app) {
    const gallery_page::Page& page = app.galleryPage.page;
    const SDL_Color theme = themeColor(app);
    app.rounded(48, 54, 427, 544, 24, {29, 53, 25, 45});
    app.rounded(48, 48, 427, 544, 24, kPanel);
    app.rounded(48, 48, 427, 258, 24, theme);
    app.fill(48, 274, 427, 32, theme);
    app.fill(48, 300, 427, 6, kTextGreen);
    app.drawImage("art/tamberlino-gallery.png", 86, 108, 351, 137);
    app.rounded(207, 335, 109, 109, 15, kFrameGreen);
    app.rounded(211, 339, 101, 101, 12, WHITE);
    app.rounded(215, 343, 93, 93, 10, {231, 233, 235, 255});
    app.rounded(249, 362, 25, 25, 12, GRAY);
    app.rounded(235, 394, 53, 24, 12, GRAY);
    const std::string name =
        utf8Prefix(app.galleryPage.loaded && !page.creatorName.empty() ? page.creatorName : app.user.nickname, 30);
    int size = 29;
    while (size > 17 && textWidth(app.font(size, true), name) > 365) --size;
    if (textWidth(app.font(size, true), name) > 365) size = 16;
    app.rawText(name, 51 + (427 - textWidth(app.font(size, true), name)) / 2, 460, size, INK, true);
    if (!app.user.wkid.empty()) app.centered("WKID  " + app.user.wkid, 72, 506, 379, 32, 20, kTextGreen, false);
    app.roundedOutline(48, 48, 427, 544, 24, 2, kFrameGreen);
    return {503, 48, 729, 544, 373, 355};
}

// Any other page: the full-width panel with its heading and paragraphs; the buttons go below them.
ContentArea drawPagePanel(App& app) {
    const gallery_page::Page& page = app.galleryPage.page;
    const bool loaded = app.galleryPage.loaded;
    app.rounded(48, 54, 1184, 544, 24, {29, 53, 25, 40});
    app.rounded(48, 48, 1184, 544, 24, kPanel);
    app.roundedOutline(48, 48, 1184, 544, 24, 2, kFrameGreen);
    // Heading and paragraphs shrink, and are cut at last, to stay inside the panel's rule.
    app.text(loaded ? asWritten(page.heading) : DrawnText("Tamberlino Gallery"), 86, 73, 34, kTextGreen, true, 1196 - 86);
    app.fill(84, 124, 1112, 2, kFrameGreen);
    const int paragraphs = loaded ? static_cast<int>(page.paragraphs.size()) : 0;
    for (int i = 0; i < paragraphs; ++i) {
        app.text(asWritten(utf8Prefix(page.paragraphs[static_cast<std::size_t>(i)], 112)), 88, 151 + 39 * i, 24, INK, false,
                 1196 - 88);
    }
    const int top = paragraphs == 0 ? 147 : 147 + 39 * (paragraphs - 1) + 51;
    return {84, top, 1112, 592 - top, 565, 547};
}

// The sizes of the page's button grid: rows share the area's height up to a cap.
struct ButtonGrid {
    int columns;
    int rowHeight;
    int height;     // a button's face
    int width;
    int iconSize;
    int labelSize;
};

ButtonGrid buttonGrid(const ContentArea& area, int count, bool twoColumns) {
    ButtonGrid grid{};
    grid.columns = twoColumns ? 2 : 1;
    const int rows = std::max(1, (count + grid.columns - 1) / grid.columns);
    grid.rowHeight = std::min(area.h / rows, twoColumns ? 109 : 92);
    grid.height = grid.rowHeight - 10;
    grid.width = twoColumns ? area.halfWidth : area.w;
    grid.iconSize = std::min(grid.rowHeight - 22, 41);
    grid.labelSize = grid.height > 63 ? 27 : 23;
    return grid;
}

// The icon at a button's left, drawn by what the button leads to; m is the face's middle line. Each
// figure is drawn at the largest icon size, 41, and scaled whole to the grid's, so that the short
// rows of a full page shrink it without squashing it.
void drawButtonIcon(App& app, const std::string& target, int x, int m, const ButtonGrid& grid) {
    const int s = grid.iconSize;
    const auto at = [s](int v) { return (v * s + (v < 0 ? -20 : 20)) / 41; };
    const int left = x + 24;
    if (target == "tamberlino:profile") {
        app.rounded(left + at(13), m + at(-14), at(14), at(14), at(7), kTextGreen);
        app.rounded(left + at(6), m + at(3), at(29), at(13), at(6), kTextGreen);
    } else if (target == "/gallery/channels" || target.rfind("tamberlino:channel/", 0) == 0) {
        app.rounded(left + at(2), m + at(-13), at(20), at(13), at(4), kTextGreen);
        app.rounded(left + at(2), m + at(-7), at(37), at(23), at(5), kTextGreen);
        app.rounded(left + at(6), m + at(-3), at(29), at(15), at(3), kPanel);
    } else if (target == "tamberlino:link" || target == "/gallery/about") {
        const bool link = target == "tamberlino:link";
        app.rounded(left + at(2), m + at(-18), at(37), at(37), at(8), kTextGreen);
        app.centered(link ? "+" : "?", left + at(4), m + at(link ? -22 : -20), s, s, at(24), WHITE, true);
    } else if (grid.rowHeight > 22) {
        SDL_Texture* icon = app.whiteImage(target == "tamberlino:popular" ? "ui/icons/Coin.png"
                                                                          : "ui/icons/CanvasMenu_FrameToggle.png");
        if (icon != nullptr) {
            app.drawList.textureColorMod(icon, kTextGreen.r, kTextGreen.g, kTextGreen.b);
            app.drawTexture(icon, left, m - s / 2, s, s);
            app.drawList.textureColorMod(icon, 255, 255, 255);
        }
    }
}

// Button i of the grid; true when it was clicked, which selects and activates it.
bool drawPageButton(App& app, std::size_t i, const ContentArea& area, const ButtonGrid& grid) {
    const gallery_page::Button& button = app.galleryPage.page.buttons[i];
    const int index = static_cast<int>(i);
    const int x = area.x + (index % grid.columns) * area.step;
    const int y = area.top + (index / grid.columns) * grid.rowHeight;
    const int k = grid.height;
    const int width = grid.width;
    const bool selected = i == app.galleryPage.selection;
    const bool hovered = app.input.pointerX >= x && app.input.pointerX <= x + width && app.input.pointerY >= y &&
                         app.input.pointerY <= y + k;
    const int faceY = hovered && app.input.held ? y + 3 : y;
    app.rounded(x, y + 5, width, k, 12, kFrameGreen);
    app.rounded(x, faceY, width, k, 12, selected ? PALE_GREEN : hovered ? kPanel : WHITE);
    if (selected) app.roundedOutline(x, faceY, width, k, 12, 3, kTextGreen);
    else app.roundedOutline(x, faceY, width, k, 12, 1, kFrameGreen);
    const int m = faceY + k / 2;
    drawButtonIcon(app, button.target, x, m, grid);
    const std::string label = button.target == "tamberlino:link" ? app.shown("Link this PC") : button.label;
    app.text(asWritten(utf8Prefix(label, 44)), x + 87, m - grid.labelSize / 2 - 2, grid.labelSize, INK, true, width - 87 - 62);
    app.centered(">", x + width - 62, faceY, 48, k, 25, kTextGreen, true);
    if (!app.hit({x, y, width, k})) return false;
    app.input.consumed = true;
    app.galleryPage.selection = i;
    app.playCue("button_on");
    app.activateGalleryButton(i);
    return true;
}

// The page's buttons; true when one was clicked (its action may have replaced the page).
bool drawPageButtons(App& app, const ContentArea& area) {
    const std::size_t count = app.galleryPage.page.buttons.size();
    const ButtonGrid grid =
        buttonGrid(area, static_cast<int>(count), app.galleryPage.path == "/gallery/channels");
    for (std::size_t i = 0; i < count; ++i) {
        if (drawPageButton(app, i, area, grid)) return true;
    }
    return false;
}

}  // namespace

void App::renderGalleryPage() {
    background();
    const bool busy = galleryLoad.busy;
    const gallery_page::Page& page = galleryPage.page;
    const ContentArea area = galleryPage.path == "/gallery/home" ? drawHomeCard(*this) : drawPagePanel(*this);

    if (!galleryPage.loaded) {
        centered(busy ? "Opening Gallery..." : "Gallery unavailable", area.x, 237, area.w, 62, 33, INK, true);
        centered(utf8Prefix(galleryPage.error, 75), area.x, 316, area.w, 45, 20, INK, false);
    } else if (!page.buttons.empty() && drawPageButtons(*this, area)) {
        return;
    }

    if (actionPill("ui/icons/ButtonBGalleryText.png", "Back", {50, 632, 154, 50}, true, !busy, "button_on")) {
        backFromGalleryPage();
    }
    if (actionPill("ui/icons/ButtonXGalleryText.png", "Reload page", {1007, 632, 223, 50}, true, !busy, "button_on")) {
        openGalleryPage(galleryPage.path);
    }
    const bool canOpen = galleryPage.loaded && !page.buttons.empty() && !busy;
    if (actionPill("ui/icons/ButtonAGalleryText.png", "Open", {837, 632, 149, 50}, true, canOpen, "button_on")) {
        activateGalleryButton(galleryPage.selection);
    }
}
