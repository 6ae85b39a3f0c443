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

}  // namespace

void App::renderGalleryPage() {
    background();
    const bool busy = galleryLoad.busy;
    const bool home = galleryPage.path == "/gallery/home";
    const gallery_page::Page& page = galleryPage.page;
    ContentArea area{};

    if (home) {
        const SDL_Color theme = themeColor(*this);
        rounded(48, 54, 427, 544, 24, {29, 53, 25, 45});
        rounded(48, 48, 427, 544, 24, kPanel);
        rounded(48, 48, 427, 258, 24, theme);
        fill(48, 274, 427, 32, theme);
        fill(48, 300, 427, 6, kTextGreen);
        drawImage("art/tamberlino-gallery.png", 86, 108, 351, 137);
        rounded(207, 335, 109, 109, 15, kFrameGreen);
        rounded(211, 339, 101, 101, 12, WHITE);
        rounded(215, 343, 93, 93, 10, {231, 233, 235, 255});
        rounded(249, 362, 25, 25, 12, GRAY);
        rounded(235, 394, 53, 24, 12, GRAY);
        const std::string name =
            utf8Prefix(galleryPage.loaded && !page.creatorName.empty() ? page.creatorName : user.nickname, 30);
        int size = 29;
        while (size > 17 && textWidth(font(size, true), name) > 365) --size;
        if (textWidth(font(size, true), name) > 365) size = 16;
        rawText(name, 51 + (427 - textWidth(font(size, true), name)) / 2, 460, size, INK, true);
        if (!user.wkid.empty()) centered("WKID  " + user.wkid, 72, 506, 379, 32, 20, kTextGreen, false);
        roundedOutline(48, 48, 427, 544, 24, 2, kFrameGreen);
        area = {503, 48, 729, 544, 373, 355};
    } else {
        rounded(48, 54, 1184, 544, 24, {29, 53, 25, 40});
        rounded(48, 48, 1184, 544, 24, kPanel);
        roundedOutline(48, 48, 1184, 544, 24, 2, kFrameGreen);
        text(galleryPage.loaded ? page.heading : "Tamberlino Gallery", 86, 73, 34, kTextGreen, true);
        fill(84, 124, 1112, 2, kFrameGreen);
        const int paragraphs = galleryPage.loaded ? static_cast<int>(page.paragraphs.size()) : 0;
        for (int i = 0; i < paragraphs; ++i) {
            text(utf8Prefix(page.paragraphs[static_cast<std::size_t>(i)], 112), 88, 151 + 39 * i, 24, INK, false);
        }
        const int top = paragraphs == 0 ? 147 : 147 + 39 * (paragraphs - 1) + 51;
        area = {84, top, 1112, 592 - top, 565, 547};
    }

    if (!galleryPage.loaded) {
        centered(busy ? "Opening Gallery..." : "Gallery unavailable", area.x, 237, area.w, 62, 33, INK, true);
        centered(utf8Prefix(galleryPage.error, 75), area.x, 316, area.w, 45, 20, INK, false);
    } else if (!page.buttons.empty()) {
        const int count = static_cast<int>(page.buttons.size());
        const int columns = galleryPage.path == "/gallery/channels" ? 2 : 1;
        const int rows = std::max(1, (count + columns - 1) / columns);
        const int rowHeight = std::min(area.h / rows, columns == 2 ? 109 : 92);
        const int k = rowHeight - 10;
        const int width = columns == 2 ? area.halfWidth : area.w;
        const int s = std::min(rowHeight - 22, 41);
        const int labelSize = k > 63 ? 27 : 23;
        for (int i = 0; i < count; ++i) {
            const gallery_page::Button& button = page.buttons[static_cast<std::size_t>(i)];
            const int x = area.x + (i % columns) * area.step;
            const int y = area.top + (i / columns) * rowHeight;
            const bool selected = static_cast<std::uint64_t>(i) == galleryPage.selection;
            const bool hovered = input.pointerX >= x && input.pointerX <= x + width && input.pointerY >= y &&
                                 input.pointerY <= y + k;
            const int faceY = hovered && input.held ? y + 3 : y;
            rounded(x, y + 5, width, k, 12, kFrameGreen);
            rounded(x, faceY, width, k, 12, selected ? PALE_GREEN : hovered ? kPanel : WHITE);
            if (selected) roundedOutline(x, faceY, width, k, 12, 3, kTextGreen);
            else roundedOutline(x, faceY, width, k, 12, 1, kFrameGreen);
            const int m = faceY + k / 2;
            const std::string& target = button.target;
            if (target == "tamberlino:profile") {
                rounded(x + 24 + s / 2 - 7, m - 14, 14, 14, 7, kTextGreen);
                rounded(x + 30, m + 3, s - 12, 13, 6, kTextGreen);
            } else if (target == "/gallery/channels" || target.rfind("tamberlino:channel/", 0) == 0) {
                rounded(x + 26, m - 13, s / 2, 13, 4, kTextGreen);
                rounded(x + 26, m - 7, s - 4, 23, 5, kTextGreen);
                rounded(x + 30, m - 3, s - 12, 15, 3, kPanel);
            } else if (target == "tamberlino:link" || target == "/gallery/about") {
                const bool link = target == "tamberlino:link";
                rounded(x + 26, m - s / 2 + 2, s - 4, s - 4, 8, kTextGreen);
                centered(link ? "+" : "?", x + 28, m - s / 2 - (link ? 2 : 0), s, s, 24, WHITE, true);
            } else if (rowHeight > 22) {
                SDL_Texture* icon = whiteImage(target == "tamberlino:popular" ? "ui/icons/Coin.png"
                                                                              : "ui/icons/CanvasMenu_FrameToggle.png");
                if (icon != nullptr) {
                    SDL_SetTextureColorMod(icon, kTextGreen.r, kTextGreen.g, kTextGreen.b);
                    drawTexture(icon, x + 24, m - s / 2, s, s);
                    SDL_SetTextureColorMod(icon, 255, 255, 255);
                }
            }
            const std::string label = target == "tamberlino:link" ? "Link this PC" : button.label;
            text(utf8Prefix(label, 44), x + 87, m - labelSize / 2 - 2, labelSize, INK, true);
            centered(">", x + width - 62, faceY, 48, k, 25, kTextGreen, true);
            if (hit(x, y, width, k)) {
                input.consumed = true;
                galleryPage.selection = static_cast<std::uint64_t>(i);
                playCue("button_on");
                activateGalleryButton(static_cast<std::uint64_t>(i));
                return;
            }
        }
    }

    if (actionPill("ui/icons/ButtonBGalleryText.png", "Back", 50, 632, 154, 50, true, !busy, "button_on")) {
        backFromGalleryPage();
    }
    if (actionPill("ui/icons/ButtonXGalleryText.png", "Reload page", 1007, 632, 223, 50, true, !busy, "button_on")) {
        openGalleryPage(galleryPage.path);
    }
    const bool canOpen = galleryPage.loaded && !page.buttons.empty() && !busy;
    if (actionPill("ui/icons/ButtonAGalleryText.png", "Open", 837, 632, 149, 50, true, canOpen, "button_on")) {
        activateGalleryButton(galleryPage.selection);
    }
}
