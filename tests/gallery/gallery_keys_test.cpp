// The gallery screens' keys and buttons, with a harness whose requests never leave the process.
#include <gtest/gtest.h>

#include "app/keys_fixture.h"
#include "base/paths.h"
#include "note/ids.h"
#include "support/file_bytes.h"

namespace {

using namespace PadButton;

// A load that looks busy without a worker: nothing may start or change page meanwhile.
struct BusyListing : KeysFixture {
    BusyListing() {
        show(Screen::Gallery);
        app.galleryTermsAccepted = true;
        // Nine items are more than the six cards drawn. A total of 40 gives pages 0 to 6, so page
        // 2 has neighbours on both sides and a paging key would visibly move if the busy flag did
        // not hold it back.
        app.gallery.items.resize(9);
        app.gallery.total = 40;
        app.gallery.page = 2;
        app.gallery.selection = 4;
        app.galleryLoad.busy = true;
        app.galleryLoad.path = "/api/wickmeres?page=2&sort=recent";
    }
    // The flag was set by hand with no worker to clear it, so it is dropped here, before the base
    // fixture is torn down.
    ~BusyListing() { app.galleryLoad.busy = false; }
    void expectUnchanged() {
        EXPECT_EQ(app.gallery.page, 2);
        EXPECT_FALSE(app.gallery.popular);
        EXPECT_EQ(app.galleryLoad.path, "/api/wickmeres?page=2&sort=recent");
        // The null thread shows that no worker was started, which an unchanged path alone would
        // not prove.
        EXPECT_EQ(app.galleryLoad.thread, nullptr);
    }
};

TEST(GalleryListingKeys, PagingKeysDoNothingWhileALoadIsBusy) {
    BusyListing f;
    f.press(ZL);
    f.press(ZR);
    f.expectUnchanged();
    EXPECT_EQ(f.app.gallery.selection, 4u);
}

TEST(GalleryListingKeys, PagingButtonsDoNothingWhileALoadIsBusy) {
    BusyListing f;
    // A frame is drawn before the first click, and another after each click so that it is handled
    // before the state is checked.
    f.harness.advance(20);
    f.harness.frame();
    f.harness.present();
    // "<", ">" and the sort toggle.
    for (const auto& [x, y] : {std::pair{55, 366}, std::pair{1225, 366}, std::pair{177, 64}}) {
        f.harness.click(x, y);
        f.harness.advance(20);
        f.harness.frame();
        f.harness.present();
        f.expectUnchanged();
    }
    // The empty page's Refresh.
    f.app.gallery.items.clear();
    f.harness.click(640, 424);
    f.harness.advance(20);
    f.harness.frame();
    f.harness.present();
    f.expectUnchanged();
}

// Thirteen notes at six to a page give pages 0 to 2. ZL on page 0 and ZR on page 2 therefore
// change nothing, while the step from 1 to 2 also puts the selection back on the first card.
TEST(GalleryListingKeys, TriggersTurnPagesWithinTheTotal) {
    KeysFixture f;
    f.show(Screen::Gallery);
    f.app.gallery.total = 13;
    f.press(ZL);
    EXPECT_EQ(f.app.gallery.page, 0);
    f.app.gallery.page = 1;
    f.app.gallery.selection = 4;
    f.press(ZR);
    EXPECT_EQ(f.app.gallery.page, 2);
    EXPECT_EQ(f.app.gallery.selection, 0u);
    EXPECT_EQ(f.app.gallery.status, "Loading Gallery\xE2\x80\xA6");
    EXPECT_EQ(f.app.galleryLoad.path, "/api/wickmeres?page=2&sort=recent");
    f.press(ZR);
    EXPECT_EQ(f.app.gallery.page, 2);
}

// The cards lie in rows of three. From 4, Down would reach 7, which exists among the nine items
// but is not drawn, so the selection stays. Right stops at 5, and Up takes 5 to 2.
TEST(GalleryListingKeys, ArrowsStayOnTheSixDrawnCards) {
    KeysFixture f;
    f.show(Screen::Gallery);
    f.app.gallery.items.resize(9);
    f.app.gallery.selection = 4;
    f.press(Down);
    EXPECT_EQ(f.app.gallery.selection, 4u);
    f.press(Right);
    f.press(Right);
    EXPECT_EQ(f.app.gallery.selection, 5u);
    f.press(Up);
    EXPECT_EQ(f.app.gallery.selection, 2u);
    f.press(A);
    EXPECT_EQ(f.app.screen.target, Screen::GalleryDetails);
}

TEST(GalleryListingKeys, BAndTheBackButtonBothForgetTheSavedListing) {
    KeysFixture f;
    f.show(Screen::Gallery);
    f.app.galleryProfile.listingSaved = true;
    f.press(B);
    EXPECT_FALSE(f.app.galleryProfile.listingSaved);
    EXPECT_EQ(f.app.screen.target, Screen::GalleryPage);

    KeysFixture g;
    g.show(Screen::Gallery);
    g.app.galleryProfile.listingSaved = true;
    // The two ways back differ under load: the saved listing is dropped either way, but the screen
    // must not change while a load is busy.
    g.app.galleryLoad.busy = true;  // the button still forgets it, but stays
    g.harness.advance(20);
    g.harness.frame();
    g.harness.present();
    g.harness.click(71, 652);
    g.harness.advance(20);
    g.harness.frame();
    g.harness.present();
    EXPECT_FALSE(g.app.galleryProfile.listingSaved);
    EXPECT_EQ(g.app.screen.effective(), Screen::Gallery);
    g.app.galleryLoad.busy = false;
}

TEST(GalleryLoadSlot, StartRefusesWhileBusyOrAWorkerExists) {
    KeysFixture f;
    f.app.galleryLoad.busy = true;
    f.app.startGalleryLoad(GalleryLoadKind::Page, "/gallery/other", {1, 2, 3});
    // A refused start must leave no trace: no path, body or worker, and no loading depth that
    // nothing would later bring back down.
    EXPECT_EQ(f.app.galleryLoad.path, "");
    EXPECT_TRUE(f.app.galleryLoad.body.empty());
    EXPECT_EQ(f.app.galleryLoad.thread, nullptr);
    EXPECT_EQ(f.app.loading.depth, 0);
    f.app.galleryLoad.busy = false;

    // A worker that has not been joined yet blocks a new load just the same.
    SDL_Thread* const fake = reinterpret_cast<SDL_Thread*>(&f);
    // The pointer only serves as a non-null value and does not refer to a real thread. It must be
    // set back to null before the fixture ends, so that nothing tries to join it.
    f.app.galleryLoad.thread = fake;
    f.app.startGalleryLoad(GalleryLoadKind::Page, "/gallery/other", {});
    EXPECT_EQ(f.app.galleryLoad.path, "");
    EXPECT_FALSE(f.app.galleryLoad.busy);
    f.app.galleryLoad.thread = nullptr;
}

TEST(GalleryNavigation, RoomFingerprintsMustBeExact) {
    KeysFixture f;
    f.show(Screen::Gallery);
    const std::string own = dulk::identityFingerprint(f.app.user.identity.publicIdentity);
    // A fingerprint is 64 lowercase hex digits. The first two samples are one character short and
    // one too long, the third is upper case. The last is exactly 64 long (60 plus 4), so only its
    // characters rule it out; this matters because the value becomes part of a request path.
    for (const std::string& bad : {std::string(63, 'a'), std::string(65, 'a'), std::string(64, 'A'),
                                   std::string(60, 'a') + "/../"}) {
        // The toast is cleared on each pass, so the message found must come from this sample and
        // not from the one before.
        f.app.toast.text.clear();
        f.app.loadGalleryProfile(bad, Screen::Gallery, 0);
        EXPECT_EQ(f.app.toast.text, "This creator has no room yet") << bad;
        // The refusal comes before the listing is saved, so a bad fingerprint leaves nothing to
        // restore.
        EXPECT_FALSE(f.app.galleryProfile.listingSaved);
        EXPECT_EQ(f.app.galleryLoad.thread, nullptr);
    }
    EXPECT_EQ(own.size(), 64u);
}

TEST(GalleryPageKeys, ChannelsPageMovesInTwoColumns) {
    KeysFixture f;
    f.show(Screen::GalleryPage);
    // The layout follows the path. On the channels page Right moves by one and Down by two, giving
    // 0, 1, 3. On another page there is one column, so Right does nothing and Down goes from 3 to
    // 4.
    f.app.galleryPage.path = "/gallery/channels";
    f.app.galleryPage.loaded = true;
    f.app.galleryPage.page.buttons.resize(5);
    f.app.galleryPage.selection = 0;
    f.press(Right);
    EXPECT_EQ(f.app.galleryPage.selection, 1u);
    f.press(Down);
    EXPECT_EQ(f.app.galleryPage.selection, 3u);
    f.app.galleryPage.path = "/gallery/about";
    f.press(Right);
    EXPECT_EQ(f.app.galleryPage.selection, 3u);
    f.press(Down);
    EXPECT_EQ(f.app.galleryPage.selection, 4u);
}

TEST(GalleryRoomKeys, TheOwnRoomEditsItsBioWithYAndBlocksNothing) {
    KeysFixture f;
    f.show(Screen::GalleryProfile);
    f.app.galleryProfile.isOwn = true;
    f.app.galleryProfile.data.bio = "Hello";
    f.press(X);
    EXPECT_EQ(f.app.modal, Modal::None);
    f.press(Y);  // not before the room has loaded
    EXPECT_EQ(f.app.modal, Modal::None);
    f.app.galleryProfile.loaded = true;
    f.press(Y);
    EXPECT_EQ(f.app.modal, Modal::TextEntry);
    EXPECT_EQ(f.app.textEntry.kind, TextEntryKind::GalleryBio);
    EXPECT_EQ(f.app.textEntry.text, "Hello");
    // Opening the text entry turns on SDL text input, which is state of the whole process, so it
    // is stopped here and not left on for later tests.
    SDL_StopTextInput();
}

TEST(GalleryKeys, TheOwnNoteOffersRemovalAndARoomUploadReturnsToTheRoom) {
    KeysFixture f;
    f.show(Screen::GalleryDetails);
    f.app.gallery.items.resize(2);
    f.app.gallery.items[0].galleryId = "a";
    f.app.gallery.items[1].galleryId = "b";
    f.app.gallery.selection = 3;  // taken modulo the count: entry 1
    f.app.gallery.items[1].creatorFingerprint = dulk::identityFingerprint(f.app.user.identity.publicIdentity);
    // The choice starts at 1 to show that opening the dialog puts it back to 0, the choice that
    // cancels.
    f.app.modalSelection = 1;
    f.press(X);
    EXPECT_EQ(f.app.modal, Modal::RemoveFromGallery);
    EXPECT_EQ(f.app.modalSelection, 0);
    f.app.modal = Modal::None;
    // This flag marks details opened from a room. B uses it up and returns to the room, so it
    // cannot steer a later visit.
    f.app.galleryProfile.openedUpload = true;
    f.press(B);
    EXPECT_FALSE(f.app.galleryProfile.openedUpload);
    EXPECT_EQ(f.app.screen.target, Screen::GalleryProfile);
}

TEST(CommentKeys, ScrollStopsAtTheTopAndXClearsThePad) {
    KeysFixture f;
    f.show(Screen::Comments);
    f.app.comments.scroll = 50;
    f.press(Up);
    // One step is 90, as the next press shows, so Up from 50 would give -40 and is held at 0.
    EXPECT_EQ(f.app.comments.scroll, 0);
    f.press(Down);
    EXPECT_EQ(f.app.comments.scroll, 90);
    f.app.input.wheel = 2;
    // A press of no buttons still runs the input handling, so the wheel alone scrolls. A positive
    // value moves up, and from 90 it again stops at 0.
    f.press(0);
    EXPECT_EQ(f.app.comments.scroll, 0);
    f.app.input.wheel = 0;
    KeysFixture g;
    g.show(Screen::PostComment);
    g.app.comments.drawing[5] = 1;
    // The dirty flag is cleared first, so it can only be true afterwards if clearing the pad set
    // it; otherwise the old strokes could stay visible.
    g.app.comments.drawingDirty = false;
    g.press(X);
    EXPECT_EQ(g.app.comments.drawing[5], 0);
    EXPECT_TRUE(g.app.comments.drawingDirty);
}

TEST(DialogKeys, TheChannelDialogTakesOnlyBWhileLoadingAndPostingWithBothButtonsLocks) {
    KeysFixture f;
    f.app.modal = Modal::ChooseChannel;
    f.app.galleryLoad.busy = true;
    // Both buttons arrive in one press, and neither may act while the channels are loading. B
    // still closes the dialog, so a slow load does not trap the user.
    f.press(A | Right);
    EXPECT_EQ(f.app.modal, Modal::ChooseChannel);
    EXPECT_EQ(f.app.galleryPost.channel, 0u);
    f.press(B);
    EXPECT_EQ(f.app.modal, Modal::None);
    f.app.modal = Modal::ChooseChannel;
    f.app.galleryLoad.busy = false;
    f.app.galleryPost.channels = {{"Art", "/gallery/channel?id=1"}, {"Fun", "/gallery/channel?id=2"}};
    f.app.galleryPost.channel = 1;
    f.press(A);
    EXPECT_EQ(f.app.modal, Modal::PostToGallery);
    // B steps back to the channel choice here instead of closing everything, as it did in the
    // channel dialog.
    f.press(B);
    EXPECT_EQ(f.app.modal, Modal::ChooseChannel);
    f.app.modal = Modal::PostToGallery;
    f.press(X | Y);
    EXPECT_EQ(f.app.modal, Modal::None);
}

TEST(DialogKeys, RemoveFromGalleryTogglesItsChoiceAndCancelsOnTheFirst) {
    KeysFixture f;
    f.app.modal = Modal::RemoveFromGallery;
    // There are two choices, so Left from 0 wraps to 1 and Right from 1 returns to 0, where A
    // cancels.
    f.press(Left);
    EXPECT_EQ(f.app.modalSelection, 1);
    f.press(Right);
    EXPECT_EQ(f.app.modalSelection, 0);
    f.press(A);
    EXPECT_EQ(f.app.modal, Modal::None);
}

TEST(DialogKeys, AcceptingTheGalleryTermsWritesTheMarkerFile) {
    KeysFixture f;
    f.app.modal = Modal::GalleryTerms;
    f.press(A);
    EXPECT_TRUE(f.app.galleryTermsAccepted);
    EXPECT_EQ(f.app.modal, Modal::None);
    const auto bytes = testsupport::readFileBytes(base::join(f.app.dataDir, "gallery-terms-accepted-v2"));
    // The marker is the digit 1 and a newline, the same bytes that clicking the button writes.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "1\n");
    f.app.modal = Modal::GalleryTerms;
    f.press(B);
    EXPECT_EQ(f.app.modal, Modal::None);
    EXPECT_EQ(f.app.screen.target, Screen::Library);
}

}  // namespace
