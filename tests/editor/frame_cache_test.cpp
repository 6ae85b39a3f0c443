/*
 * Checks which textures the cache keeps and which it gives up, using invented handles so that no
 * renderer is needed. The fixture installs a destroy callback that appends to a vector. The tests
 * store and look up frames, then compare that vector with the handles that should be gone, in
 * order.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "editor/frame_cache.h"

namespace {

// Fake texture handles: the cache only stores and destroys them.
SDL_Texture* handle(std::uintptr_t n) { return reinterpret_cast<SDL_Texture*>(n * 16); }

class FrameCache : public testing::Test {
protected:
    FrameCache() {
        cache.setDestroy([this](SDL_Texture* t) { destroyed.push_back(t); });
    }
    editor::FrameTextureCache cache;
    std::vector<SDL_Texture*> destroyed;
};

TEST_F(FrameCache, ReusedUntilInvalidated) {
    EXPECT_EQ(cache.generation(), 1u);
    EXPECT_EQ(cache.find(3), nullptr);
    cache.store(3, handle(1));
    EXPECT_EQ(cache.find(3), handle(1));
    EXPECT_EQ(cache.find(3), handle(1));
    EXPECT_TRUE(destroyed.empty());
    // Unlike bumpGeneration() followed by a lookup, this destroys the held texture at once and
    // also moves the generation from 1 to 2.
    cache.invalidate();
    EXPECT_EQ(cache.generation(), 2u);
    EXPECT_EQ(destroyed, (std::vector<SDL_Texture*>{handle(1)}));
    EXPECT_EQ(cache.find(3), nullptr);
    EXPECT_EQ(cache.size(), 0u);
}

TEST_F(FrameCache, ATextureOfAnotherGenerationIsDestroyedOnLookup) {
    cache.store(0, handle(1));
    cache.bumpGeneration();
    EXPECT_EQ(cache.find(0), nullptr);
    EXPECT_EQ(destroyed, (std::vector<SDL_Texture*>{handle(1)}));
    EXPECT_EQ(cache.size(), 0u);
}

TEST_F(FrameCache, HoldsAtMost64DroppingTheLeastRecentlyUsed) {
    // Frame i holds handle(i + 1), because handle(0) would be a null pointer and count as a failed
    // texture.
    for (std::uintptr_t i = 0; i < 64; ++i) cache.store(i, handle(i + 1));
    EXPECT_TRUE(destroyed.empty());
    EXPECT_EQ(cache.find(0), handle(1));  // frame 0 becomes the most recent
    cache.store(64, handle(65));
    EXPECT_EQ(destroyed, (std::vector<SDL_Texture*>{handle(2)}));  // frame 1 was the oldest
    EXPECT_EQ(cache.size(), 64u);
    EXPECT_EQ(cache.find(1), nullptr);
    EXPECT_EQ(cache.find(0), handle(1));

    // A long note played through keeps the bound.
    for (std::uintptr_t i = 100; i < 1100; ++i) cache.store(i, handle(i + 1));
    EXPECT_EQ(cache.size(), 64u);
    // The 1000 new frames each push one texture out of a full cache; the extra 1 is handle(2) from
    // above.
    EXPECT_EQ(destroyed.size(), 1u + 1000u);
}

TEST_F(FrameCache, StoringAgainReplacesAndReleaseEmptiesWithoutANewGeneration) {
    cache.store(2, handle(1));
    cache.store(2, handle(2));
    EXPECT_EQ(destroyed, (std::vector<SDL_Texture*>{handle(1)}));
    cache.store(5, nullptr);  // a failed texture is not kept: the next draw tries again
    EXPECT_EQ(cache.size(), 1u);
    cache.release();
    EXPECT_EQ(cache.size(), 0u);
    EXPECT_EQ(cache.generation(), 1u);
    // handle(1) went when it was replaced and handle(2) at the release.
    EXPECT_EQ(destroyed.size(), 2u);
}

}  // namespace
