/*
 * Pairs a map from frame index to texture with a recency list, each entry holding its own list
 * position so that lookup, promotion and eviction need no search through the list.
 */
#include "editor/frame_cache.h"

#include <SDL.h>

#include "app/draw_list.h"

namespace editor {

void destroySdlTexture(SDL_Texture* texture) { destroyTexture(texture); }

void FrameTextureCache::erase(std::unordered_map<std::uint64_t, Entry>::iterator it) {
    destroy(it->second.texture.texture);
    // The list node goes before the map entry, which holds the iterator to it.
    recent_.erase(it->second.recent);
    entries_.erase(it);
}

SDL_Texture* FrameTextureCache::find(std::uint64_t index) {
    auto it = entries_.find(index);
    if (it == entries_.end()) return nullptr;
    // bumpGeneration leaves older textures stored; they are destroyed here when next asked for.
    if (it->second.texture.generation != generation_) {
        erase(it);
        return nullptr;
    }
    // Splicing moves the node itself, so the stored iterator stays valid.
    recent_.splice(recent_.begin(), recent_, it->second.recent);
    return it->second.texture.texture;
}

void FrameTextureCache::store(std::uint64_t index, SDL_Texture* texture) {
    if (texture == nullptr) return;
    auto it = entries_.find(index);
    if (it != entries_.end()) erase(it);
    recent_.push_front(index);
    entries_.emplace(index, Entry{FrameTexture{texture, generation_}, recent_.begin()});
    while (entries_.size() > kFrameCacheLimit) erase(entries_.find(recent_.back()));
}

void FrameTextureCache::invalidate() {
    release();
    ++generation_;
}

void FrameTextureCache::release() {
    for (auto& [index, entry] : entries_) destroy(entry.texture.texture);
    entries_.clear();
    recent_.clear();
}

}  // namespace editor
