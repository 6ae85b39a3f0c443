// Starting the two LAN servers from the app: address, code, status texts and the toast one frame
// later. The platform's LAN address is a loopback address here, so nothing listens outside
// 127.0.0.0/8.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <regex>

#include "app/dialog_frame.h"

#include "platform/services.h"
#include "support/app_harness.h"
#include "support/loopback_client.h"

namespace {

// Expected word for word, both in the toast and in the status of each server.
constexpr const char* kNoNetwork = "Connect this PC to a private local network first.";

// Drives a whole App through the harness, with a fresh one for each test. A start does its work
// inside requestServerStart, but its result is announced by the next frame, so tests request, call
// step, and only then look at the toast and the loading depth.
class ServerStart : public testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here makes GoogleTest skip the test body, so no test runs on an app that
        // did not start.
        ASSERT_TRUE(harness.start());
        harness.advance(600);
        step();
    }

    App& app() { return harness.app(); }

    void step() {
        harness.frame();
        harness.present();
    }

    // The portal is started from the Custom Branding dialog and runs only while the dialog (or one
    // of its name entries) is there to show its code.
    void showDialogOf(ServerStartTask task) {
        // The two upload tasks leave the modal as the test set it; tests that need their dialog
        // open it themselves.
        if (task == ServerStartTask::BrandingPortal) app().modal = Modal::CustomBranding;
    }

    // The assertion returns from this helper only. A calling test goes on after a failure, with
    // lan empty.
    void startOnLoopback(ServerStartTask task) {
        showDialogOf(task);
        lan = harness.startLanServer(task);
        ASSERT_FALSE(lan.empty()) << "no free loopback address";
    }

    AppHarness harness;
    // The address of the server started last. Tests connect to it and build the expected URLs from
    // it, so it has to change whenever a start moves to another address.
    std::string lan;
};

TEST_F(ServerStart, EachTaskStartsItsServerAndIsAnnouncedOneFrameLater) {
    struct Case {
        ServerStartTask task;
        const char* toast;
    };
    // Used with regex_match, which must match the whole string, so extra characters before or
    // after the code fail too.
    const std::regex codeShape("[0-9]{3}-[0-9]{3}");
    for (const Case& c : {Case{ServerStartTask::SoundPage, "Sound upload page is ready on your local network"},
                          Case{ServerStartTask::PhotoPage, "Photo upload page is ready on your local network"},
                          Case{ServerStartTask::BrandingPortal, "Branding portal is ready on your local network"}}) {
        SCOPED_TRACE(static_cast<int>(c.task));
        lan = loopback::randomAddress();
        // Has to come before the request, because the start works with the address reported at
        // that moment.
        AppHarness::reportLanAddress(lan);
        // The toast of the previous round would otherwise still be there and break the check that
        // the request itself announces nothing.
        app().toast.text.clear();
        showDialogOf(c.task);
        app().requestServerStart(c.task);
        // Nothing is announced within the request itself.
        EXPECT_TRUE(app().serverStart.pending);
        // The work is already done here, while pending stays set and the loading depth stays at 1
        // until the next frame announces the result.
        EXPECT_TRUE(app().serverStart.done.load());
        EXPECT_EQ(app().loading.depth, 1);
        EXPECT_EQ(app().toast.text, "");
        if (!app().serverStart.ok) {  // the random address was taken: try once more on another
            // The failed start has to be announced first, since a request made while one is
            // pending is ignored.
            step();
            startOnLoopback(c.task);
        } else {
            step();
        }
        EXPECT_FALSE(app().serverStart.pending);
        EXPECT_EQ(app().serverStart.task, ServerStartTask::None);
        EXPECT_EQ(app().loading.depth, 0);
        EXPECT_EQ(app().toast.text, c.toast);
        if (c.task == ServerStartTask::BrandingPortal) {
            EXPECT_TRUE(app().portal.server.isRunning());
            EXPECT_EQ(app().portal.address, "http://" + lan + ":8767");
            EXPECT_TRUE(std::regex_match(app().portal.code, codeShape)) << app().portal.code;
            EXPECT_EQ(app().portal.status, "Enter the code on the other device.");
            // The portal answers on the address it shows.
            EXPECT_EQ(loopback::statusOf(loopback::exchange(lan, 8767, "GET / HTTP/1.1\r\n\r\n")), "HTTP/1.1 200 OK");
        } else {
            EXPECT_TRUE(app().upload.server.isRunning());
            // Sounds and photos share one upload server and port 8766; photoMode is what tells the
            // two pages apart.
            EXPECT_EQ(app().upload.photoMode, c.task == ServerStartTask::PhotoPage);
            EXPECT_EQ(app().upload.address, "http://" + lan + ":8766");
            EXPECT_TRUE(std::regex_match(app().upload.code, codeShape)) << app().upload.code;
            EXPECT_EQ(app().upload.status, "Enter the code on the other device.");
            // The code shown is the one the server pairs with.
            const std::string reply = loopback::exchange(
                lan, 8766, "POST /api/connect HTTP/1.1\r\nAuthorization: Bearer " + app().upload.code + "\r\n\r\n");
            EXPECT_EQ(loopback::statusOf(reply), "HTTP/1.1 200 OK") << reply;
            // A page still open for sounds would make the next round's photo request fail.
            app().upload.server.stop();
        }
    }
}

TEST_F(ServerStart, TheSoundPageShowsTheLoopbackAddressItWasGiven) {
    // 127.0.0.1:8766 may briefly be held by another run of this test: wait for it, within bounds.
    AppHarness::reportLanAddress("127.0.0.1");
    // The address is fixed here, so a retry cannot move to another one. 100 attempts with 100 ms
    // between them wait about ten seconds at most.
    for (int attempt = 0; attempt < 100; ++attempt) {
        app().requestServerStart(ServerStartTask::SoundPage);
        step();
        if (app().serverStart.ok) break;
        // Only a taken port is worth waiting for; any other reason ends the test at once.
        ASSERT_EQ(app().upload.status, "Could not listen on 127.0.0.1:8766.");
        SDL_Delay(100);
    }
    // Also reached when all attempts are used up, and then this is the check that fails.
    ASSERT_TRUE(app().upload.server.isRunning());
    EXPECT_EQ(app().upload.address, "http://127.0.0.1:8766");
}

TEST_F(ServerStart, WithoutALanAddressNothingStartsAndTheToastSaysWhy) {
    AppHarness::reportLanAddress("");
    for (ServerStartTask task : {ServerStartTask::SoundPage, ServerStartTask::PhotoPage, ServerStartTask::BrandingPortal}) {
        app().requestServerStart(task);
        step();
        EXPECT_EQ(app().toast.text, kNoNetwork);
        // A failed start must give back its loading step as well, or the depth would grow with
        // each task.
        EXPECT_EQ(app().loading.depth, 0);
    }
    // The sound and photo tasks write to the same upload status; the portal keeps its own.
    EXPECT_EQ(app().upload.status, kNoNetwork);
    EXPECT_EQ(app().portal.status, kNoNetwork);
    EXPECT_FALSE(app().upload.server.isRunning());
    EXPECT_FALSE(app().portal.server.isRunning());
    EXPECT_EQ(app().upload.address, "");
    EXPECT_EQ(app().upload.code, "");
}

bool failingRandom(void*, std::uint64_t) { return false; }

TEST_F(ServerStart, AFailedCodeDrawIsReportedForEachServer) {
    // With a usable address the start gets past the network check and as far as drawing the code.
    AppHarness::reportLanAddress(loopback::randomAddress());
    // A copy of the current table with just the random source replaced, so the other services work
    // as before.
    desktop::Services table = desktop::services();
    table.randomBytes = failingRandom;
    desktop::ScopedServices failing(table);
    app().requestServerStart(ServerStartTask::PhotoPage);
    step();
    EXPECT_EQ(app().toast.text, "Could not create a secure upload code.");
    app().requestServerStart(ServerStartTask::BrandingPortal);
    step();
    // Each server words this failure in its own way: an upload code above, a connection code here.
    EXPECT_EQ(app().toast.text, "Could not create a secure connection code.");
    EXPECT_FALSE(app().upload.server.isRunning());
    EXPECT_FALSE(app().portal.server.isRunning());
}

TEST_F(ServerStart, AServerThatCannotListenReportsItsOwnText) {
    // Another program already listens on the address and port.
    const std::string taken = loopback::randomAddress();
    const int holder = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(holder, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(8766);
    inet_pton(AF_INET, taken.c_str(), &local.sin_addr);
    // If the random address is already in use, the test stops here instead of blaming the server.
    ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    ASSERT_EQ(::listen(holder, 1), 0);
    AppHarness::reportLanAddress(taken);
    app().requestServerStart(ServerStartTask::SoundPage);
    step();
    ::close(holder);
    // The text names address and port, which shows that the start got as far as listening and
    // failed there.
    EXPECT_EQ(app().toast.text, "Could not listen on " + taken + ":8766.");
    EXPECT_FALSE(app().upload.server.isRunning());
}

TEST_F(ServerStart, ASecondRequestWhilePendingIsIgnored) {
    startOnLoopback(ServerStartTask::SoundPage);
    // Kept to show later that the ignored requests did not restart the running sound page.
    const std::string code = app().upload.code;
    app().modal = Modal::AddPhoto;
    // A start requested but not yet announced: the Add a Photo dialog's Y key starts nothing more.
    AppHarness::reportLanAddress("");
    // This start fails for want of an address, yet it stays pending until the next frame, and that
    // is enough to block the two requests after it.
    app().requestServerStart(ServerStartTask::BrandingPortal);
    app().startPhotoUploadPage();
    app().requestServerStart(ServerStartTask::PhotoPage);
    EXPECT_EQ(app().serverStart.task, ServerStartTask::BrandingPortal);
    // Had an ignored request raised the depth, the single announcement below could not bring it
    // back to 0.
    EXPECT_EQ(app().loading.depth, 1);
    EXPECT_FALSE(app().upload.photoMode);
    EXPECT_EQ(app().upload.code, code);
    step();
    EXPECT_EQ(app().loading.depth, 0);
    // The toast belongs to the portal request. A photo request that got through would have met the
    // open sound page and given a different text.
    EXPECT_EQ(app().toast.text, kNoNetwork);
}

TEST_F(ServerStart, ThePortalRequestedAgainKeepsItsCode) {
    startOnLoopback(ServerStartTask::BrandingPortal);
    const std::string code = app().portal.code;
    const std::string address = app().portal.address;
    // Without this the ready toast from the first start would satisfy the check below.
    app().toast.text.clear();
    AppHarness::reportLanAddress("");  // not even asked: the running portal is kept as it is
    app().requestServerStart(ServerStartTask::BrandingPortal);
    step();
    // Success without any LAN address shows that a running portal is found before the address is
    // looked at.
    EXPECT_EQ(app().toast.text, "Branding portal is ready on your local network");
    EXPECT_EQ(app().portal.code, code);
    EXPECT_EQ(app().portal.address, address);
    EXPECT_TRUE(app().portal.server.isRunning());
}

TEST_F(ServerStart, TheTransferPageOpenForTheOtherKindSaysSo) {
    struct Case {
        ServerStartTask running;
        ServerStartTask requested;
        const char* line;
    };
    for (const Case& c :
         {Case{ServerStartTask::SoundPage, ServerStartTask::PhotoPage, "The transfer page is already open for sounds."},
          Case{ServerStartTask::PhotoPage, ServerStartTask::SoundPage, "The transfer page is already open for photos."}}) {
        startOnLoopback(c.running);
        const std::string code = app().upload.code;
        // The refused request changes only the toast and the status. With sounds running, a photo
        // request leaves photoMode false and the code as it was, so devices can still pair.
        app().requestServerStart(c.requested);
        step();
        EXPECT_EQ(app().toast.text, c.line);
        EXPECT_EQ(app().upload.status, c.line);
        EXPECT_EQ(app().upload.code, code);
        EXPECT_EQ(app().upload.photoMode, c.running == ServerStartTask::PhotoPage);
        // The same kind again is simply ready.
        app().requestServerStart(c.running);
        step();
        EXPECT_TRUE(app().serverStart.ok);
        // The next case starts the other kind, which would be refused while this page is open.
        app().upload.server.stop();
    }
}

TEST_F(ServerStart, DialogsStopTheirServerWhenTheyCloseAndShutdownStopsBoth) {
    startOnLoopback(ServerStartTask::SoundPage);
    // Set by hand, because starting an upload page opens no dialog and closeModal decides by the
    // open one which server to stop.
    app().modal = Modal::Sound;
    app().closeModal();
    EXPECT_FALSE(app().upload.server.isRunning());
    EXPECT_EQ(app().upload.address, "");
    EXPECT_EQ(app().upload.code, "");

    // A photo dialog leaves a sound page alone and stops a photo page.
    startOnLoopback(ServerStartTask::SoundPage);
    app().modal = Modal::AddPhoto;
    app().closeModal();
    EXPECT_TRUE(app().upload.server.isRunning());
    // The sound page outlived the photo dialog, so it has to be stopped here before a photo page
    // can start.
    app().upload.server.stop();
    startOnLoopback(ServerStartTask::PhotoPage);
    app().modal = Modal::UploadPhoto;
    app().closeModal();
    EXPECT_FALSE(app().upload.server.isRunning());

    startOnLoopback(ServerStartTask::BrandingPortal);
    app().modal = Modal::CustomBranding;
    app().closeModal();
    EXPECT_FALSE(app().portal.server.isRunning());

    startOnLoopback(ServerStartTask::BrandingPortal);
    // The portal and the upload server use different ports, 8767 and 8766, so both can run when
    // shutdown is called.
    startOnLoopback(ServerStartTask::PhotoPage);
    app().shutdown();
    EXPECT_FALSE(app().upload.server.isRunning());
    EXPECT_FALSE(app().portal.server.isRunning());
}

// Wrong codes are shown where the code is: eight from one device lock that device out (the code
// still pairs the others), 100 in all lock everyone out; "New code" starts the server again on a new
// code, whose count starts again, and a device that was locked out pairs with it.
TEST_F(ServerStart, ALockoutIsShownWithANewCodeThatPairsAgain) {
    // Ties each task to the dialog that shows its code and the port that takes guesses; the
    // screenshot name also labels failures.
    struct Case {
        ServerStartTask task;
        Modal dialog;
        std::uint16_t port;
        const char* screenshot;
    };
    for (const Case& c : {Case{ServerStartTask::SoundPage, Modal::Sound, AudioUploadServer::kPort, "sound_pairing_locked"},
                          Case{ServerStartTask::PhotoPage, Modal::UploadPhoto, AudioUploadServer::kPort,
                               "upload_photo_pairing_locked"},
                          Case{ServerStartTask::BrandingPortal, Modal::CustomBranding, BrandingConfigServer::kPort,
                               "custom_branding_pairing_locked"}}) {
        SCOPED_TRACE(c.screenshot);
        startOnLoopback(c.task);
        app().modal = c.dialog;
        step();  // the dialog starts to slide in
        // Goes past the end of the slide, so the panel is at rest before a click position is
        // worked out from it.
        harness.advance(kDialogSlideMs + 50);
        step();
        const bool portal = c.task == ServerStartTask::BrandingPortal;
        // Read anew at each call, because the button replaces the code halfway through the case.
        const auto code = [&] { return portal ? app().portal.code : app().upload.code; };
        const auto lock = [&] { return portal ? app().portal.server.pairingLock() : app().upload.server.pairingLock(); };
        // The guard counts by source address, so the from argument decides which device is
        // guessing.
        const auto tryCode = [&](const std::string& guess, const std::string& from) {
            return loopback::statusOf(loopback::exchange(
                lan, c.port, "POST /api/connect HTTP/1.1\r\nAuthorization: Bearer " + guess + "\r\n\r\n", from));
        };
        // The code is random and could be 000-000 itself; that guess would then pair instead of
        // counting as wrong.
        const std::string wrong = code() == "000-000" ? "000-001" : "000-000";
        // Fixed before the lockout, so the same line can be looked for while the code is valid and
        // missed once it is not.
        const std::string codeLine = (portal ? app().portal.address + "   \xC2\xB7   Code " : "Code  ") + code();

        // Clears what earlier frames drew, so the counts below come from one frame and a count of
        // 1 means drawn exactly once.
        harness.forgetDrawnTexts();
        step();
        EXPECT_EQ(harness.drawnTexts().count(codeLine), 1u);
        EXPECT_EQ(harness.drawnTexts().count("New code"), 0u);

        for (int i = 0; i < 8; ++i) tryCode(wrong, "127.0.0.9");
        EXPECT_EQ(lock(), transfer::PairingLock::SomeAddresses);
        harness.forgetDrawnTexts();
        step();
        auto texts = harness.drawnTexts();
        EXPECT_EQ(texts.count("A device was locked out."), 1u);
        // The code stays on screen because devices that are not locked out can still use it.
        EXPECT_EQ(texts.count(codeLine), 1u);
        EXPECT_EQ(texts.count("New code"), 1u);
        EXPECT_FALSE(harness.screenshot(std::string(c.screenshot) + "_one_device").empty());

        for (int peer = 1; peer <= 12; ++peer) {
            for (int i = 0; i < 8; ++i) tryCode(wrong, "127.0.1." + std::to_string(peer));
        }
        EXPECT_EQ(lock(), transfer::PairingLock::Everyone);
        harness.forgetDrawnTexts();
        step();
        texts = harness.drawnTexts();
        EXPECT_EQ(texts.count("Pairing locked after too many wrong codes."), 1u);
        // With everyone locked out the code is of no use to any device, so its line must be gone.
        EXPECT_EQ(texts.count(codeLine), 0u);
        EXPECT_FALSE(harness.screenshot(c.screenshot).empty());

        // One click on "New code", in the middle of the pill each dialog puts it in.
        const PanelRect panel = modalPanel(c.dialog, 1000, false);
        // Offsets from the panel's edges, from the right for the two upload dialogs and from the
        // left for the portal. They follow the panel when it moves, but must be changed by hand if
        // the button moves within it.
        const SDL_Point at = c.dialog == Modal::Sound         ? SDL_Point{panel.x + panel.w - 117, panel.y + 114}
                             : c.dialog == Modal::UploadPhoto ? SDL_Point{panel.x + panel.w - 113, panel.y + 156}
                                                              : SDL_Point{panel.x + 446, panel.y + 360};
        harness.click(at.x, at.y);
        step();
        step();  // the start is announced
        EXPECT_EQ(lock(), transfer::PairingLock::None);
        // The device locked out first pairs from the same address, which shows that the restart
        // cleared its count along with the total.
        EXPECT_EQ(tryCode(code(), "127.0.0.9"), "HTTP/1.1 200 OK");
        // Closing the dialog stops its server. Otherwise the photo case would find the upload
        // server still open for sounds.
        app().closeModal();
        step();
    }
}

}  // namespace
