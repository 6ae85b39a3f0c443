// A headless App beside the test gallery service, started once per suite, with the frame steps the
// gallery tests share.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>

#include <SDL.h>

#include "app/app.h"
#include "gallery/hosts.h"
#include "support/app_harness.h"
#include "support/gallery_service.h"

class GalleryServiceTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        service_ = new testsupport::TestGalleryService();
        started_ = service_->start(TEST_PYTHON, std::string(TEST_SOURCE_DIR) + "/peers/gallery_service.py", error_,
                                   {galleryHost(), releaseHost()});
    }
    static void TearDownTestSuite() {
        delete service_;
        service_ = nullptr;
    }

    // The service emptied of what an earlier test left, and the App started.
    void startApp() {
        ASSERT_TRUE(started_) << error_;
        ASSERT_TRUE(service_->clear());
        ASSERT_TRUE(harness.start());
    }

    // Frames with the clock moving until no load is busy (at most 20 s of real time).
    bool waitForLoad() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (app.galleryLoad.busy && std::chrono::steady_clock::now() < deadline) {
            step();
            SDL_Delay(2);
        }
        settle();
        return !app.galleryLoad.busy;
    }
    void step(std::uint32_t ms = 20) {
        harness.advance(ms);
        harness.frame();
        harness.present();
    }
    // Lets a screen fade and a dialog slide finish.
    void settle() {
        for (int i = 0; i < 40; ++i) step();
    }

    static inline testsupport::TestGalleryService* service_ = nullptr;
    static inline bool started_ = false;
    static inline std::string error_;
    AppHarness harness;
    App& app = harness.app();
};
