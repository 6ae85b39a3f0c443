// The gallery client against the test gallery service on 127.0.0.1, through the real HTTPS layer:
// the App's own requests go out under the configured host names, which the test target resolves to
// loopback, with certificate and host-name checks on.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "base/paths.h"
#include "gallery/hosts.h"
#include "note/ids.h"
#include "support/app_harness.h"
#include "support/file_bytes.h"
#include "support/gallery_service.h"
#include "service_fixture.h"

namespace {


// Each button becomes one link element in the head, in the order given, and that order is the
// index later passed to activateGalleryButton. Titles, labels and targets are pasted in without
// escaping, so callers must keep quotes and angle brackets out of them.
std::string markupPage(const std::string& title, const std::vector<std::pair<std::string, std::string>>& buttons,
                       const std::string& extraHead = "") {
    std::string page = "<html data-tamberlino=\"1\"><head><title>" + title + "</title>" + extraHead;
    for (const auto& [label, target] : buttons) {
        page += "<link rel=\"button\" data-label=\"" + label + "\" href=\"" + target + "\"/>";
    }
    return page + "</head><body><h1>" + title + "</h1></body></html>";
}

class GalleryClient : public GalleryServiceTest {
protected:

    // The fingerprint is computed from app.user, so it can only be read once the app has started.
    // Tests need it both to build the expected request paths and to seed demo notes.
    void SetUp() override {
        startApp();
        settle();
        own = dulk::identityFingerprint(app.user.identity.publicIdentity);
    }

    // A picture of the current frame under build/screenshots.
    std::string shot(const std::string& name) {
        // The capture sits between drawing and presenting, because SDL does not promise what the
        // back buffer holds once it has been presented. The returned path is what callers test for
        // being non-empty.
        harness.advance(20);
        harness.frame();
        const std::string path = harness.screenshot(name);
        harness.present();
        return path;
    }
    // The request paths the service saw, in order.
    std::vector<std::string> paths() {
        std::vector<std::string> found;
        // The log and the pattern must both be named locals: the regex iterator keeps pointers
        // into them, so a temporary would dangle during the loop.
        const std::string log = service_->log();
        const std::regex path("\"path\": \"([^\"]*)\"");
        for (auto it = std::sregex_iterator(log.begin(), log.end(), path); it != std::sregex_iterator(); ++it) {
            // Group 1 is the text up to the closing quote, so the query string stays part of the
            // path and is compared too.
            found.push_back((*it)[1]);
        }
        return found;
    }
    void openListing(std::int32_t page = 0) {
        // Accepting the terms first keeps the terms dialog from opening over the listing, which
        // would happen for a load made on this screen.
        app.galleryTermsAccepted = true;
        app.gallery.page = page;
        app.screen = Screen::Gallery;
        app.refreshGallery();
        // A fatal assertion in a helper returns from the helper only. The calling test goes on, so
        // its own checks must still make sense after a failed load.
        ASSERT_TRUE(waitForLoad());
    }

    std::string own;
};

// The dialog is checked before waiting for the load, so the terms appear while the page is still
// being fetched. Comparing the whole path list also proves that entering sends exactly one
// request.
TEST_F(GalleryClient, EnteringAsksForTheHomePageWithTheOwnFingerprintAndShowsTheTerms) {
    ASSERT_TRUE(service_->seed("GET", "/gallery/home", 200, "text/html",
                               markupPage("Home", {{"Latest", "tamberlino:latest"}})));
    app.enterGallery();
    EXPECT_EQ(app.modal, Modal::GalleryTerms);
    ASSERT_TRUE(waitForLoad());
    EXPECT_EQ(paths(), std::vector<std::string>{"/pelmora/gallery/home?creator=" + own});
    EXPECT_TRUE(app.galleryPage.loaded);
    EXPECT_EQ(app.galleryPage.page.buttons.size(), 1u);
    EXPECT_EQ(app.screen.current, Screen::GalleryPage);
    EXPECT_FALSE(shot("gallery-terms-dialog").empty());
}

TEST_F(GalleryClient, TermsIAgreeWritesTheMarkerAndBackReturnsToTheLibrary) {
    app.modal = Modal::GalleryTerms;
    // The modal is set directly here, so its animation start has to be stamped by hand. Settling
    // then comes before the click, which lands at x 747, y 620.
    app.modalAnim.startTicks = app.now();
    settle();
    harness.click(42 + 610 + 95, 45 + 548 + 27);
    step();
    EXPECT_TRUE(app.galleryTermsAccepted);
    EXPECT_EQ(app.modal, Modal::None);
    EXPECT_EQ(testsupport::readFileBytes(base::join(app.dataDir, "gallery-terms-accepted-v2")),
              (std::vector<std::uint8_t>{'1', '\n'}));

    // The flag is put back to false so that the second click, at x 542 on the same height, can be
    // seen to leave it false. Going back from the terms leads to the library and not to the
    // gallery page behind the dialog.
    app.galleryTermsAccepted = false;
    app.screen = Screen::GalleryPage;
    settle();
    app.modal = Modal::GalleryTerms;
    app.modalAnim.startTicks = app.now();
    settle();
    harness.click(42 + 415 + 85, 45 + 548 + 27);
    step();
    EXPECT_FALSE(app.galleryTermsAccepted);
    EXPECT_EQ(app.modal, Modal::None);
    EXPECT_EQ(app.screen.effective(), Screen::Library);
}

TEST_F(GalleryClient, PagesKeepAHistoryOfSixteenAndBackWalksIt) {
    app.galleryTermsAccepted = true;
    app.enterGallery();
    ASSERT_TRUE(waitForLoad());
    // Opening p1 to p20 after the home page leaves twenty earlier pages: home and p1 to p19. Only
    // the newest sixteen are kept, so p4 is at the front and p19 at the back. None of these pages
    // is seeded, so history grows with navigation even when the load fails.
    for (int i = 1; i <= 20; ++i) {
        app.openGalleryPage("/gallery/p" + std::to_string(i));
        ASSERT_TRUE(waitForLoad());
    }
    ASSERT_EQ(app.galleryPage.history.size(), 16u);
    EXPECT_EQ(app.galleryPage.history.front(), "/gallery/p4");
    EXPECT_EQ(app.galleryPage.history.back(), "/gallery/p19");
    // Reloading the page shown does not grow the history.
    app.openGalleryPage("/gallery/p20");
    ASSERT_TRUE(waitForLoad());
    EXPECT_EQ(app.galleryPage.history.size(), 16u);
    // An unseeded page fails as a page, not as a toast.
    EXPECT_FALSE(app.galleryPage.loaded);
    EXPECT_EQ(app.galleryPage.error, "Not found");

    // Each step back takes the last entry and fetches it again, so sixteen steps run from p19 down
    // to p4 and empty the history.
    for (int i = 19; i >= 4; --i) {
        app.backFromGalleryPage();
        ASSERT_TRUE(waitForLoad());
        EXPECT_EQ(app.galleryPage.path, "/gallery/p" + std::to_string(i));
    }
    // With no history left, going back leaves for the library without a request, which is why p4
    // is still the last path sent.
    app.backFromGalleryPage();
    EXPECT_EQ(app.screen.effective(), Screen::Library);
    const auto sent = paths();
    EXPECT_EQ(sent.back(), "/pelmora/gallery/p4");
}

TEST_F(GalleryClient, PageButtonsOpenListingsWithTheExactPaths) {
    app.galleryTermsAccepted = true;
    ASSERT_TRUE(service_->seed("GET", "/gallery/home", 200, "text/html",
                               markupPage("Home", {{"Latest", "tamberlino:latest"},
                                                   {"Popular", "tamberlino:popular"},
                                                   {"Art", "tamberlino:channel/art"},
                                                   {"About", "/gallery/about"}})));
    ASSERT_TRUE(service_->demo(13, own));
    // Each button test starts by loading the home page again, since the button list belongs to the
    // page last loaded. That is also why homePath recurs in the expected list.
    const auto home = [&] {
        app.enterGallery();
        ASSERT_TRUE(waitForLoad());
    };
    home();
    app.activateGalleryButton(0);
    ASSERT_TRUE(waitForLoad());
    // A page holds six entries, so thirteen notes fill the first page while the total still
    // reports all of them.
    EXPECT_EQ(app.gallery.items.size(), 6u);
    EXPECT_EQ(app.gallery.total, 13);
    home();
    app.activateGalleryButton(1);
    ASSERT_TRUE(waitForLoad());
    home();
    app.activateGalleryButton(2);
    ASSERT_TRUE(waitForLoad());
    EXPECT_EQ(app.gallery.channelTitle, "Art");
    EXPECT_EQ(app.gallery.total, 7);
    // Page and sort are changed directly while the channel stays selected, so the next request has
    // to carry all three values.
    app.gallery.page = 1;
    app.gallery.popular = true;
    app.refreshGallery();
    ASSERT_TRUE(waitForLoad());
    home();
    app.activateGalleryButton(3);
    ASSERT_TRUE(waitForLoad());

    const std::string homePath = "/pelmora/gallery/home?creator=" + own;
    // The order of the query parameters is part of the check. Opening the channel straight after
    // the popular listing sends sort=recent again, so a button does not inherit the sort of the
    // listing before it.
    EXPECT_EQ(paths(), (std::vector<std::string>{
                           homePath, "/pelmora/api/wickmeres?page=0&sort=recent", homePath,
                           "/pelmora/api/wickmeres?page=0&sort=popular", homePath,
                           "/pelmora/api/wickmeres?page=0&sort=recent&channel=art",
                           "/pelmora/api/wickmeres?page=1&sort=popular&channel=art", homePath,
                           "/pelmora/gallery/about?creator=" + own}));
}

TEST_F(GalleryClient, TheRoomSavesAndRestoresTheListing) {
    ASSERT_TRUE(service_->demo(40, own));
    openListing(1);
    ASSERT_EQ(app.gallery.items.size(), 6u);
    app.gallery.selection = 4;
    // The listing and the creator are copied by value because loading a room empties
    // app.gallery.items at once. A reference into it would be left dangling.
    const std::vector<Item> listing = app.gallery.items;
    const std::string creator = app.gallery.items[4].creatorFingerprint;

    app.loadGalleryProfile(creator, Screen::Gallery, 0);
    EXPECT_TRUE(app.gallery.items.empty());
    ASSERT_TRUE(waitForLoad());
    EXPECT_EQ(app.screen.current, Screen::GalleryProfile);
    EXPECT_FALSE(app.galleryProfile.data.username.empty());
    // The room shows its uploads through the same gallery state as the listing, so items and total
    // now describe the room. That is why the listing has to be saved on entry.
    EXPECT_EQ(app.gallery.total, app.galleryProfile.data.uploadCount);
    EXPECT_EQ(app.gallery.items.size(), 6u);
    EXPECT_NE(app.galleryProfile.avatar, nullptr);
    EXPECT_FALSE(shot("gallery-room-with-avatar").empty());
    // Turning a page inside the room is a second profile load. It must not save the room's uploads
    // over the saved listing, or leaving would restore the wrong items.
    app.loadGalleryProfile(creator, Screen::Gallery, 1);
    ASSERT_TRUE(waitForLoad());
    EXPECT_EQ(app.galleryProfile.page, 1);

    app.leaveGalleryProfile();
    EXPECT_EQ(app.gallery.items, listing);
    EXPECT_EQ(app.gallery.selection, 4u);
    EXPECT_EQ(app.gallery.page, 1);
    EXPECT_EQ(app.gallery.total, 40);
    EXPECT_EQ(app.screen.effective(), Screen::Gallery);
    const auto sent = paths();
    // Entry 0 is the listing request from openListing, so entry 1 is the first profile request.
    EXPECT_EQ(sent[1], "/pelmora/api/profiles/" + creator + "?viewer=" + own + "&page=0");
}

TEST_F(GalleryClient, AProfileReplyAfterLeavingTheRoomLeavesTheListingAlone) {
    ASSERT_TRUE(service_->demo(13, own));
    openListing();
    const std::vector<Item> listing = app.gallery.items;
    testsupport::TestGalleryService::Shape late;
    // The delay keeps the reply in flight while the test leaves the room. The reply carries an
    // upload entry starting with zz, so applying it by mistake would change the listing.
    late.delaySeconds = 0.6;
    ASSERT_TRUE(service_->script("/pelmora/api/profiles/", 200,
                                 "PROFILE\tLate\t\t6\t0\t0\t0\t0\t0\t0\t\nUPLOADS\t\nzz\tt\td\ta\tc\tr\tn\t1\t0\t0\t1\t\n",
                                 late));
    app.loadGalleryProfile(listing[0].creatorFingerprint, Screen::Gallery, 0);
    app.leaveGalleryProfile();
    // The listing is compared twice: once right after leaving, and again when the late reply has
    // been received. Without the wait between them the second check could run before there was
    // anything to ignore.
    EXPECT_EQ(app.gallery.items, listing);
    ASSERT_TRUE(waitForLoad());
    EXPECT_EQ(app.gallery.items, listing);
    EXPECT_EQ(app.gallery.total, 13);
    EXPECT_EQ(app.screen.effective(), Screen::Gallery);
}

TEST_F(GalleryClient, ANewCreatorNeverShowsThePreviousAvatar) {
    ASSERT_TRUE(service_->demo(13, own));
    openListing();
    const std::string first = app.gallery.items[0].creatorFingerprint;
    const std::string second = app.gallery.items[1].creatorFingerprint;
    // The test means nothing if both entries share a creator, so it stops here in that case.
    ASSERT_NE(first, second);
    app.loadGalleryProfile(first, Screen::Gallery, 0);
    ASSERT_TRUE(waitForLoad());
    ASSERT_NE(app.galleryProfile.avatar, nullptr);
    app.leaveGalleryProfile();
    app.loadGalleryProfile(second, Screen::Gallery, 0);
    // This is checked before waiting, so the old avatar must go when the new load starts, not when
    // its reply arrives. Otherwise the previous creator's picture would show in the meantime.
    EXPECT_EQ(app.galleryProfile.avatar, nullptr);
    EXPECT_TRUE(app.galleryProfile.data.avatar.empty());
    ASSERT_TRUE(waitForLoad());
}

TEST_F(GalleryClient, CommentsLoadWithTheirDrawings) {
    ASSERT_TRUE(service_->demo(8, own));
    openListing();
    app.gallery.selection = 2;
    const std::string id = app.gallery.items[2].galleryId;
    app.refreshGalleryComments();
    EXPECT_FALSE(app.comments.loaded);
    ASSERT_TRUE(waitForLoad());
    EXPECT_TRUE(app.comments.loaded);
    ASSERT_EQ(app.comments.list.size(), 2u);
    EXPECT_EQ(app.comments.list[0].author, "Odo");
    EXPECT_TRUE(app.comments.list[0].drawing.empty());
    EXPECT_EQ(app.comments.list[1].drawing.size(), 230400u);
    EXPECT_EQ(paths().back(), "/pelmora/api/wickmeres/" + id + "/comments");

    app.screen = Screen::Comments;
    settle();
    // The texture key joins the note id and the comment's index, so the second comment ends in 1.
    // The count is checked first because operator[] would insert a null entry for a missing key.
    EXPECT_EQ(app.comments.textures.count("gallery-comment:" + id + ":1"), 1u);
    EXPECT_NE(app.comments.textures["gallery-comment:" + id + ":1"], nullptr);
    EXPECT_FALSE(shot("gallery-comments-drawn").empty());
}

TEST_F(GalleryClient, FailedAndShapedListingReplies) {
    app.galleryTermsAccepted = true;
    ASSERT_TRUE(service_->demo(13, own));
    // A scripted reply answers one request and is then used up. Each part below therefore scripts
    // its own, and the last openListing, with none left, gets the thirteen demo notes.
    ASSERT_TRUE(service_->script("/pelmora/api/wickmeres", 503, "Gallery is resting"));
    openListing();
    EXPECT_TRUE(app.gallery.items.empty());
    EXPECT_EQ(app.gallery.status, "Gallery is resting");
    EXPECT_EQ(app.toast.text, "Gallery is resting");

    testsupport::TestGalleryService::Shape cut;
    // The cut reply starts with a plausible TOTAL line, so this shows that a partly received body
    // is reported as an error and not parsed. The rfind call at position 0 is a starts-with test.
    cut.cut = true;
    ASSERT_TRUE(service_->script("/pelmora/api/wickmeres", 200, "TOTAL\t1\n" + std::string(4000, 'x'), cut));
    openListing();
    EXPECT_TRUE(app.gallery.items.empty());
    EXPECT_EQ(app.gallery.status.rfind("Could not read the Gallery response", 0), 0u) << app.gallery.status;

    testsupport::TestGalleryService::Shape trickle;
    // Here the body arrives slowly but completely, so it must be put together and accepted. A
    // total of zero gives the empty-gallery message and no error.
    trickle.trickleSeconds = 0.002;
    ASSERT_TRUE(service_->script("/pelmora/api/wickmeres", 200, "TOTAL\t0\n", trickle));
    openListing();
    EXPECT_EQ(app.gallery.status, "No Tamberlinos have been shared yet.");

    openListing();
    EXPECT_EQ(app.gallery.items.size(), 6u);
    EXPECT_EQ(app.gallery.status, "");
}

TEST_F(GalleryClient, AFailedCommentFetchSaysSoAndItsRetryLoadsThem) {
    ASSERT_TRUE(service_->demo(8, own));
    openListing();
    app.gallery.selection = 2;
    const std::string html = "<html>\r\n<head><title>502 Bad Gateway</title></head>\r\n<body>down</body></html>\r\n";
    ASSERT_TRUE(service_->script("/pelmora/api/wickmeres/" + app.gallery.items[2].galleryId + "/comments", 502, html));
    app.openGalleryComments(app.gallery.items[2].galleryId);
    const auto settled = [&] {
        // The loop ends on success, on an error or after twenty seconds, whichever is first. A
        // timeout is not reported here; it shows up in the expectations that follow.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!app.comments.loaded && app.comments.error.empty() && std::chrono::steady_clock::now() < deadline) {
            step();
        }
        settle();
    };
    settled();
    EXPECT_FALSE(app.comments.loaded);
    // The message takes its reason from the page's title, and the status code that begins the
    // title is not repeated.
    EXPECT_EQ(app.comments.error, "Gallery returned HTTP 502: Bad Gateway");
    EXPECT_EQ(app.screen.effective(), Screen::Comments);
    EXPECT_FALSE(shot("gallery-comments-failed").empty());

    harness.click(520 + 120, 345 + 24);  // Retry
    step();
    // This only waits for the new reply if the retry has already cleared the old error; with the
    // error still set, the loop would end at once.
    settled();
    EXPECT_TRUE(app.comments.loaded);
    EXPECT_TRUE(app.comments.error.empty());
    EXPECT_EQ(app.comments.list.size(), 2u);
}

TEST_F(GalleryClient, AListingPagePastTheEndStepsBackToTheLastPage) {
    struct Case {
        int notes;
        std::int32_t asked;
        std::int32_t shown;
        std::size_t entries;
    };
    // With six notes to a page, thirteen notes end on page 2 with one entry, so page 4 steps back
    // to 2. Twelve fill pages 0 and 1 exactly, so page 2 steps back to 1. No notes gives page 0,
    // and the last case asks for a valid page and stays there.
    for (const Case c : {Case{13, 4, 2, 1}, Case{12, 2, 1, 6}, Case{0, 3, 0, 0}, Case{13, 2, 2, 1}}) {
        SCOPED_TRACE(std::to_string(c.notes) + " notes, page " + std::to_string(c.asked));
        ASSERT_TRUE(service_->clear());
        ASSERT_TRUE(service_->demo(c.notes, own));
        openListing(c.asked);
        // openListing has waited for the page asked for; stepping back makes another request, and
        // this waits for that one before the results are read.
        ASSERT_TRUE(waitForLoad());
        EXPECT_EQ(app.gallery.page, c.shown);
        EXPECT_EQ(app.gallery.items.size(), c.entries);
        EXPECT_EQ(app.gallery.status, c.entries == 0 ? "No Tamberlinos have been shared yet." : "");
        const auto sent = paths();
        // The trailing ampersand keeps page=1 from also matching page=10.
        EXPECT_NE(sent.back().find("page=" + std::to_string(c.shown) + "&"), std::string::npos) << sent.back();
    }
    EXPECT_FALSE(shot("gallery-listing-stepped-back").empty());
}

TEST_F(GalleryClient, AProxysErrorPageShowsAsItsStatus) {
    app.galleryTermsAccepted = true;
    const std::string html = "<html>\r\n<head><title>502 Bad Gateway</title></head>\r\n<body>\r\n<center><h1>502 Bad "
                             "Gateway</h1></center>\r\n<hr><center>proxy</center>\r\n</body>\r\n</html>\r\n";
    ASSERT_TRUE(service_->script("/pelmora/api/wickmeres", 502, html));
    openListing();
    EXPECT_EQ(app.gallery.status, "Gallery returned HTTP 502: Bad Gateway");
    harness.advance(3000);  // past the toast
    EXPECT_FALSE(shot("gallery-listing-502").empty());

    // The same error body is handled the same way for a markup page, except that the message goes
    // to the page's own error and loaded stays false.
    ASSERT_TRUE(service_->script("/pelmora/gallery/about", 502, html));
    app.openGalleryPage("/gallery/about");
    ASSERT_TRUE(waitForLoad());
    EXPECT_FALSE(app.galleryPage.loaded);
    EXPECT_EQ(app.galleryPage.error, "Gallery returned HTTP 502: Bad Gateway");
    harness.advance(3000);
    EXPECT_FALSE(shot("gallery-page-502").empty());
}

// Missing consent does not stop the request itself: both loads finish. The dialog belongs to the
// listing screen, so the same load made from the library must not raise it.
TEST_F(GalleryClient, AListingLoadOnTheListingScreenAsksForTheTerms) {
    ASSERT_TRUE(service_->demo(3, own));
    app.galleryTermsAccepted = false;
    app.screen = Screen::Gallery;
    app.refreshGallery();
    ASSERT_TRUE(waitForLoad());
    EXPECT_EQ(app.modal, Modal::GalleryTerms);
    app.modal = Modal::None;
    app.screen = Screen::Library;
    settle();
    app.refreshGallery();
    ASSERT_TRUE(waitForLoad());
    EXPECT_EQ(app.modal, Modal::None);
}

TEST_F(GalleryClient, ScreenshotsOfTheHomePageAndAFullListing) {
    ASSERT_TRUE(service_->seed(
        "GET", "/gallery/home", 200, "text/html",
        markupPage("Home", {{"Latest", "tamberlino:latest"}, {"Popular", "tamberlino:popular"},
                            {"Channels", "/gallery/channels"}, {"My room", "tamberlino:profile"},
                            {"Link", "tamberlino:link"}, {"About", "/gallery/about"}},
                   "<meta name=\"creator-name\" content=\"Mira\"/>")));
    ASSERT_TRUE(service_->demo(13, own));
    app.galleryTermsAccepted = true;
    app.enterGallery();
    ASSERT_TRUE(waitForLoad());
    EXPECT_FALSE(shot("gallery-home").empty());
    app.activateGalleryButton(0);
    ASSERT_TRUE(waitForLoad());
    ASSERT_EQ(app.gallery.items.size(), 6u);
    EXPECT_FALSE(shot("gallery-listing-six").empty());
    // Previews are cached under the note id. A missing one fails here as well, since operator[]
    // yields null for an unknown key.
    for (const Item& item : app.gallery.items) EXPECT_NE(app.imageCache["gallery-preview:" + item.galleryId], nullptr);
}

}  // namespace
