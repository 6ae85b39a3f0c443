#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/draw_list.h"
#include "support/app_harness.h"

namespace {

// A software renderer on a small surface, with one 2 x 2 texture to copy.
class DrawListTest : public testing::Test {
protected:
    void SetUp() override {
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_ABGR8888);
        ASSERT_NE(surface_, nullptr);
        renderer_ = SDL_CreateSoftwareRenderer(surface_);
        ASSERT_NE(renderer_, nullptr);
        list_.setRenderer(renderer_);
        texture_ = makeTexture(0, 0, 255);
        ASSERT_NE(texture_, nullptr);
    }
    void TearDown() override {
        if (texture_ != nullptr) destroyTexture(texture_);
        if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
        if (surface_ != nullptr) SDL_FreeSurface(surface_);
    }
    SDL_Texture* makeTexture(Uint8 r, Uint8 g, Uint8 b) {
        SDL_Surface* rgba = SDL_CreateRGBSurfaceWithFormat(0, 2, 2, 32, SDL_PIXELFORMAT_ABGR8888);
        if (rgba == nullptr) return nullptr;
        SDL_FillRect(rgba, nullptr, SDL_MapRGBA(rgba->format, r, g, b, 255));
        SDL_Texture* texture = createTexture(renderer_, rgba);
        SDL_FreeSurface(rgba);
        return texture;
    }
    // One frame: black, a red square at (x, 0), the texture at (0, 8), with these changes.
    struct Frame {
        int x = 0;
        Uint8 red = 255;
        Uint8 alpha = 255;
        bool clip = false;
    };
    bool draw(const Frame& frame) {
        list_.begin();
        list_.setColor(0, 0, 0, 255);
        list_.clear();
        if (frame.clip) {
            const SDL_Rect clip{0, 0, 8, 8};
            list_.setClip(&clip);
        }
        list_.setColor(frame.red, 0, 0, 255);
        list_.fillRect({frame.x, 0, 4, 4});
        list_.setClip(nullptr);
        list_.textureAlphaMod(texture_, frame.alpha);
        list_.copy(texture_, {0, 8, 4, 4});
        list_.textureAlphaMod(texture_, 255);
        return list_.end();
    }
    SDL_Color pixel(int x, int y) {
        std::uint8_t rgba[4] = {};
        const SDL_Rect rect{x, y, 1, 1};
        SDL_RenderReadPixels(renderer_, &rect, SDL_PIXELFORMAT_ABGR8888, rgba, 4);
        return {rgba[0], rgba[1], rgba[2], rgba[3]};
    }

    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    DrawList list_;
};

TEST_F(DrawListTest, OnlyAChangedFrameIsReplayedAndPresented) {
    ASSERT_TRUE(draw({}));
    EXPECT_TRUE(list_.takePresent());
    EXPECT_FALSE(list_.takePresent());
    // The same calls again: nothing is drawn or presented, and the target still shows the frame.
    EXPECT_FALSE(draw({}));
    EXPECT_FALSE(list_.takePresent());
    EXPECT_EQ(pixel(1, 1).r, 255);
    EXPECT_EQ(pixel(1, 9).b, 255);
    EXPECT_EQ(list_.presents(), 1u);

    struct Change {
        std::string name;
        std::function<Frame()> apply;
    };
    const Change changes[] = {
        {"colour", [] { Frame f; f.red = 128; return f; }},
        {"rectangle", [] { Frame f; f.x = 2; return f; }},
        {"texture alpha", [] { Frame f; f.alpha = 100; return f; }},
        {"clip", [] { Frame f; f.clip = true; f.x = 6; return f; }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        draw({});  // back to the plain frame
        list_.takePresent();
        const Frame changed = change.apply();
        EXPECT_TRUE(draw(changed));
        EXPECT_TRUE(list_.takePresent());
        EXPECT_FALSE(draw(changed));
        EXPECT_FALSE(list_.takePresent());
    }
    // The clipped frame's square is cut at x = 8.
    EXPECT_EQ(pixel(7, 1).r, 255);
    EXPECT_EQ(pixel(8, 1).r, 0);
}

TEST_F(DrawListTest, ATextureMadeOrDestroyedOrAForcedRedrawRedrawsTheSameCalls) {
    draw({});
    const struct {
        const char* name;
        std::function<void()> between;
    } cases[] = {
        {"a texture made", [this] { destroyTexture(makeTexture(1, 2, 3)); }},
        {"textures changed", [] { markTexturesChanged(); }},
        {"forced", [this] { list_.forceRedraw(); }},
        {"drawn outside a frame", [this] { list_.fillRect({0, 0, 1, 1}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(draw({}));
        c.between();
        EXPECT_TRUE(draw({}));
        EXPECT_EQ(pixel(0, 0).r, 255);
    }
}

TEST_F(DrawListTest, ATextureDestroyedWhileRecordingIsDrawnFirst) {
    SDL_Texture* green = makeTexture(0, 255, 0);
    ASSERT_NE(green, nullptr);
    list_.begin();
    list_.copy(green, {4, 4, 2, 2});
    destroyTexture(green);
    // A texture made now must not take the freed one's place in this frame.
    SDL_Texture* other = makeTexture(255, 255, 255);
    ASSERT_TRUE(list_.end());
    EXPECT_EQ(pixel(5, 5).g, 255);
    EXPECT_EQ(pixel(5, 5).r, 0);
    destroyTexture(other);
}

TEST_F(DrawListTest, OutsideAFrameCallsDrawAtOnce) {
    list_.setColor(0, 255, 0, 255);
    list_.fillRect({3, 3, 2, 2});
    const SDL_Point points[] = {{0, 15}, {15, 15}};
    list_.lines(points, 2);
    EXPECT_EQ(pixel(4, 4).g, 255);
    EXPECT_EQ(pixel(9, 15).g, 255);
    EXPECT_FALSE(list_.takePresent());
}

// While a long action holds the frame loop, the last frame is drawn again with an overlay over it.
TEST_F(DrawListTest, TheLastFrameIsDrawnAgainWithAnOverlay) {
    EXPECT_FALSE(list_.redrawLastWith([] {}));  // no frame yet: nothing to draw again
    ASSERT_TRUE(draw({}));
    list_.takePresent();
    EXPECT_FALSE(list_.redrawLastWith([] {}));  // an overlay that adds nothing changes nothing
    EXPECT_FALSE(list_.takePresent());
    const auto greenCorner = [this] {
        list_.setColor(0, 255, 0, 255);
        list_.fillRect({12, 12, 4, 4});
    };
    EXPECT_TRUE(list_.redrawLastWith(greenCorner));
    EXPECT_TRUE(list_.takePresent());
    EXPECT_EQ(pixel(1, 1).r, 255);
    EXPECT_EQ(pixel(1, 9).b, 255);
    EXPECT_EQ(pixel(13, 13).g, 255);
    // Each redraw lays its overlay over the frame the loop drew, not over the previous redraw: a
    // translucent veil does not darken from one redraw to the next.
    const auto veil = [this] {
        list_.setBlendMode(SDL_BLENDMODE_BLEND);
        list_.setColor(0, 0, 0, 128);
        list_.fillRect({0, 0, 4, 4});
    };
    EXPECT_TRUE(list_.redrawLastWith(veil));
    const Uint8 once = pixel(1, 1).r;
    EXPECT_LT(once, 255);
    EXPECT_GT(once, 64);
    list_.redrawLastWith([&] {
        veil();
        list_.fillRect({12, 0, 1, 1});  // something else changes, so the frame is replayed
    });
    EXPECT_EQ(pixel(1, 1).r, once);
    // The loop's next frame draws without it.
    EXPECT_TRUE(draw({}));
    EXPECT_EQ(pixel(13, 13).g, 0);
}

TEST_F(DrawListTest, AFrameBeingRecordedIsSetAsideAndGoesOnAfterTheRedraw) {
    draw({});
    list_.takePresent();
    list_.begin();
    list_.setColor(0, 0, 0, 255);
    list_.clear();
    list_.setColor(255, 255, 0, 255);
    list_.fillRect({4, 4, 2, 2});
    EXPECT_TRUE(list_.redrawLastWith([this] {
        list_.setColor(0, 255, 0, 255);
        list_.fillRect({12, 12, 4, 4});
    }));
    EXPECT_EQ(pixel(1, 1).r, 255);  // the last frame, not the one being recorded
    EXPECT_EQ(pixel(5, 5).g, 0);
    EXPECT_TRUE(list_.recording());
    list_.fillRect({8, 4, 2, 2});
    EXPECT_TRUE(list_.end());
    EXPECT_EQ(pixel(5, 5).r, 255);
    EXPECT_EQ(pixel(5, 5).g, 255);
    EXPECT_EQ(pixel(9, 5).g, 255);
    EXPECT_EQ(pixel(1, 1).r, 0);
    EXPECT_EQ(pixel(13, 13).g, 0);
}

// A texture destroyed between frames may still be named by the last one; its redraw leaves it out
// (under ASan, drawing the freed texture would fail here).
TEST_F(DrawListTest, ATextureDestroyedSinceTheLastFrameIsLeftOutOfItsRedraw) {
    draw({});
    destroyTexture(texture_);
    texture_ = nullptr;
    EXPECT_TRUE(list_.redrawLastWith([] {}));
    EXPECT_EQ(pixel(1, 9).b, 0);
    EXPECT_EQ(pixel(1, 1).r, 255);
}

// The program's frames: an idle screen is not presented again until something on it changes.
TEST(FrameSkip, AnIdleScreenIsPresentedOnlyWhenItChangesOrTheWindowAsks) {
    AppHarness harness;
    ASSERT_TRUE(harness.start());
    App& app = harness.app();
    // Past the title's fade-in: the title stands still.
    harness.advance(1000);
    harness.frame();
    harness.present();
    const std::vector<std::uint8_t> shown = harness.pixels();
    const std::uint64_t presents = app.drawList.presents();
    for (int i = 0; i < 3; ++i) {
        harness.advance(16);
        harness.frame();
        harness.present();
    }
    EXPECT_EQ(app.drawList.presents(), presents);
    EXPECT_EQ(harness.pixels(), shown);

    // Hovering the "Open Studio" pill changes the picture.
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 640;
    motion.motion.y = 500;
    harness.push(motion);
    harness.frame();
    harness.present();
    EXPECT_EQ(app.drawList.presents(), presents + 1);
    EXPECT_NE(harness.pixels(), shown);

    // The hover takes a frame or two to settle; then the window's own events redraw it.
    for (int i = 0; i < 5; ++i) {
        harness.frame();
        harness.present();
    }
    for (Uint8 kind : {SDL_WINDOWEVENT_EXPOSED, SDL_WINDOWEVENT_RESTORED, SDL_WINDOWEVENT_SIZE_CHANGED}) {
        const std::uint64_t before = app.drawList.presents();
        harness.frame();
        harness.present();
        EXPECT_EQ(app.drawList.presents(), before);
        SDL_Event window{};
        window.type = SDL_WINDOWEVENT;
        window.window.event = kind;
        harness.push(window);
        harness.frame();
        harness.present();
        EXPECT_EQ(app.drawList.presents(), before + 1) << static_cast<int>(kind);
    }
}

}  // namespace
