// Loading a title logo or busy-indicator frame from a file, with the size limits.
#include <SDL_image.h>

#include <fstream>
#include <new>
#include <vector>

#include "app/app.h"
#include "app/image_header.h"

namespace {

constexpr int kMaxLogoSide = 8192;

}  // namespace

SDL_Texture* App::loadBrandingLogo(const std::string& path) {
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) return nullptr;
    const std::streamoff size = file.tellg();
    if (size < 8 || size > 8388608) return nullptr;
    std::vector<char> bytes;
    try {
        bytes.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    file.seekg(0);
    if (!file.read(bytes.data(), size)) return nullptr;
    SDL_RWops* stream = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (stream == nullptr) return nullptr;
    // A small file can declare a huge picture: refuse it by its header before the decoder allocates.
    std::int64_t declaredWidth = 0;
    std::int64_t declaredHeight = 0;
    const bool declared = imageDeclaredSize(stream, declaredWidth, declaredHeight);
    if (declared && (declaredWidth > kMaxLogoSide || declaredHeight > kMaxLogoSide)) {
        SDL_RWclose(stream);
        return nullptr;
    }
    // A declared size holds only for the decoder of that format.
    SDL_Surface* surface = declared ? loadDeclaredImage(stream) : IMG_Load_RW(stream, 1);
    if (surface == nullptr) return nullptr;
    if (surface->w < 1 || surface->w > kMaxLogoSide || surface->h < 1 || surface->h > kMaxLogoSide) {
        SDL_FreeSurface(surface);
        return nullptr;
    }
    SDL_Texture* texture = createTexture(renderer, surface);
    SDL_FreeSurface(surface);
    if (texture == nullptr) return nullptr;
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    return texture;
}
