// The cache of composited frame textures: one texture per frame index, built for one cache
// generation, at most 64 kept (least recently used dropped first) so a long note played through
// holds a bounded amount of texture memory.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <unordered_map>

struct SDL_Texture;

namespace editor {

struct FrameTexture {
    SDL_Texture* texture = nullptr;
    std::uint64_t generation = 0;
};

inline constexpr std::size_t kFrameCacheLimit = 64;

// destroyTexture, the cache's default way to let a texture go.
void destroySdlTexture(SDL_Texture* texture);

class FrameTextureCache {
public:
    using Destroy = std::function<void(SDL_Texture*)>;

    // Tests hand in their own; the program keeps the default.
    void setDestroy(Destroy destroy) { destroy_ = std::move(destroy); }

    // The texture of a frame built for the current generation, or null; a texture of another
    // generation is destroyed. A texture stays valid until 64 other frames have been stored.
    SDL_Texture* find(std::uint64_t index);

    // Keeps a texture for the current generation, dropping the least recently used beyond the limit.
    void store(std::uint64_t index, SDL_Texture* texture);

    // Drops every texture and starts a new generation.
    void invalidate();

    // Drops every texture (shutdown); the generation stays.
    void release();

    std::uint64_t generation() const { return generation_; }
    void bumpGeneration() { ++generation_; }
    std::size_t size() const { return entries_.size(); }

private:
    struct Entry {
        FrameTexture texture;
        std::list<std::uint64_t>::iterator recent;
    };

    void destroy(SDL_Texture* texture) {
        if (texture != nullptr && destroy_) destroy_(texture);
    }
    void erase(std::unordered_map<std::uint64_t, Entry>::iterator it);

    Destroy destroy_ = destroySdlTexture;
    std::uint64_t generation_ = 1;
    std::list<std::uint64_t> recent_;  // most recent first
    std::unordered_map<std::uint64_t, Entry> entries_;
};

}  // namespace editor
