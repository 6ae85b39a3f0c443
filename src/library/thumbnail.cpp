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

namespace {

// A thumbnail texture of 640 x 360 RGBA pixels, null when the renderer cannot make it; false when
// not even the surface could be made (worth trying again on the next draw).
bool thumbnailTexture(SDL_Renderer* renderer, const std::uint8_t* rgba, SDL_Texture*& texture) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, dulk::kCanvasWidth, dulk::kCanvasHeight, 32,
                                                          SDL_PIXELFORMAT_ABGR8888);
    if (surface == nullptr) return false;
    const std::size_t row = static_cast<std::size_t>(dulk::kCanvasWidth) * 4;
    for (int y = 0; y < dulk::kCanvasHeight; ++y) {
        std::copy_n(rgba + static_cast<std::size_t>(y) * row, row,
                    static_cast<std::uint8_t*>(surface->pixels) + static_cast<std::size_t>(y) * surface->pitch);
    }
    texture = createTexture(renderer, surface);
    SDL_FreeSurface(surface);
    if (texture != nullptr) {
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    }
    return true;
}

}  // namespace

SDL_Texture* App::thumbTexture(const Item& item) {
    if (SDL_Texture** cached = library.thumbs.find(item.path)) return *cached;

    // The note saved last brought its thumbnail along: no need to read and check its file again.
    if (item.path == library.savedCoverPath && !library.savedCover.empty()) {
        SDL_Texture* texture = nullptr;
        if (!thumbnailTexture(renderer, library.savedCover.data(), texture)) return nullptr;
        library.savedCoverPath.clear();
        library.savedCover = {};
        return library.thumbs.put(item.path, texture);
    }

    // A note that cannot be read now is tried again on the next draw; nothing is cached for it.
    dulk::Document cover;
    std::string error;
    if (!dulk::loadSignedFile(item.path, cover, user.identity.fileKey, error, dulk::Frames::Cover) ||
        cover.frames.empty())
        return nullptr;
    std::vector<std::uint8_t> rgba(dulk::kFrameRgbaBytes);
    SDL_Texture* texture = nullptr;
    if (!library::thumbnailPixels(cover, rgba.data()) || !thumbnailTexture(renderer, rgba.data(), texture))
        return nullptr;
    return library.thumbs.put(item.path, texture);
}
