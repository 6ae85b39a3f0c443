/*
 * Turns picture bytes from gallery replies into SDL surfaces, and listing previews into cached
 * textures. Bytes pass three gates before any decoding: a size that fits an int, a PNG or JPEG
 * signature, and declared sides within kMaxSide. decode runs these checks itself, so callers need
 * not call acceptable first. galleryPreviewTexture keeps its result in App's imageCache, failures
 * included, and the cache owns those textures.
 */
#include "gallery/gallery_image.h"

#include <SDL.h>
#include <SDL_image.h>

#include <climits>
#include <cstring>

#include "app/app.h"
#include "app/image_header.h"

namespace gallery_image {

namespace {

bool pngOrJpeg(const std::vector<std::uint8_t>& bytes) {
    static constexpr std::uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), kPng, 8) == 0) return true;
    return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

}  // namespace

bool acceptable(const std::vector<std::uint8_t>& bytes) {
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX) || !pngOrJpeg(bytes)) return false;
    // The stream reads the vector's own memory without copying it, so bytes must stay unchanged
    // until the stream is closed.
    SDL_RWops* stream = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (stream == nullptr) return false;
    std::int64_t w = 0;
    std::int64_t h = 0;
    const bool known = imageDeclaredSize(stream, w, h);
    SDL_RWclose(stream);
    return known && w >= 1 && h >= 1 && w <= kMaxSide && h <= kMaxSide;
}

SDL_Surface* decode(const std::vector<std::uint8_t>& bytes, std::string& error) {
    if (!acceptable(bytes)) {
        error = "not a PNG or JPEG of at most 4096 x 4096 pixels";
        return nullptr;
    }
    // A fresh stream starts at the first byte; the one acceptable used for the header is already
    // closed.
    SDL_RWops* stream = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    SDL_Surface* surface = loadDeclaredImage(stream);
    if (surface == nullptr) error = SDL_GetError();
    return surface;
}

}  // namespace gallery_image

SDL_Texture* App::galleryPreviewTexture(const Item& item) {
    if (item.preview.empty() || item.preview.size() > static_cast<std::size_t>(INT_MAX)) return nullptr;
    // The prefix must stay equal to kPreviewKeyPrefix in gallery_load.cpp, by which
    // dropPreviewTextures finds and destroys these entries.
    const std::string key = "gallery-preview:" + item.galleryId;
    if (const auto found = imageCache.find(key); found != imageCache.end()) return found->second;
    std::string error;
    SDL_Texture* texture = nullptr;
    if (SDL_Surface* surface = gallery_image::decode(item.preview, error); surface != nullptr) {
        texture = createTexture(renderer, surface);
        SDL_FreeSurface(surface);
        if (texture == nullptr) error = SDL_GetError();
        else SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    }
    if (texture == nullptr) logStartup("gallery preview decode failed: " + error);
    // A null is stored too, so a broken preview is decoded and logged once and not at every call,
    // until the next listing reply drops the entry.
    imageCache[key] = texture;
    return texture;
}
