// Thumbnails of library entries, built once per path and kept in the library's bounded thumbnail cache.
#include "library/thumbnail.h"

#include <algorithm>
#include <vector>

#include "app/app.h"
#include "note/display_composite.h"
#include "note/signed_file.h"

namespace library {

std::size_t thumbnailFrame(const dulk::Document& note) {
    return std::min<std::size_t>(note.metadata.coverFrame, note.frames.size() - 1);
}

bool thumbnailPixels(const dulk::Document& note, std::uint8_t* rgba) {
    if (note.frames.empty()) return false;
    return dulk::compositeThumbnail(note.frames[thumbnailFrame(note)], note.palette, rgba);
}

}  // namespace library

SDL_Texture* App::thumbTexture(const Item& item) {
    if (SDL_Texture** cached = library.thumbs.find(item.path)) return *cached;

    // A note that cannot be read now is tried again on the next draw; nothing is cached for it.
    dulk::Document cover;
    std::string error;
    if (!dulk::loadSignedFile(item.path, cover, user.identity.fileKey, error, dulk::Frames::Cover) ||
        cover.frames.empty())
        return nullptr;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, dulk::kCanvasWidth, dulk::kCanvasHeight, 32,
                                                          SDL_PIXELFORMAT_ABGR8888);
    if (surface == nullptr) return nullptr;
    std::vector<std::uint8_t> rgba(dulk::kFrameRgbaBytes);
    if (!library::thumbnailPixels(cover, rgba.data())) {
        SDL_FreeSurface(surface);
        return nullptr;
    }
    const std::size_t row = static_cast<std::size_t>(dulk::kCanvasWidth) * 4;
    for (int y = 0; y < dulk::kCanvasHeight; ++y) {
        std::copy_n(rgba.data() + static_cast<std::size_t>(y) * row, row,
                    static_cast<std::uint8_t*>(surface->pixels) + static_cast<std::size_t>(y) * surface->pitch);
    }
    SDL_Texture* texture = createTexture(renderer, surface);
    SDL_FreeSurface(surface);
    if (texture != nullptr) {
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    }
    return library.thumbs.put(item.path, texture);
}
