// Interface images, white icon silhouettes and the screen background, each loaded once.
#include <SDL_image.h>

#include <cstdio>

#include "app/app.h"
#include "app/colors.h"
#include "app/util.h"
#include "base/paths.h"

namespace {

// SVG files go straight to the SVG decoder, everything else through SDL_image's own detection.
// IMG_LoadSVG_RW does not close its stream, so that happens here. The caller frees the surface.
SDL_Surface* loadSurface(const std::string& full) {
    if (!endsWith(full, ".svg")) return IMG_Load(full.c_str());
    SDL_RWops* stream = SDL_RWFromFile(full.c_str(), "rb");
    if (stream == nullptr) return nullptr;
    SDL_Surface* surface = IMG_LoadSVG_RW(stream);
    SDL_RWclose(stream);
    return surface;
}

}  // namespace

// Results are cached under the relative path, failures included: a null entry keeps a missing file
// from being loaded and logged again on every call. The cache keeps the returned texture for later
// callers, so a caller must not destroy it.
SDL_Texture* App::image(const std::string& path) {
    const auto found = imageCache.find(path);
    if (found != imageCache.end()) return found->second;
    const std::string full = base::join(assetDir, path);
    SDL_Texture* texture = nullptr;
    if (endsWith(path, ".svg")) {
        if (SDL_Surface* surface = loadSurface(full)) {
            texture = createTexture(renderer, surface);
            SDL_FreeSurface(surface);
        }
    } else {
        texture = IMG_LoadTexture(renderer, full.c_str());
    }
    if (texture == nullptr) {
        logStartup("asset load failed: " + full + " :: " + SDL_GetError());
    } else if (path.rfind("art/", 0) == 0) {
        // Paths that begin with "art/" are scaled without smoothing; others, such as
        // "ui/GridBackground.png", keep the default mode.
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
    }
    imageCache[path] = texture;
    return texture;
}

void App::drawImage(const std::string& path, int x, int y, int w, int h) {
    SDL_Texture* texture = image(path);
    if (texture == nullptr || w <= 0 || h <= 0) return;
    drawTexture(texture, x, y, w, h);
}

// Keeps its own cache because the same path may also be held in its real colours by image().
SDL_Texture* App::whiteImage(const std::string& path) {
    const auto found = whiteImageCache.find(path);
    if (found != whiteImageCache.end()) return found->second;
    const std::string full = base::join(assetDir, path);
    SDL_Surface* loaded = loadSurface(full);
    if (loaded == nullptr) {
        logStartup("white icon load failed: " + full + " :: " + SDL_GetError());
        whiteImageCache[path] = nullptr;
        return nullptr;
    }
    // A fixed 32-bit format lets the loop below treat each pixel as one Uint32 and guarantees an
    // alpha channel. A source without alpha becomes opaque, so it ends up as a solid white
    // rectangle.
    SDL_Surface* surface = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(loaded);
    if (surface == nullptr) {
        whiteImageCache[path] = nullptr;
        return nullptr;
    }
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    for (int row = 0; row < surface->h; ++row) {
        // Rows are stepped by pitch, in bytes, because a row may be padded beyond its pixels.
        auto* pixel = reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) + row * surface->pitch);
        for (int column = 0; column < surface->w; ++column) {
            Uint8 r, g, b, a;
            SDL_GetRGBA(pixel[column], surface->format, &r, &g, &b, &a);
            // Keeping alpha preserves soft edges: (10, 20, 30, 128) becomes (255, 255, 255, 128).
            pixel[column] = SDL_MapRGBA(surface->format, 255, 255, 255, a);
        }
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    SDL_Texture* texture = createTexture(renderer, surface);
    SDL_FreeSurface(surface);
    if (texture != nullptr) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    whiteImageCache[path] = texture;
    return texture;
}

void App::background() {
    if (screen.current == Screen::Canvas) {
        fill(0, 0, kWindowWidth, kWindowHeight, WHITE);
        return;
    }
    drawImage("ui/GridBackground.png", 0, 0, kWindowWidth, kWindowHeight);
}
