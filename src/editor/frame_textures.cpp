// Composited frame textures of the open note, the onion skin, and the padlock badge.
#include <cmath>
#include <new>
#include <vector>

#include "app/app.h"
#include "note/display_composite.h"

// Returns a texture owned by frameCache, so callers must not destroy it. Each failure returns null
// before anything is stored, which leaves the index uncached.
SDL_Texture* App::frameTexture(std::uint64_t index) {
    if (!note.open || index >= note.document.frames.size() || renderer == nullptr) return nullptr;
    if (SDL_Texture* cached = frameCache.find(index)) return cached;
    std::vector<std::uint8_t> rgba;
    try {
        rgba.resize(dulk::kFrameRgbaBytes);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (!dulk::compositeFrameTexture(note.document.frames[index], note.document.palette, rgba.data())) {
        return nullptr;
    }
    // The surface borrows the pixels of rgba instead of copying them, so the vector must stay
    // alive and unresized until SDL_FreeSurface.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(rgba.data(), dulk::kCanvasWidth, dulk::kCanvasHeight, 32,
                                                              dulk::kCanvasWidth * 4, SDL_PIXELFORMAT_ABGR8888);
    if (surface == nullptr) return nullptr;
    SDL_Texture* texture = createTexture(renderer, surface);
    SDL_FreeSurface(surface);
    if (texture == nullptr) return nullptr;  // the next call tries again
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    frameCache.store(index, texture);
    return texture;
}

void App::invalidateFrames() { frameCache.invalidate(); }

void App::drawCurrentFrame(int x, int y, int w, int h, bool onionSkin) {
    if (w < 1 || h < 1) return;
    const SDL_Rect rect{x, y, w, h};
    // The previous frame goes underneath, tinted red and at alpha 55 of 255, about 22 percent.
    // Frame 0 has no predecessor, and the test also keeps the unsigned index from wrapping.
    if (onionSkin && preferences.onionSkin && editor.frame > 0) {
        if (SDL_Texture* previous = frameTexture(editor.frame - 1)) {
            drawList.textureColorMod(previous, 255, 96, 104);
            drawList.textureAlphaMod(previous, 55);
            drawList.copy(previous, rect);
            // The modulation belongs to the cached texture, so without this reset the frame would
            // still be red and faint when drawn as the current one.
            drawList.textureColorMod(previous, 255, 255, 255);
            drawList.textureAlphaMod(previous, 255);
        }
    }
    if (SDL_Texture* current = frameTexture(editor.frame)) drawList.copy(current, rect);
}

void App::drawLockIcon(int x, int y) {
    auto row = [this](int x0, int x1, int yy) { drawList.line(x0, yy, x1, yy); };
    drawList.setBlendMode(SDL_BLENDMODE_BLEND);

    // Fills a disc of radius 14 in mirrored row pairs: n = 0 gives e = 14 and 28 pixels, n = 13
    // gives e = 5 and 10 pixels.
    drawList.setColor(20, 22, 28, 220);
    for (int n = 0; n <= 13; ++n) {
        const int e = static_cast<int>(std::sqrt(196.0 - n * n));
        row(x + 14 - e, x + 13 + e, y + 13 - n);
        row(x + 14 - e, x + 13 + e, y + 14 + n);
    }

    drawList.setColor(255, 255, 255, 255);
    const SDL_Point shackle[] = {{x + 8, y + 13},  {x + 8, y + 10},  {x + 10, y + 7},
                                 {x + 18, y + 7}, {x + 20, y + 10}, {x + 20, y + 13}};
    drawList.lines(shackle, 6);
    // Rounds the top corners of the body: n = 2 gives g = 2, a 14 pixel row, and n = 0 gives the
    // full 16.
    for (int n = 2; n >= 0; --n) {
        const int g = static_cast<int>(std::sqrt(9.0 - n * n));
        row(x + 9 - g, x + 18 + g, y + 14 - n);
    }
    for (int yy = y + 15; yy <= y + 20; ++yy) row(x + 6, x + 21, yy);
    for (int i = 9; i <= 11; ++i) {
        const int h = static_cast<int>(std::sqrt(9.0 - (i - 9) * (i - 9)));
        row(x + 9 - h, x + 18 + h, y + 12 + i);
    }

    // The keyhole comes last because it is drawn over the white body.
    drawList.setColor(28, 30, 35, 255);
    for (int yy = y + 16; yy <= y + 20; ++yy) row(x + 13, x + 14, yy);
}
