/*
 * Calls the app's shutdown directly and checks what it saves, logs and releases. Each test starts
 * a full app through the harness, arranges the note or the textures, and reads the log or the
 * app's fields afterwards, which works because both outlive the shutdown.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "support/app_harness.h"
#include "support/note_builders.h"

namespace {

TEST(Shutdown, AFailedSaveOfAChangedNoteIsLogged) {
    AppHarness harness;
    ASSERT_TRUE(harness.start());
    App& app = harness.app();
    app.note.open = true;
    app.note.dirty = true;
    // A locked note refuses to be saved, which gives a failure without touching the disk.
    app.note.document.metadata.locked = true;
    app.shutdown();
    const auto lines = harness.logLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "shutdown: save failed: This Tamberlino is locked and cannot be edited"),
              lines.end());
}

TEST(Shutdown, AChangedNoteIsSavedBeforeAnythingIsReleased) {
    AppHarness harness;
    ASSERT_TRUE(harness.start());
    App& app = harness.app();
    app.note.document = testsupport::minimalNote();
    app.note.open = true;
    app.note.dirty = true;
    app.shutdown();
    EXPECT_FALSE(app.note.dirty);
    const auto lines = harness.logLines();
    // A successful save adds no line starting with "shutdown:"; rfind with position 0 is a prefix
    // test.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.rfind("shutdown:", 0) == 0; }),
              0);
}

TEST(Shutdown, ReleasesOwnedAndBorrowedFramesOnceAndIsSafeTwice) {
    AppHarness harness;
    ASSERT_TRUE(harness.start());
    App& app = harness.app();
    // Slot 0 owns a texture of its own; the others borrow from the image cache.
    app.loading.frames[0] = SDL_CreateTexture(app.renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, 4, 4);
    app.loading.ownsFrame[0] = true;
    ASSERT_EQ(app.loading.frames[1], app.image("ui/loading/frog1.png"));
    app.shutdown();
    // Borrowed frames belong to the cache, so destroying them here as well would free them twice.
    for (SDL_Texture* frame : app.loading.frames) EXPECT_EQ(frame, nullptr);
    EXPECT_TRUE(app.imageCache.empty());
    EXPECT_EQ(app.renderer, nullptr);
    // A mask of 0 asks about every subsystem.
    EXPECT_EQ(SDL_WasInit(0), 0u);
    app.shutdown();
}

}  // namespace
