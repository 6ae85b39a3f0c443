// Loading a title logo or busy-indicator frame from a file, with the size limits.
#include <SDL_image.h>

#include <fstream>
#include <new>
#include <vector>

#include "app/app.h"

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
    SDL_Surface* surface = IMG_Load_RW(stream, 1);
    if (surface == nullptr) return nullptr;
    if (surface->w < 1 || surface->w > 8192 || surface->h < 1 || surface->h > 8192) {
        SDL_FreeSurface(surface);
        return nullptr;
    }
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, surface);
    SDL_FreeSurface(surface);
    if (texture == nullptr) return nullptr;
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    return texture;
}
