// The comments of the selected gallery note as a scrolling column of cards: initial, author and
// date, the text wrapped to the card, and a drawn comment's picture.
#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "app/app.h"
#include "app/colors.h"
#include "app/util.h"
#include "gallery/grid.h"
#include "gallery/replies.h"

namespace {

// Each frame the whole comment list is laid out, then the cards that cross the clip are drawn.
// Heights come first because the scroll limit and the scrollbar need their total. Wrapped lines,
// drawing textures and the scroll offset live in the shared comments state and outlast the frame:
// lines are rebuilt when linesReady is unset or the count differs, and a texture is made when its
// card first comes into view. With an empty list a message is shown instead, and the layout and
// card loops have nothing to do.
constexpr int kViewport = 490;
// A card's text column: the author, the lines and the date all stay inside the card.
constexpr int kCardX = 318;
constexpr int kCardWidth = 652;
constexpr int kCardPadding = 16;
constexpr int kTextX = kCardX + kCardPadding;
constexpr int kWrapWidth = kCardWidth - 2 * kCardPadding;
constexpr int kDateSize = 17;

// makeDrawingTexture indexes the bytes with no size check of its own, so it relies on this exact
// size test. A drawing of only zero bytes counts as none, and its card gets no picture area.
bool hasInk(const GalleryComment& comment) {
    return comment.drawing.size() == gallery_reply::kDrawingBytes &&
           std::find_if(comment.drawing.begin(), comment.drawing.end(), [](std::uint8_t b) { return b != 0; }) !=
               comment.drawing.end();
}

// Both failures return null, and surfaceMade tells them apart: the caller remembers a failed
// texture but not a failed surface. A drawing byte other than 0 becomes a dark opaque pixel, 0 a
// transparent one.
SDL_Texture* makeDrawingTexture(SDL_Renderer* renderer, const std::vector<std::uint8_t>& drawing, bool& surfaceMade) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 640, 360, 32, SDL_PIXELFORMAT_ABGR8888);
    surfaceMade = surface != nullptr;
    if (surface == nullptr) return nullptr;
    SDL_LockSurface(surface);
    for (int y = 0; y < 360; ++y) {
        // Rows are found by pitch, since SDL may pad a row beyond its 640 * 4 = 2560 bytes.
        auto* row = reinterpret_cast<std::uint8_t*>(surface->pixels) + static_cast<std::ptrdiff_t>(y) * surface->pitch;
        for (int x = 0; x < 640; ++x) {
            const bool ink = drawing[static_cast<std::size_t>(y) * 640 + static_cast<std::size_t>(x)] != 0;
            const std::uint8_t rgba[4] = {static_cast<std::uint8_t>(ink ? 20 : 0), static_cast<std::uint8_t>(ink ? 22 : 0),
                                          static_cast<std::uint8_t>(ink ? 28 : 0), static_cast<std::uint8_t>(ink ? 255 : 0)};
            std::memcpy(row + 4 * x, rgba, 4);
        }
    }
    SDL_UnlockSurface(surface);
    SDL_Texture* texture = createTexture(renderer, surface);
    SDL_FreeSurface(surface);
    if (texture != nullptr) {
        // Nearest keeps the strokes hard-edged when 640 x 360 is drawn at 590 x 332. Blending lets
        // the white card show through the transparent pixels.
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    }
    return texture;
}

}  // namespace

void App::renderComments() {
    background();
    if (gallery.items.empty()) {
        if (imageButton("ui/BackButton_Gallery.png", {39, 620, 65, 65}, "button_on")) screen = Screen::Gallery;
        return;
    }
    // The remainder keeps a selection past the end inside the list. It needs the empty check
    // above, or it would divide by zero.
    const Item& entry = gallery.items[gallery.selection % gallery.items.size()];
    if (imageButton("ui/BackButton_Gallery.png", {39, 35, 65, 65}, "button_on")) screen = Screen::GalleryDetails;
    text("Comments", 126, 39, 32, INK, true);
    text(asWritten(utf8Prefix(entry.title, 44)), 126, 79, 19, GRAY, false);

    const auto& list = comments.list;
    if (list.empty()) {
        if (comments.loaded) {
            centered("No comments yet.", 350, 245, 580, 45, 24, INK, false);
        } else if (!comments.error.empty()) {
            centered("Comments could not be loaded.", 350, 245, 580, 45, 24, INK, false);
            centered(comments.error, 350, 292, 580, 36, 18, GRAY, false);
            if (pill("Retry", {520, 345, 240, 48}, true, 18, "button_on")) refreshGalleryComments();
        } else {
            centered("Connecting to Gallery\xE2\x80\xA6", 350, 245, 580, 45, 20, GRAY, false);
        }
    }

    // Wrapping a long list is costly: the lines are made once per fetch.
    if (!comments.linesReady || comments.lines.size() != list.size()) {
        // Each comment gets an empty set of lines first, so the indexes match the list even where
        // the text is empty or the font is missing.
        comments.lines.assign(list.size(), {});
        if (TTF_Font* f = font(19)) {
            const auto width = [f](const std::string& line) {
                int w = 0;
                int h = 0;
                return TTF_SizeUTF8(f, line.c_str(), &w, &h) == 0 ? w : 0;
            };
            for (std::size_t i = 0; i < list.size(); ++i) {
                if (!list[i].text.empty()) comments.lines[i] = gallery_grid::wrapText(list[i].text, kWrapWidth, width);
            }
        }
        comments.linesReady = true;
    }

    struct Card {
        // Distance from the card's top to its picture, just below the text; used only when ink is
        // set.
        int textTop;
        int height;
        bool ink;
    };
    std::vector<Card> layout(list.size());
    std::int64_t total = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const int n = static_cast<int>(comments.lines[i].size());
        const bool ink = hasInk(list[i]);
        // Three lines give 23 * 3 + 49 = 118 as the picture's offset and 118 + 342 = 460 as the
        // height, which is the 332 px picture and 10 px below it. Without ink the height is 23 * 3
        // + 55 = 124. One line stays at the minimum of 88.
        const int b = n == 0 ? 88 : std::max(88, 23 * n + 49);
        const int h = ink ? b + 342 : (n == 0 ? 88 : std::max(88, 23 * n + 55));
        layout[i] = {b, h, ink};
        total += h + 12;
    }
    const std::int64_t maxScroll = std::max<std::int64_t>(0, total - kViewport);
    // Clamping on each frame also brings the offset back when the list has become shorter.
    comments.scroll = static_cast<std::int32_t>(std::clamp<std::int64_t>(comments.scroll, 0, maxScroll));

    const SDL_Rect clip{197, 130, 862, 490};
    drawList.setClip(&clip);
    std::int64_t y = 137 - comments.scroll;
    for (std::size_t i = 0; i < list.size() && y <= 620; ++i) {
        const Card& card = layout[i];
        const GalleryComment& comment = list[i];
        const int top = static_cast<int>(y);
        // Advanced before the skip below, so cards above the clip still push the later ones down.
        y += card.height + 12;
        if (top + card.height <= 129) continue;
        rounded(kCardX, top + 5, kCardWidth, card.height, 13, {0, 0, 0, 35});
        rounded(kCardX, top, kCardWidth, card.height, 13, WHITE);
        const int bubble = card.ink ? 60 : 52;
        rounded(208, top + 8, bubble, bubble, 10, LIGHT);
        centered(asWritten(comment.author.empty() ? "?" : utf8Prefix(comment.author, 1)), 208, top + 8, bubble, bubble,
                 card.ink ? 27 : 23, INK, true);
        // The date keeps to the card's right edge and the author takes the room left of it.
        const int dateX = kCardX + kCardWidth - kCardPadding - textSize(comment.date, kDateSize).x;
        text(comment.date, dateX, top + 13, kDateSize, GRAY, false);
        text(asWritten(utf8Prefix(comment.author, 25)), kTextX, top + 11, 21, INK, true, dateX - 16 - kTextX);
        const auto& lines = comments.lines[i];
        for (std::size_t j = 0; j < lines.size(); ++j) {
            text(asWritten(lines[j]), kTextX, top + 43 + 23 * static_cast<int>(j), 19, INK, false);
        }
        if (!card.ink) continue;
        // The key holds the comment's position, not its content, so these textures must be cleared
        // when the list is replaced.
        const std::string key = "gallery-comment:" + entry.galleryId + ":" + std::to_string(i);
        auto found = comments.textures.find(key);
        if (found == comments.textures.end()) {
            bool surfaceMade = false;
            SDL_Texture* texture = makeDrawingTexture(renderer, comment.drawing, surfaceMade);
            // Without a surface nothing is remembered, so the next frame tries again.
            if (surfaceMade) found = comments.textures.emplace(key, texture).first;
        }
        if (found != comments.textures.end() && found->second != nullptr) {
            drawTexture(found->second, 340, top + card.textTop, 590, 332);
        }
    }
    drawList.setClip(nullptr);

    if (total > kViewport) {
        fill(1205, 146, 6, 450, {255, 190, 218, 255});
        // The thumb maps onto the 450 px track that is drawn.
        const std::int64_t thumb = std::max<std::int64_t>(54, 450LL * kViewport / total);
        // With a total of 980 the thumb is 450 * 490 / 980 = 225 and the travel 225. A scroll of
        // 245 out of 490 then moves it 112 px.
        const std::int64_t travel = 450 - thumb;
        const std::int64_t offset = maxScroll > 0 ? travel * comments.scroll / maxScroll : 0;
        fill(1205, 146 + static_cast<int>(offset), 6, static_cast<int>(thumb), GREEN);
    }

    if (imageButton("ui/BackButton_Gallery.png", {39, 620, 65, 65}, "button_on")) screen = Screen::GalleryDetails;
    if (pill("Post Comment   Y", {1022, 633, 218, 47}, true, 20, "button_on")) screen = Screen::PostComment;
}
