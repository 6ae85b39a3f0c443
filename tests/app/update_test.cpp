/*
 * Runs whole frames to check how the app collects the results of background work and when it
 * refuses keys. Most tests fill in the result fields and the done flag by hand, as a worker would,
 * then call step() and look at the toast, the modal and the loading depth. The webcam test uses a
 * real thread and so waits in real time; elsewhere time is the harness clock.
 */
#include <gtest/gtest.h>

#include "support/app_harness.h"

namespace {

// A started harness past the title's fade-in, with no cue recorded yet.
struct Started {
    AppHarness harness;
    // Must stay below harness: members are initialised in the order they are declared, and this
    // reference is taken from it.
    App& app = harness.app();
    Started() {
        // EXPECT, because the ASSERT macros contain a return that a constructor does not allow.
        EXPECT_TRUE(harness.start());
        harness.advance(600);
        step();
        harness.played.clear();
    }
    void step() {
        harness.frame();
        harness.present();
    }
};

// Thread body that does nothing but report completion. The data pointer must be the address of a
// std::atomic<bool> that outlives the thread.
int finishAtOnce(void* data) {
    static_cast<std::atomic<bool>*>(data)->store(true, std::memory_order_release);
    return 0;
}

TEST(Update, AWebcamResultIsCollectedWhileADialogSlidesOut) {
    Started s;
    s.app.modal = Modal::Credits;
    s.step();
    s.app.modal = Modal::None;
    s.step();
    // Makes sure that the dialog is still on its way out, or the rest would test the plain case.
    ASSERT_TRUE(s.app.modalAnim.closing);
    s.app.camera.error = "No webcam was found.";
    // Reset before the thread is created, since the thread may set it at once.
    s.app.camera.done = false;
    s.app.camera.thread = SDL_CreateThread(finishAtOnce, "test-camera", &s.app.camera.done);
    ASSERT_NE(s.app.camera.thread, nullptr);
    // Waits up to about two seconds of real time, as the thread does not follow the harness clock.
    for (int i = 0; i < 2000 && !s.app.camera.done.load(); ++i) SDL_Delay(1);
    s.harness.advance(20);
    s.step();
    EXPECT_EQ(s.app.camera.thread, nullptr);
    EXPECT_EQ(s.app.modal, Modal::AddPhoto);
    EXPECT_EQ(s.app.toast.text, "No webcam was found.");
}

// Puts the app in the state of a check the user asked for, without starting a worker.
// beginLoading() is needed because collecting the result ends the loading period.
void startCheck(App& app) {
    app.updateCheck.task = UpdateTask::Check;
    app.updateCheck.running = true;
    app.updateCheck.interactive = true;
    app.updateCheck.startTicks = app.now();
    app.beginLoading();
}

TEST(Update, AReleaseCheckIsCollectedOnlyAfter450Ms) {
    Started s;
    startCheck(s.app);
    s.app.updateCheck.upToDate = true;
    s.harness.advance(100);
    s.app.updateCheck.done = true;
    s.step();
    EXPECT_TRUE(s.app.updateCheck.running);
    // Keys are refused while it runs.
    s.harness.key(SDLK_RETURN, true);
    s.step();
    s.harness.key(SDLK_RETURN, false);
    EXPECT_EQ(s.app.screen.phase, 0);
    // 100 + 349 = 449 ms after the start: the result has long been there but is still held back.
    // One more millisecond releases it.
    s.harness.advance(349);
    s.step();
    EXPECT_TRUE(s.app.updateCheck.running);
    s.harness.advance(1);
    s.step();
    EXPECT_FALSE(s.app.updateCheck.running);
    EXPECT_EQ(s.app.updateCheck.task, UpdateTask::None);
    EXPECT_EQ(s.app.loading.depth, 0);
    // The 450 ms are below the 1000 ms that an after-image needs.
    EXPECT_FALSE(s.app.loading.outro);
    EXPECT_EQ(s.app.toast.text, "This version is up to date.");
}

TEST(Update, AReleaseCheckReportsANewerVersionOrItsFailure) {
    struct Case {
        bool newer;
        const char* error;
        const char* toast;
    };
    // A newer version opens the dialog without a toast, an error text is shown as it stands, and a
    // result with neither gets the general message.
    for (const Case& c : {Case{true, "", ""}, Case{false, "HTTP 503", "HTTP 503"},
                          Case{false, "", "Couldn't check for updates. Try again later."}}) {
        Started s;
        startCheck(s.app);
        s.app.updateCheck.newer = c.newer;
        s.app.updateCheck.error = c.error;
        s.app.updateCheck.done = true;
        s.harness.advance(450);
        s.step();
        EXPECT_EQ(s.app.toast.text, c.toast);
        EXPECT_EQ(s.app.modal, c.newer ? Modal::UpdateAvailable : Modal::None);
    }
}

TEST(Update, ServerStartsAreReportedByTaskAndFailuresByTheirStatusLine) {
    struct Case {
        ServerStartTask task;
        bool ok;
        const char* toast;
    };
    for (const Case& c : {Case{ServerStartTask::BrandingPortal, true, "Branding portal is ready on your local network"},
                          Case{ServerStartTask::PhotoPage, true, "Photo upload page is ready on your local network"},
                          Case{ServerStartTask::SoundPage, true, "Sound upload page is ready on your local network"},
                          Case{ServerStartTask::BrandingPortal, false, "portal status"},
                          Case{ServerStartTask::PhotoPage, false, "upload status"}}) {
        Started s;
        // The two status lines differ, so a failure shows which of them was read: portal for the
        // branding portal, upload for the photo page.
        s.app.portal.status = "portal status";
        s.app.upload.status = "upload status";
        s.app.beginLoading();
        s.app.serverStart.pending = true;
        s.app.serverStart.task = c.task;
        s.app.serverStart.ok = c.ok;
        s.app.serverStart.done = true;
        s.step();
        EXPECT_FALSE(s.app.serverStart.pending);
        // The flag has to be lowered again, or the next start would look finished at once.
        EXPECT_FALSE(s.app.serverStart.done.load());
        EXPECT_EQ(s.app.serverStart.task, ServerStartTask::None);
        EXPECT_EQ(s.app.loading.depth, 0);
        EXPECT_EQ(s.app.toast.text, c.toast);
    }
}

TEST(Update, NoKeyIsHandledDuringAFade) {
    Started s;
    // A fade towards the settings screen.
    s.app.screen = Screen::Settings;
    // Return is pressed 100 ms into the fade-out, while the title is still the current screen.
    s.harness.advance(100);
    s.harness.key(SDLK_RETURN, true);
    s.step();
    s.harness.key(SDLK_RETURN, false);
    EXPECT_EQ(s.app.screen.target, Screen::Settings);
    // The first step swaps the screens, and the further 250 ms are for the fade-in.
    s.harness.advance(500);
    s.step();
    s.harness.advance(250);
    s.step();
    EXPECT_EQ(s.app.screen.current, Screen::Settings);
    EXPECT_EQ(s.app.screen.phase, 0);
}

TEST(Update, TheCanvasMenuIsClosedOffTheCanvas) {
    Started s;
    // The harness is on the title screen here, so one frame is enough to drop the flag.
    s.app.canvasView.menuOpen = true;
    s.step();
    EXPECT_FALSE(s.app.canvasView.menuOpen);
}

}  // namespace
