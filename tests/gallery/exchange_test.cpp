// The one gallery exchange against a slow, trickling or silent test service on 127.0.0.1: the
// interface keeps drawing and refuses a second action while a reply is held back, a reply that keeps
// trickling ends at the deadline, quitting cancels a hung transfer, and a comment whose reply was
// lost is looked for before the user is told.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/shell_types.h"
#include "gallery/hosts.h"
#include "gallery/release.h"
#include "library/library_fixtures.h"
#include "note/ids.h"
#include "note/signed_file.h"
#include "service_fixture.h"
#include "support/file_bytes.h"
#include "support/gallery_service.h"
#include "support/note_builders.h"
#include "support/temp_folder.h"

namespace {

using testsupport::jsonString;
using Pace = testsupport::TestGalleryService::Pace;
using Shape = testsupport::TestGalleryService::Shape;
using Clock = std::chrono::steady_clock;

const std::string kOther = std::string(64, 'b');
// Where the busy figure stands, above the bottom-right pill.
constexpr SDL_Rect kFigureBox{kWindowWidth - kBusyFigureSize, kBusyFigureFoot - kBusyFigureSize, kBusyFigureSize,
                               kBusyFigureSize};

std::string noteJson(const std::string& id, const std::string& title) {
    return "{\"id\":" + jsonString(id) + ",\"title\":" + jsonString(title) +
           ",\"description\":\"A loop\",\"author\":\"Mira Maker\",\"creator_wkid\":\"ABCDEF0123456789\"" +
           ",\"root\":\"1111111111111111\",\"note\":\"C0C0C0C0C0C0C0C0\",\"updated\":300,\"coins\":0,\"views\":1" +
           ",\"preview\":\"generate\",\"fingerprint\":" + jsonString(kOther) + ",\"locked\":false}";
}

std::string channelsPage() {
    return "<html data-tamberlino=\"1\"><head><title>Channels</title>"
           "<link rel=\"button\" data-label=\"Art\" href=\"tamberlino:channel/art\"/></head><body></body></html>";
}

class GalleryExchange : public GalleryServiceTest {
protected:
    void SetUp() override {
        startApp();
        app.galleryTermsAccepted = true;
        settle();
        ASSERT_TRUE(service_->content("{\"notes\":[" + noteJson("n1", "Slow walk") + "]}"));
        app.screen = Screen::Gallery;
        app.refreshGallery();
        ASSERT_TRUE(waitForLoad());
        ASSERT_EQ(app.gallery.items.size(), 1u);
        press(SDLK_RETURN);
        settle();
        ASSERT_EQ(app.screen.current, Screen::GalleryDetails);
    }

    void press(SDL_Keycode key) {
        harness.key(key, true);
        step();
        harness.key(key, false);
        step();
    }
    // How many requests the service saw with this method and exact path.
    std::size_t seen(const std::string& method, const std::string& path) {
        const std::string log = service_->log();
        const std::string entry = "\"method\": \"" + method + "\", \"path\": \"" + path + "\"";
        std::size_t count = 0;
        for (std::size_t at = log.find(entry); at != std::string::npos; at = log.find(entry, at + 1)) ++count;
        return count;
    }
    // The busy figure's corner of the frame just drawn.
    std::vector<std::uint8_t> figureBox() {
        const std::vector<std::uint8_t> all = harness.pixels();
        std::vector<std::uint8_t> box;
        for (int y = kFigureBox.y; y < kFigureBox.y + kFigureBox.h; ++y) {
            const auto row = all.begin() + (static_cast<std::ptrdiff_t>(y) * 1280 + kFigureBox.x) * 4;
            box.insert(box.end(), row, row + kFigureBox.w * 4);
        }
        return box;
    }
    std::vector<std::uint8_t> figureBoxNow() {
        harness.advance(20);
        harness.frame();
        std::vector<std::uint8_t> box = figureBox();
        harness.present();
        return box;
    }

    // Frames on a moving clock while the reply is held back, until the exchange is over (at most
    // 30 s). The busy figure is up from the first frame and animates, frames keep being presented,
    // and `again` (the action's click or key once more) and Escape meanwhile change nothing.
    void waitThroughHeldReply(const std::vector<std::uint8_t>& idleBox, const std::function<void()>& again) {
        ASSERT_TRUE(app.galleryLoad.busy);
        ASSERT_TRUE(app.inputHeld());
        const Screen shown = app.screen.effective();
        const std::uint64_t presents = app.drawList.presents();
        std::set<std::vector<std::uint8_t>> figures;
        int frames = 0;
        const auto deadline = Clock::now() + std::chrono::seconds(30);
        while (app.galleryLoad.busy && Clock::now() < deadline) {
            harness.advance(20);
            harness.frame();
            if (frames < 40) figures.insert(figureBox());
            if (frames == 0) {
                EXPECT_NE(figureBox(), idleBox) << "no busy figure at once";
            }
            harness.present();
            ++frames;
            if (frames == 50) {
                again();
                harness.key(SDLK_ESCAPE, true);
            } else if (frames == 51) {
                harness.key(SDLK_ESCAPE, false);
            } else if (frames == 60) {
                EXPECT_TRUE(app.galleryLoad.holdsInput) << "the held reply came too soon";
                EXPECT_EQ(app.screen.effective(), shown);
            }
            SDL_Delay(10);
        }
        ASSERT_FALSE(app.galleryLoad.busy);
        // Ten seconds of frames, and a figure that moves: at 20 ms a frame it changes at least every
        // fifth frame, and each change is a picture presented.
        EXPECT_GE(frames, 200);
        EXPECT_GE(app.drawList.presents() - presents, 40u);
        EXPECT_GE(figures.size(), 4u);
        settle();
    }

    // The action's control clicked, and clicked again while its reply is held back.
    void clickThroughHeldReply(int x, int y) {
        const auto idle = figureBoxNow();
        harness.click(x, y);
        step();
        waitThroughHeldReply(idle, [&] { harness.click(x, y); });
    }

    static constexpr Pace kTenSeconds{10.0, 0, 0};
};

// ---- a reply held back for 10 s

TEST_F(GalleryExchange, ASlowCoinKeepsTheFramesComingAndLandsOnce) {
    ASSERT_TRUE(service_->pace("/pelmora/api/wickmeres/n1/coins", kTenSeconds));
    clickThroughHeldReply(796 + 80, 635 + 25);  // Add Coin
    EXPECT_EQ(seen("POST", "/pelmora/api/wickmeres/n1/coins"), 1u);
    EXPECT_EQ(app.gallery.items[0].coins, 1);
    EXPECT_EQ(app.toast.text, "Coin added");
    EXPECT_EQ(app.screen.current, Screen::GalleryDetails);
}

TEST_F(GalleryExchange, ASlowCommentKeepsTheFramesComingAndLandsOnce) {
    press(SDLK_y);  // Comments
    ASSERT_TRUE(waitForLoad());
    ASSERT_EQ(app.screen.current, Screen::Comments);
    press(SDLK_y);  // the pad
    settle();
    ASSERT_EQ(app.screen.current, Screen::PostComment);
    app.comments.draftText = "Slow hello";
    ASSERT_TRUE(service_->pace("/pelmora/api/wickmeres/n1/comments", kTenSeconds));
    clickThroughHeldReply(1142 + 58, 644 + 22);  // Send
    EXPECT_EQ(seen("POST", "/pelmora/api/wickmeres/n1/comments"), 1u);
    EXPECT_EQ(app.toast.text, "Comment posted");
    EXPECT_TRUE(app.comments.draftText.empty());
    EXPECT_EQ(app.screen.current, Screen::Comments);
    ASSERT_TRUE(app.comments.loaded);
    ASSERT_EQ(app.comments.list.size(), 1u);
    EXPECT_EQ(app.comments.list[0].text, "Slow hello");
}

TEST_F(GalleryExchange, ASlowSaveKeepsTheFramesComingAndLandsOnce) {
    dulk::Document note = library_test::makeNote({.title = "Slow walk", .noteId = "C0C0C0C0C0C0C0C0"});
    testsupport::stampCreator(note, testsupport::fixedIdentity(3), "Mira");
    testsupport::TempFolder files;
    std::string error;
    ASSERT_TRUE(dulk::savePublicSignedFile(files.file("n1.dulk"), note, testsupport::fixedIdentity(3), error)) << error;
    const std::vector<std::uint8_t> bytes = testsupport::readFileBytes(files.file("n1.dulk"));
    ASSERT_TRUE(service_->file("n1", bytes));
    ASSERT_TRUE(service_->pace("/pelmora/api/wickmeres/n1/file", kTenSeconds));
    clickThroughHeldReply(978 + 50, 635 + 25);  // Save
    EXPECT_EQ(seen("GET", "/pelmora/api/wickmeres/n1/file"), 1u);
    EXPECT_EQ(app.toast.text, "Tamberlino saved locally");
    ASSERT_EQ(app.library.items.size(), 1u);
    EXPECT_EQ(testsupport::readFileBytes(app.library.items[0].path), bytes);
}

TEST_F(GalleryExchange, ASlowPostKeepsTheFramesComingAndLandsOnce) {
    library_test::addDrawnNotes(app, 1);
    ASSERT_TRUE(service_->seed("GET", "/gallery/channels", 200, "text/html", channelsPage()));
    app.library.selection = 0;
    app.screen = Screen::Details;
    settle();
    harness.click(1022 + 100, 36 + 25);  // Upload to Gallery
    step();
    ASSERT_TRUE(waitForLoad());
    ASSERT_EQ(app.modal, Modal::ChooseChannel);
    press(SDLK_RETURN);  // Continue with Art
    settle();
    ASSERT_EQ(app.modal, Modal::PostToGallery);
    ASSERT_TRUE(service_->pace("/pelmora/api/wickmeres?channel=art", kTenSeconds));
    const auto idle = figureBoxNow();
    harness.key(SDLK_y, true);  // Post without Lock
    step();
    harness.key(SDLK_y, false);
    waitThroughHeldReply(idle, [&] { harness.key(SDLK_y, true); });
    harness.key(SDLK_y, false);
    EXPECT_EQ(seen("POST", "/pelmora/api/wickmeres?channel=art"), 1u);
    EXPECT_EQ(app.toast.text, "Posted to Art");
    EXPECT_EQ(app.screen.current, Screen::GalleryPage);
}

// ---- the deadline

TEST_F(GalleryExchange, ATrickledReplyEndsAtTheDeadlineWithItsMessage) {
    // One byte every 0.3 s keeps every idle limit at bay; only the whole deadline can end it.
    app.galleryLoad.deadlineMs = 1500;
    const std::string endless(200, 'x');
    Shape trickle;
    trickle.trickleSeconds = 0.3;

    ASSERT_TRUE(service_->script("/pelmora/api/wickmeres?page=", 200, "TOTAL\t1\n" + endless, trickle));
    app.refreshGallery();
    ASSERT_TRUE(waitForLoad());
    EXPECT_EQ(app.gallery.status, "The Gallery did not answer in time.");
    EXPECT_EQ(app.toast.text, "The Gallery did not answer in time.");

    ASSERT_TRUE(service_->content("{\"notes\":[" + noteJson("n1", "Slow walk") + "]}"));
    app.refreshGallery();
    ASSERT_TRUE(waitForLoad());
    ASSERT_EQ(app.gallery.items.size(), 1u);
    ASSERT_TRUE(service_->script("/pelmora/api/wickmeres/n1/coins", 200, endless, trickle));
    app.addGalleryCoin();
    ASSERT_TRUE(waitForLoad());
    EXPECT_EQ(app.toast.text, "The Gallery did not answer in time.");
    EXPECT_EQ(app.gallery.items[0].coins, 0);
}

// ---- a comment whose reply never came

TEST_F(GalleryExchange, ACommentWhoseReplyIsLostIsLookedForBeforeTheUserIsTold) {
    press(SDLK_y);  // Comments
    ASSERT_TRUE(waitForLoad());
    press(SDLK_y);  // the pad
    settle();
    ASSERT_EQ(app.screen.current, Screen::PostComment);
    app.galleryLoad.deadlineMs = 1500;
    const std::string post = "/pelmora/api/wickmeres/n1/comments";

    // Dropped unanswered and not stored: the draft stays for another try.
    app.comments.draftText = "Lost words";
    ASSERT_TRUE(service_->script(post, 200, "", 1, true));
    app.postGalleryComment();
    ASSERT_TRUE(waitForLoad());
    EXPECT_EQ(app.toast.text.rfind("Comment failed: Could not complete the secure Gallery request (error ", 0), 0u)
        << app.toast.text;
    EXPECT_EQ(app.comments.draftText, "Lost words");
    EXPECT_TRUE(app.comments.list.empty());
    EXPECT_EQ(app.screen.current, Screen::PostComment);
    EXPECT_EQ(seen("GET", post), 2u);  // the comments opened, then read again

    // Stored, but the reply never comes: the user sees it once and the draft is gone.
    app.comments.draftText = "Kept words";
    ASSERT_TRUE(service_->pace(post, Pace{0, 0, 10.0}));
    app.postGalleryComment();
    ASSERT_TRUE(app.galleryLoad.holdsInput);
    ASSERT_TRUE(waitForLoad());
    EXPECT_EQ(seen("POST", post), 2u);
    EXPECT_EQ(app.toast.text, "Comment posted");
    EXPECT_TRUE(app.comments.draftText.empty());
    EXPECT_EQ(app.screen.current, Screen::Comments);
    ASSERT_EQ(app.comments.list.size(), 1u);
    EXPECT_EQ(app.comments.list[0].text, "Kept words");
}

// ---- quitting

class QuitDuringAHungExchange : public GalleryExchange, public testing::WithParamInterface<std::string> {};

TEST_P(QuitDuringAHungExchange, EndsAtOnceAfterSavingTheChangedNote) {
    library_test::addDrawnNotes(app, 1);
    app.openItem(0, true);
    ASSERT_TRUE(app.note.open);
    const std::string notePath = app.note.path;
    app.note.document.metadata.description = "changed before quitting";
    app.markDirty();

    const bool release = GetParam() == "release";
    const std::string path = release ? std::string(release_check::kQueryPath) : "/pelmora/api/wickmeres?page=0";
    ASSERT_TRUE(service_->clear());
    ASSERT_TRUE(service_->pace(path, Pace{0, 0, 30.0}));
    if (release) app.startUpdateCheck();
    else app.refreshGallery();
    // Until the service holds the request unanswered.
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (service_->log().find(path) == std::string::npos && Clock::now() < deadline) SDL_Delay(20);
    ASSERT_NE(service_->log().find(path), std::string::npos);
    SDL_Delay(200);

    // Without the cancel the worker would wait out the 12 s receive limit.
    const auto started = Clock::now();
    app.shutdown();
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(2));
    dulk::Document saved;
    std::string error;
    ASSERT_TRUE(dulk::loadSignedFile(notePath, saved, app.user.identity.fileKey, error)) << error;
    EXPECT_EQ(saved.metadata.description, "changed before quitting");
}
INSTANTIATE_TEST_SUITE_P(Exchanges, QuitDuringAHungExchange, testing::Values("gallery", "release"));

}  // namespace
