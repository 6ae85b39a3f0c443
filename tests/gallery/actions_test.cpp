// The gallery actions, the note upload and the gallery details against the test gallery service on
// 127.0.0.1, through the real HTTPS layer. The service checks every signature on its own: request
// signatures, the public signature of an uploaded note and the link-history signatures.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "app/util.h"
#include "base/paths.h"
#include "gallery/encoding.h"
#include "gallery/hosts.h"
#include "gallery/identity_file.h"
#include "library/library_fixtures.h"
#include "note/ids.h"
#include "note/signed_file.h"
#include "platform/services.h"
#include "support/app_harness.h"
#include "support/file_bytes.h"
#include "support/file_size_limit.h"
#include "support/gallery_service.h"
#include "service_fixture.h"
#include "support/note_builders.h"
#include "support/temp_folder.h"

namespace {

using testsupport::jsonString;

// One request of the service's log.
struct Logged {
    std::string method;
    std::string path;
    std::string body;
    // The service's own finding about the request, apart from whether signature headers were sent
    // at all. The underscore is there because the plain word is a C++ keyword.
    bool signed_ = false;
    int status = 0;
    bool hasSignatureHeaders = false;
};

// Reads two digits at a time, so "6869" becomes the two bytes of "hi". An odd digit at the end is
// left out, and a pair that does not begin with a hex digit makes stoul throw.
std::vector<std::uint8_t> hexBytes(const std::string& hex) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        out.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    }
    return out;
}

// Buttons travel as link elements in the head, and the channel list is read from them. Labels and
// targets go in unescaped, so they must not contain quotes.
std::string markupPage(const std::string& title, const std::vector<std::pair<std::string, std::string>>& buttons) {
    std::string page = "<html data-tamberlino=\"1\"><head><title>" + title + "</title>";
    for (const auto& [label, target] : buttons) {
        page += "<link rel=\"button\" data-label=\"" + label + "\" href=\"" + target + "\"/>";
    }
    return page + "</head><body><h1>" + title + "</h1></body></html>";
}

// A listing row of the service's content.
std::string noteJson(const std::string& id, const std::string& title, const std::string& fingerprint,
                     std::uint64_t updated, int coins = 0, const std::string& noteId = "") {
    // The fingerprint decides whose note this is for the removal tests: the user's own or kOther.
    // A larger updated value puts the note nearer the top of the recent listing. The other creator
    // fields are the same for every row.
    return "{\"id\":" + jsonString(id) + ",\"title\":" + jsonString(title) +
           ",\"description\":\"A loop\",\"author\":\"Mira Maker\",\"creator_wkid\":\"ABCDEF0123456789\"" +
           ",\"root\":\"1111111111111111\",\"note\":" + jsonString(noteId) + ",\"updated\":" +
           std::to_string(updated) + ",\"coins\":" + std::to_string(coins) + ",\"views\":12,\"preview\":\"generate\"" +
           ",\"fingerprint\":" + jsonString(fingerprint) + ",\"locked\":false}";
}

// Runs the app against a local gallery service and checks both sides: what the app shows, and what
// the service logged. A typical test puts content on the service, loads it with showListing, acts
// by key, click or direct call, waits with waitForLoad and then looks at last() or requests().
class GalleryActions : public GalleryServiceTest {
protected:

    void SetUp() override {
        startApp();
        app.galleryTermsAccepted = true;
        settle();
        // Read after startApp, because the identity belongs to the running app.
        own = dulk::identityFingerprint(app.user.identity.publicIdentity);
    }

    // Key down and key up each get a step of their own, so the app sees a complete press and the
    // key is free again for the next one.
    void press(SDL_Keycode key) {
        harness.key(key, true);
        step();
        harness.key(key, false);
        step();
    }
    void click(int x, int y) {
        harness.click(x, y);
        step();
    }
    // The picture is taken between drawing and presenting, since SDL does not promise that the
    // drawn frame is still readable after a present.
    std::string shot(const std::string& name) {
        harness.advance(20);
        harness.frame();
        const std::string path = harness.screenshot(name);
        harness.present();
        return path;
    }
    // The service's log, read field by field: its bodies are too long for a regular expression.
    std::vector<Logged> requests() {
        std::vector<Logged> found;
        const std::string log = service_->log();
        // A missing key gives the end of the log, so the lookups after it find nothing either and
        // the entry keeps empty or zero values instead of reading out of range.
        const auto after = [&](std::size_t from, const std::string& key) {
            const std::size_t at = log.find(key, from);
            return at == std::string::npos ? log.size() : at + key.size();
        };
        // Without the end character the rest of the log is returned.
        const auto until = [&](std::size_t from, char end) { return log.substr(from, log.find(end, from) - from); };
        // The opening of an entry serves as the marker. Bodies are logged as hex digits, so text
        // sent in a body cannot be mistaken for a new entry or a key.
        for (std::size_t at = log.find("{\"method\": \""); at != std::string::npos;
             at = log.find("{\"method\": \"", at + 1)) {
            Logged entry;
            std::size_t p = after(at, "{\"method\": \"");
            entry.method = until(p, '"');
            p = after(p, "\"path\": \"");
            entry.path = until(p, '"');
            const std::size_t headers = after(p, "\"headers\": ");
            p = after(headers, "\"body_hex\": ");
            // Looks only at the part between the two keys, which belongs to this request's
            // headers.
            entry.hasSignatureHeaders = log.substr(headers, p - headers).find("X-WKNX") != std::string::npos;
            // A body that is not logged as a quoted string leaves entry.body empty.
            if (p < log.size() && log[p] == '"') {
                const std::vector<std::uint8_t> body = hexBytes(until(p + 1, '"'));
                entry.body.assign(body.begin(), body.end());
            }
            p = after(p, "\"signed\": ");
            entry.signed_ = log.compare(p, 4, "true") == 0;
            p = after(p, "\"status\": ");
            // atoi stops at the first character that is not a digit, so the rest of the entry does
            // no harm.
            entry.status = std::atoi(log.c_str() + std::min(p, log.size()));
            // Challenge requests go along with signing and would upset the counts and last(), so
            // they are left out.
            if (entry.path != "/pelmora/api/auth/challenge") found.push_back(entry);
        }
        return found;
    }
    Logged last() {
        const auto all = requests();
        // With nothing logged this is a blank entry, so a comparison of its path fails instead of
        // reading past the list.
        return all.empty() ? Logged{} : all.back();
    }

    // The gallery's content, then the listing loaded on the listing screen.
    void showListing(const std::vector<std::string>& notes, const std::string& profiles = "{}", int page = 0) {
        // Replaces the service's whole content and then loads it, which adds one listing request
        // to the log. A failed assertion in here ends only this helper, not the test that called
        // it.
        std::string json = "{\"notes\":[";
        for (std::size_t i = 0; i < notes.size(); ++i) json += (i ? "," : "") + notes[i];
        ASSERT_TRUE(service_->content(json + "],\"profiles\":" + profiles + "}"));
        // Has to be set before the refresh, because the page number goes into the request.
        app.gallery.page = page;
        app.screen = Screen::Gallery;
        app.refreshGallery();
        ASSERT_TRUE(waitForLoad());
    }
    // The details of the listed entry at index, entered as the listing's A key does.
    void enterDetails(std::uint64_t index) {
        app.gallery.selection = index;
        press(SDLK_RETURN);
        settle();
        ASSERT_EQ(app.screen.current, Screen::GalleryDetails);
    }
    // A note's signed bytes as the gallery would store them.
    std::vector<std::uint8_t> signedNote(const dulk::Document& note, std::uint8_t seed = 3) {
        // The file is only a way to the bytes: it is overwritten by each call and read back at
        // once. The seed picks the fixed identity that signs.
        const std::string path = files_.file("note.dulk");
        std::string error;
        EXPECT_TRUE(dulk::savePublicSignedFile(path, note, testsupport::fixedIdentity(seed), error)) << error;
        return testsupport::readFileBytes(path);
    }
    std::vector<std::string> uploadLeftovers() const {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(app.dataDir)) {
            const std::string name = entry.path().filename().string();
            // Position 0 makes rfind a test for the prefix. The temporary upload copies lie in the
            // data folder under this name.
            if (name.rfind(".gallery-upload-", 0) == 0) found.push_back(name);
        }
        return found;
    }

    std::string own;
    testsupport::TempFolder files_;
};

// As long as a real fingerprint in hex, and used for notes that are not the user's own.
const std::string kOther = std::string(64, 'b');

// ---- coins

TEST_F(GalleryActions, ACoinReplySetsTheCountOrKeepsItWithoutDigits) {
    showListing({noteJson("n1", "First", kOther, 100, 3)});
    struct Case {
        const char* reply;
        int coins;
    };
    // The order matters: "ok" has no digits and must keep the 7 left by the first case, and "-2"
    // then has to end at 0 rather than below it.
    for (const Case c : {Case{"7", 7}, Case{"ok", 7}, Case{"-2", 0}}) {
        SCOPED_TRACE(c.reply);
        ASSERT_TRUE(service_->seed("POST", "/api/wickmeres/n1/coins", 200, "text/plain", c.reply));
        press(SDLK_y);  // Y on the listing
        ASSERT_TRUE(waitForLoad());
        EXPECT_EQ(app.gallery.items[0].coins, c.coins);
        EXPECT_EQ(app.toast.text, "Coin added");
        const Logged coin = last();
        EXPECT_EQ(coin.path, "/pelmora/api/wickmeres/n1/coins");
        EXPECT_TRUE(coin.signed_);
        EXPECT_EQ(coin.status, 200);
        EXPECT_EQ(coin.body, "");
    }
    // A scripted reply overrides a seeded one for a single request, and its path is written with
    // the service's prefix.
    ASSERT_TRUE(service_->script("/pelmora/api/wickmeres/n1/coins", 500, "no coins today"));
    press(SDLK_y);
    ASSERT_TRUE(waitForLoad());
    EXPECT_EQ(app.gallery.items[0].coins, 0);
    EXPECT_EQ(app.toast.text, "no coins today");
}

// ---- the details keep to the note they were entered for

TEST_F(GalleryActions, DetailsActOnTheNoteEnteredForAfterTheListingReloads) {
    showListing({noteJson("n1", "First", kOther, 300), noteJson("n2", "Second", kOther, 200)});
    // Shown is the note itself and not just its place in the list, which the reload below puts to
    // the test.
    enterDetails(1);
    EXPECT_EQ(app.gallery.shown.galleryId, "n2");
    // The listing reloads while the details are open: the note moves to the top.
    ASSERT_TRUE(service_->content("{\"notes\":[" + noteJson("n2", "Second", kOther, 400) + "," +
                                  noteJson("n1", "First", kOther, 300) + "]}"));
    app.refreshGallery();
    ASSERT_TRUE(waitForLoad());
    // Index 1 now belongs to n1, so acting on the selected index would send the coin to the wrong
    // note.
    EXPECT_EQ(app.gallery.items[1].galleryId, "n1");
    click(796 + 80, 635 + 25);  // Add Coin
    ASSERT_TRUE(waitForLoad());
    EXPECT_EQ(last().path, "/pelmora/api/wickmeres/n2/coins");
    EXPECT_EQ(app.gallery.items[0].coins, 1);

    // Gone from the listing: nothing is sent.
    ASSERT_TRUE(service_->content("{\"notes\":[" + noteJson("n1", "First", kOther, 300) + "]}"));
    app.refreshGallery();
    ASSERT_TRUE(waitForLoad());
    const std::size_t before = requests().size();
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{876, 660}, {1160, 660}, {1020, 660}, {1130, 60}}) {
        // Cleared before each click, since the same message from the previous button would
        // otherwise pass the check.
        app.toast.text.clear();
        click(x, y);
        EXPECT_EQ(app.toast.text, "This Tamberlino is no longer listed") << x;
        EXPECT_EQ(app.screen.effective(), Screen::GalleryDetails);
    }
    press(SDLK_RETURN);
    EXPECT_EQ(requests().size(), before);
    EXPECT_EQ(app.note.open, false);
}

TEST_F(GalleryActions, WatchingAnIndexPastTheEndDoesNothing) {
    showListing({noteJson("n1", "First", kOther, 300)});
    // With one entry, 1 is the first index past the end and 5 lies well beyond it. Neither may
    // change the selection or send a request.
    app.openGalleryItem(1);
    app.openGalleryItem(5);
    EXPECT_TRUE(requests().size() == 1);  // the listing only
    EXPECT_EQ(app.gallery.selection, 0u);
}

// ---- relationships

TEST_F(GalleryActions, FollowUnfollowAndBlockChangeTheShownCounts) {
    showListing({noteJson("n1", "First", kOther, 300)},
                "{\"" + kOther + "\":{\"name\":\"Mira\",\"bio\":\"hi\",\"followers\":0}}");
    app.loadGalleryProfile(kOther, Screen::Gallery, 0);
    ASSERT_TRUE(waitForLoad());
    // A reference into the app's state, so the checks in the loop see each update without fetching
    // it again.
    const GalleryProfileData& data = app.galleryProfile.data;
    ASSERT_EQ(data.username, "Mira");
    struct Case {
        const char* action;
        int followers;
        bool following;
        bool blocked;
    };
    // The cases build on each other. A second unfollow leaves the count at 0 instead of -1,
    // blocking ends the following but leaves the follower count at 1, and unblocking does not
    // bring the following back.
    for (const Case c : {Case{"follow", 1, true, false}, Case{"unfollow", 0, false, false},
                         Case{"unfollow", 0, false, false}, Case{"follow", 1, true, false},
                         Case{"block", 1, false, true}, Case{"unblock", 1, false, false}}) {
        SCOPED_TRACE(c.action);
        app.updateGalleryRelationship(c.action);
        ASSERT_TRUE(waitForLoad());
        EXPECT_EQ(last().body, std::string("action=") + c.action + "&target=" + kOther);
        EXPECT_TRUE(last().signed_);
        EXPECT_EQ(last().status, 200);
        EXPECT_EQ(data.followers, c.followers);
        EXPECT_EQ(data.following, c.following);
        EXPECT_EQ(data.blocked, c.blocked);
    }
    // An empty error body leaves no text to show, so the toast falls back to the status code. The
    // relationship on screen stays as it was.
    ASSERT_TRUE(service_->script("/pelmora/api/profiles/relationship", 403, ""));
    app.updateGalleryRelationship("follow");
    ASSERT_TRUE(waitForLoad());
    EXPECT_EQ(app.toast.text, "Gallery returned HTTP 403");
    EXPECT_EQ(data.followers, 1);
    EXPECT_FALSE(data.following);
}

// ---- removal

TEST_F(GalleryActions, RemovingTheOnlyEntryOfTheThirdPageStepsBackAPage) {
    std::vector<std::string> notes;
    // Six entries fit on a page, so thirteen leave one on page 2. Note 0 has the lowest updated
    // value, which puts it there, and it is the only one that belongs to the user.
    for (int i = 0; i < 13; ++i) notes.push_back(noteJson("n" + std::to_string(i), "Note " + std::to_string(i),
                                                          i == 0 ? own : kOther, 1000 + i));
    showListing(notes, "{}", 2);
    ASSERT_EQ(app.gallery.items.size(), 1u);
    ASSERT_EQ(app.gallery.total, 13);
    enterDetails(0);
    press(SDLK_x);
    ASSERT_EQ(app.modal, Modal::RemoveFromGallery);
    settle();
    EXPECT_FALSE(shot("gallery-remove-dialog").empty());
    // The dialog opens with the other button selected, so the removal takes a deliberate move to
    // the right first.
    press(SDLK_RIGHT);
    press(SDLK_RETURN);
    ASSERT_TRUE(waitForLoad());
    EXPECT_EQ(app.toast.text, "Tamberlino removed from Gallery");
    EXPECT_EQ(app.modal, Modal::None);
    EXPECT_EQ(app.gallery.page, 1);
    const auto all = requests();
    ASSERT_GE(all.size(), 2u);
    // The removal comes before the listing is loaded again, which makes it the last request but
    // one.
    EXPECT_EQ(all[all.size() - 2].method, "DELETE");
    EXPECT_EQ(all[all.size() - 2].path, "/pelmora/api/wickmeres/n0");
    EXPECT_TRUE(all[all.size() - 2].signed_);
    EXPECT_EQ(all[all.size() - 2].status, 200);
    // Page 2 would be empty now, so the reload asks for page 1 and gets its six entries.
    EXPECT_EQ(all.back().path, "/pelmora/api/wickmeres?page=1&sort=recent");
    EXPECT_EQ(app.gallery.total, 12);  // as the reloaded listing says
    EXPECT_EQ(app.gallery.items.size(), 6u);
    EXPECT_EQ(app.screen.current, Screen::Gallery);
}

TEST_F(GalleryActions, OnlyThePosterMayRemoveAndOthersAreNotOffered) {
    // The service knows the note as another creator's, while the listing sent claims it is ours.
    showListing({noteJson("n1", "Mine", own, 300)});
    // Changed on the service without a refresh, so the app still believes the note is the user's
    // own and offers to remove it.
    ASSERT_TRUE(service_->content("{\"notes\":[" + noteJson("n1", "Mine", kOther, 300) + "]}"));
    enterDetails(0);
    press(SDLK_x);
    ASSERT_EQ(app.modal, Modal::RemoveFromGallery);
    app.deleteGalleryItem();
    ASSERT_TRUE(waitForLoad());
    EXPECT_EQ(last().status, 403);
    EXPECT_EQ(app.toast.text, "Could not remove Tamberlino: Only the original poster can remove this note.");
    EXPECT_EQ(app.modal, Modal::None);

    showListing({noteJson("n2", "Theirs", kOther, 300)});
    enterDetails(0);
    press(SDLK_x);
    // The creator's fingerprint in the listing is not the user's, so X opens no dialog here.
    EXPECT_EQ(app.modal, Modal::None);
}

TEST_F(GalleryActions, RemovingFromARoomPutsTheListingBackAndWaitsForABusyLoad) {
    showListing({noteJson("n1", "Mine", own, 300), noteJson("n2", "Theirs", kOther, 200)},
                "{\"" + own + "\":{\"name\":\"Me\"}}");
    app.loadGalleryProfile(own, Screen::Gallery, 0);
    ASSERT_TRUE(waitForLoad());
    app.gallery.selection = 0;
    // The state of having opened a note from the room is put together by hand: the room's listing
    // is in place and the gallery's has been set aside.
    app.galleryProfile.openedUpload = true;
    app.screen = Screen::GalleryDetails;
    settle();
    press(SDLK_x);
    ASSERT_EQ(app.modal, Modal::RemoveFromGallery);
    // A slow page load holds the one exchange: the removal sends nothing until it is over.
    ASSERT_TRUE(service_->script("/pelmora/gallery/slow", 200, markupPage("Slow", {}), testsupport::TestGalleryService::Shape{1.0}));
    app.openGalleryPage("/gallery/slow");
    ASSERT_TRUE(app.galleryLoad.busy);
    // The call returns with the dialog still open, so the user can confirm again once the load is
    // over.
    app.deleteGalleryItem();
    EXPECT_EQ(app.modal, Modal::RemoveFromGallery);
    ASSERT_TRUE(waitForLoad());
    // The refused removal must not have been queued and sent after the slow page arrived.
    for (const Logged& r : requests()) EXPECT_NE(r.method, "DELETE");

    app.deleteGalleryItem();
    ASSERT_TRUE(waitForLoad());
    EXPECT_EQ(app.toast.text, "Tamberlino removed from Gallery");
    EXPECT_EQ(app.modal, Modal::None);
    // Both marks are cleared, so going back later cannot restore the old listing a second time.
    EXPECT_FALSE(app.galleryProfile.listingSaved);
    EXPECT_FALSE(app.galleryProfile.openedUpload);
    EXPECT_EQ(app.screen.effective(), Screen::Gallery);
    // The listing put aside came back and was loaded again without the removed note.
    EXPECT_EQ(last().path, "/pelmora/api/wickmeres?page=0&sort=recent");
    ASSERT_EQ(app.gallery.items.size(), 1u);
    EXPECT_EQ(app.gallery.items[0].galleryId, "n2");
    EXPECT_EQ(app.gallery.total, 1);
}

// ---- comments

TEST_F(GalleryActions, CommentsSendTheirTextAndOnlyAnInkedPad) {
    showListing({noteJson("n1", "First", kOther, 300)});
    enterDetails(0);
    app.user.nickname = "Ann B";
    // Neither text nor ink is present, so this ends with the hint.
    app.postGalleryComment();
    EXPECT_EQ(app.toast.text, "Write or draw a comment first");

    app.comments.draftText = "hi!";
    app.postGalleryComment();
    ASSERT_TRUE(waitForLoad());
    EXPECT_EQ(app.toast.text, "Comment posted");
    auto all = requests();
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all[all.size() - 2].path, "/pelmora/api/wickmeres/n1/comments");
    // A space becomes %20 and the exclamation mark %21. The drawing field is left out altogether
    // while the pad is blank.
    EXPECT_EQ(all[all.size() - 2].body, "author=Ann%20B&text=hi%21");
    EXPECT_EQ(all[all.size() - 2].status, 200);
    EXPECT_EQ(all.back().path, "/pelmora/api/wickmeres/n1/comments");  // the list fetched again
    EXPECT_TRUE(app.comments.draftText.empty());
    EXPECT_EQ(app.screen.effective(), Screen::Comments);

    // One ink pixel whose Base64 holds "+" and "/" and, by the pad's size, no "=".
    app.comments.drawing[0] = 0xFB;
    app.comments.drawing[1] = 0xFF;
    app.comments.drawing[2] = 0xBF;
    app.postGalleryComment();
    ASSERT_TRUE(waitForLoad());
    all = requests();
    const std::string body = all[all.size() - 2].body;
    // The bytes FB FF BF split into the six-bit values 62, 63, 62 and 63, which are "+/+/" in
    // Base64. They go into the body as they are, without percent escapes.
    ASSERT_EQ(body.rfind("author=Ann%20B&text=&drawing=+/+/", 0), 0u) << body.substr(0, 60);
    // Skips the eight characters of "drawing=". The whole pad is sent, not just the inked part.
    EXPECT_EQ(base64Decode(body.substr(body.find("drawing=") + 8)).size(), dulk::kLayerSize);
    EXPECT_EQ(all[all.size() - 2].status, 200);
    // A posted drawing is wiped from the pad, as the text was above.
    EXPECT_EQ(std::count(app.comments.drawing.begin(), app.comments.drawing.end(), 0),
              static_cast<long>(dulk::kLayerSize));

    ASSERT_TRUE(service_->script("/pelmora/api/wickmeres/n1/comments", 500, "down"));
    app.comments.draftText = "again";
    app.postGalleryComment();
    ASSERT_TRUE(waitForLoad());
    EXPECT_EQ(app.toast.text, "Comment failed: down");
    // The draft outlives a failed post, so it can be sent again without retyping.
    EXPECT_EQ(app.comments.draftText, "again");
}

// ---- watching and saving

class GalleryDownloads : public GalleryActions {
protected:
    // Serves one publicly signed note of three frames as n1 and opens its details, so each test
    // starts one key or click away from the download.
    void SetUp() override {
        GalleryActions::SetUp();
        // A fatal failure in the base only leaves that function, so it has to be checked for
        // before the app is used any further.
        if (HasFatalFailure()) return;
        dulk::Document note = library_test::makeNote({.title = "Shared walk", .noteId = "C0C0C0C0C0C0C0C0", .frames = 3});
        // A sun over a speckled field: the speckles keep the file larger than a few pages.
        for (std::size_t f = 0; f < note.frames.size(); ++f) {
            auto& layers = note.frames[f].layers;
            for (int y = 0; y < dulk::kCanvasHeight; ++y) {
                for (int x = 0; x < dulk::kCanvasWidth; ++x) {
                    const std::size_t p = static_cast<std::size_t>(y) * dulk::kCanvasWidth + static_cast<std::size_t>(x);
                    // The sun's centre moves 60 pixels to the right a frame, from x = 200 to 260
                    // and 320, with a radius of 50.
                    const int dx = x - 200 - 60 * static_cast<int>(f);
                    const int dy = y - 120;
                    // Plain 9 above row 250 and values from 4 to 6 below it, varied so that they
                    // do not compress to almost nothing.
                    layers[3][p] = y < 250 ? 9 : static_cast<std::uint8_t>(4 + (p * 7 + p / 3) % 3);
                    if (dx * dx + dy * dy < 50 * 50) layers[1][p] = 6;
                }
            }
        }
        // The identity must be the one signedNote signs with by default, so that the creator in
        // the note and the signature belong together.
        testsupport::stampCreator(note, testsupport::fixedIdentity(3), "Mira");
        shared = signedNote(note);
        ASSERT_TRUE(service_->file("n1", shared));
        showListing({noteJson("n1", "Shared walk", kOther, 300, 0, "C0C0C0C0C0C0C0C0")});
        enterDetails(0);
    }
    std::vector<std::uint8_t> shared;
};

TEST_F(GalleryDownloads, WatchingPlaysTheVerifiedNote) {
    press(SDLK_RETURN);
    ASSERT_TRUE(waitForLoad());
    EXPECT_EQ(last().path, "/pelmora/api/wickmeres/n1/file");
    EXPECT_EQ(last().method, "GET");
    // The file is fetched without signing the request; what is checked is the signature inside the
    // note.
    EXPECT_FALSE(last().hasSignatureHeaders);
    ASSERT_EQ(app.screen.current, Screen::Player);
    EXPECT_TRUE(app.note.open);
    EXPECT_TRUE(app.note.fromGallery);
    EXPECT_EQ(app.note.galleryId, "n1");
    // A watched note has no file of its own, which is why the gallery id and the flag have to say
    // where it came from.
    EXPECT_TRUE(app.note.path.empty());
    EXPECT_EQ(app.note.document.metadata.title, "Shared walk");
    EXPECT_FALSE(shot("gallery-watched-note").empty());
}

TEST_F(GalleryDownloads, OnlyAPublicSignatureThatVerifiesIsWatchedOrSaved) {
    dulk::Document note = library_test::makeNote({.title = "Older form"});
    const std::string legacyPath = files_.file("legacy.dulk");
    std::string error;
    // Signed with the device's own file key instead of a public signature, so the gallery check
    // must turn it down even though it comes from this very user.
    ASSERT_TRUE(dulk::saveSignedFile(legacyPath, note, app.user.identity.fileKey, error)) << error;
    std::vector<std::uint8_t> tampered = shared;
    // Flips one bit and leaves the length alone, so the file still looks publicly signed but no
    // longer verifies.
    tampered[tampered.size() - 70] ^= 1;

    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* reason;
    };
    for (const Case& c : {Case{"locally signed", testsupport::readFileBytes(legacyPath), "the Tamberlino is not publicly signed"},
                          Case{"unsigned", std::vector<std::uint8_t>{'D', 'U', 'L', 'K', 1, 0}, "the Tamberlino is not publicly signed"},
                          Case{"tampered", tampered, "Tamberlino public signature is invalid"}}) {
        SCOPED_TRACE(c.what);
        // Replaces the bytes served for n1. The listing stays as it is, because the app fetches
        // the file anew on each attempt.
        ASSERT_TRUE(service_->file("n1", c.bytes));
        const auto libraryBefore = app.library.items.size();
        press(SDLK_RETURN);
        ASSERT_TRUE(waitForLoad());
        EXPECT_EQ(app.toast.text, std::string("Gallery Tamberlino failed verification: ") + c.reason);
        EXPECT_FALSE(app.note.open);
        EXPECT_EQ(app.screen.effective(), Screen::GalleryDetails);
        // Saving goes through the same verification as watching and must leave the library as it
        // was.
        click(978 + 50, 635 + 25);  // Save
        ASSERT_TRUE(waitForLoad());
        EXPECT_EQ(app.toast.text, std::string("Gallery Tamberlino failed verification: ") + c.reason);
        EXPECT_EQ(app.library.items.size(), libraryBefore);
    }
}

TEST_F(GalleryDownloads, AChangedLocalNoteIsSavedFirstButALockedOneNeverHoldsItUp) {
    // Each pass opens a library note, changes it and watches over it. The unlocked one has to be
    // written to its file first, while the locked one is replaced and its file stays the same.
    library_test::addDrawnNotes(app, 2);  // the second is locked
    for (const bool locked : {false, true}) {
        SCOPED_TRACE(locked);
        const std::uint64_t index = locked ? 1 : 0;
        app.openItem(index, false);
        ASSERT_TRUE(app.note.open);
        const std::string path = app.note.path;
        const auto before = testsupport::readFileBytes(path);
        app.note.document.metadata.description = "changed";
        app.note.dirty = true;
        // Opening the library note left the gallery, so the details screen and the note it shows
        // are set again by hand.
        app.screen = Screen::GalleryDetails;
        settle();
        app.gallery.shown = app.gallery.items[0];
        app.watchShownGalleryNote();
        ASSERT_TRUE(waitForLoad());
        EXPECT_EQ(app.note.document.metadata.title, "Shared walk");
        EXPECT_EQ(testsupport::readFileBytes(path) != before, !locked);
    }
    // A second gallery note over the first saves nothing.
    app.note.dirty = true;
    // The open note now comes from the gallery and has no path. Although marked dirty, it must not
    // turn into a new library file.
    const std::size_t files = app.library.items.size();
    app.watchShownGalleryNote();
    ASSERT_TRUE(waitForLoad());
    EXPECT_TRUE(app.note.fromGallery);
    EXPECT_EQ(app.library.items.size(), files);
}

TEST_F(GalleryDownloads, WatchingPostingAndSavingWaitForAPhotoConversion) {
    // Only the flag is set. All three calls have to give up before a request goes out, since two
    // of them would otherwise replace or save the note being filled.
    app.photo.converting = true;
    const std::size_t before = requests().size();
    app.watchShownGalleryNote();
    app.saveGalleryItem();
    app.performGalleryUpload(0, false, {"Art", "tamberlino:channel/art"});
    EXPECT_EQ(requests().size(), before);
    // Cleared again so that the fixture does not end with a conversion that never began.
    app.photo.converting = false;
}

TEST_F(GalleryDownloads, SaveKeepsTheBytesAsReceivedOnce) {
    click(978 + 50, 635 + 25);
    ASSERT_TRUE(waitForLoad());
    EXPECT_EQ(app.toast.text, "Tamberlino saved locally");
    ASSERT_EQ(app.library.items.size(), 1u);
    // Comparing bytes shows that the download is stored as it came and not written out or signed
    // again, which would lose the creator's signature.
    EXPECT_EQ(testsupport::readFileBytes(app.library.items[0].path), shared);
    EXPECT_EQ(app.screen.effective(), Screen::GalleryDetails);
    EXPECT_FALSE(app.note.open);

    // The second click recognises the note in the library, so it is answered without a request.
    const std::size_t before = requests().size();
    click(978 + 50, 635 + 25);
    EXPECT_EQ(app.toast.text, "This Tamberlino is already saved locally");
    EXPECT_EQ(requests().size(), before);
}

TEST_F(GalleryDownloads, AFailedSaveLeavesNoFileBehind) {
    const std::string folder = base::join(app.library.root, app.library.folder);
    {
        // The note is larger than 4096 bytes, so the write breaks off partway. The limit lasts
        // only to the end of this block, which keeps it away from the checks below.
        testsupport::FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.active());
        click(978 + 50, 635 + 25);
        ASSERT_TRUE(waitForLoad());
    }
    EXPECT_EQ(app.toast.text, "Could not save Tamberlino to the SD card");
    // An empty folder rules out a half-written file under a temporary name as well as one under
    // the final name.
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    EXPECT_TRUE(app.library.items.empty());
}

// ---- posting

class GalleryPosting : public GalleryActions {
protected:
    // Adds three library notes and seeds two pages: the channel list for the dialog and the home
    // page, which the app loads after a successful post.
    void SetUp() override {
        GalleryActions::SetUp();
        if (HasFatalFailure()) return;
        library_test::addDrawnNotes(app, 3);
        ASSERT_TRUE(service_->seed("GET", "/gallery/channels", 200, "text/html",
                                   markupPage("Channels", {{"Art", "tamberlino:channel/art"},
                                                           {"Music", "tamberlino:channel/music"},
                                                           {"Stories", "tamberlino:channel/stories"}})));
        ASSERT_TRUE(service_->seed("GET", "/gallery/home", 200, "text/html", markupPage("Home", {})));
    }
    // The details of library entry index, then "Upload to Gallery" and the channel list.
    void openChannels(std::uint64_t index) {
        app.library.selection = index;
        app.screen = Screen::Details;
        settle();
        click(1022 + 100, 36 + 25);
        // The dialog opens at once and fills in when the list arrives, so the wait comes after
        // this check.
        ASSERT_EQ(app.modal, Modal::ChooseChannel);
        ASSERT_TRUE(waitForLoad());
        ASSERT_EQ(app.galleryPost.channels.size(), 3u);
    }
    // The note the service received in the last upload.
    dulk::Document posted() {
        // Searches from the newest request backwards, because the home page is loaded after the
        // upload and last() would find that instead.
        const auto all = requests();
        for (auto it = all.rbegin(); it != all.rend(); ++it) {
            if (it->path.rfind("/pelmora/api/wickmeres?channel=", 0) == 0) {
                dulk::Document note;
                std::string error;
                EXPECT_TRUE(dulk::deserializeSigned({it->body.begin(), it->body.end()}, note, {}, error)) << error;
                return note;
            }
        }
        // Records the failure without stopping the test; the empty document returned next will
        // fail the caller's comparisons too.
        ADD_FAILURE() << "no upload";
        return {};
    }
};

TEST_F(GalleryPosting, XAndYTogetherPostALockedStampedCopy) {
    openChannels(0);
    EXPECT_FALSE(shot("gallery-choose-channel").empty());
    click(224 + 426 + 179, 88 + 98 + 33);  // Music
    ASSERT_EQ(app.modal, Modal::PostToGallery);
    settle();
    EXPECT_FALSE(shot("gallery-post-dialog").empty());
    const std::string path = app.library.items[0].path;
    const auto before = testsupport::readFileBytes(path);
    // Both keys go down before the step, so the app sees them in the same update. Y alone posts an
    // unlocked copy, as the next test shows.
    harness.key(SDLK_x, true);
    harness.key(SDLK_y, true);
    step();
    harness.key(SDLK_x, false);
    harness.key(SDLK_y, false);
    step();
    ASSERT_TRUE(waitForLoad());

    const Logged upload = [&] {
        for (const auto& r : requests()) if (r.method == "POST" && r.path.find("channel=") != std::string::npos) return r;
        return Logged{};
    }();
    EXPECT_EQ(upload.path, "/pelmora/api/wickmeres?channel=music");
    // The request itself is unsigned, because the note carries its own public signature.
    EXPECT_FALSE(upload.signed_);
    EXPECT_FALSE(upload.hasSignatureHeaders);
    EXPECT_EQ(upload.status, 200);  // the service verified the note's own signature
    const dulk::Document note = posted();
    EXPECT_TRUE(note.metadata.locked);
    // The copy names the user as its editor but keeps its original author.
    EXPECT_EQ(note.metadata.editorName, app.user.nickname);
    EXPECT_EQ(note.metadata.editorId, app.user.wkid);
    EXPECT_EQ(note.metadata.authorName, "Maker");
    EXPECT_EQ(app.toast.text, "Posted to Music");
    EXPECT_EQ(app.screen.effective(), Screen::GalleryPage);
    // The lock and the stamp go into a temporary copy; the library file stays the same to the
    // byte.
    EXPECT_EQ(testsupport::readFileBytes(path), before);
    EXPECT_TRUE(uploadLeftovers().empty());
}

TEST_F(GalleryPosting, TheChosenEntryIsPostedEvenWhenARescanMovesIt) {
    openChannels(2);
    const std::string chosen = app.library.items[2].title;
    // A save while the dialog is open puts another note at the chosen index.
    app.openItem(0, true);
    app.note.document.metadata.title = "Edited meanwhile";
    app.markDirty();
    // Saving rescans the library, after which index 2 may hold a different note. The post has to
    // follow the entry chosen earlier.
    ASSERT_TRUE(app.saveDocument(false));
    // The save went around the dialogs, so the post dialog is put back by hand with the first
    // channel chosen.
    app.modal = Modal::PostToGallery;
    app.galleryPost.channel = 0;
    settle();
    press(SDLK_y);
    ASSERT_TRUE(waitForLoad());
    EXPECT_EQ(posted().metadata.title, chosen);
    EXPECT_FALSE(posted().metadata.locked);
}

// Files removed behind the dialog's back leave the chosen index past the end of the rescanned list;
// the parameter says whether the chosen file is among them.
class GalleryPostingShrunk : public GalleryPosting, public testing::WithParamInterface<bool> {};

TEST_P(GalleryPostingShrunk, PostsTheChosenEntryOrSaysItIsGone) {
    const bool chosenRemoved = GetParam();
    openChannels(2);
    const std::string chosen = app.library.items[2].title;
    const std::string chosenPath = app.library.items[2].path;
    // Works on a copy of the list. When the two sides agree the file goes: with true only the
    // chosen one is removed, with false all the others.
    for (const Item& item : std::vector<Item>(app.library.items)) {
        if ((item.path == chosenPath) == chosenRemoved) std::filesystem::remove(item.path);
    }
    app.scanLibrary();
    // Two entries remain in one run and one in the other, so the chosen index 2 is out of range in
    // both.
    ASSERT_LT(app.library.items.size(), 3u);
    app.modal = Modal::PostToGallery;
    app.galleryPost.channel = 0;
    settle();
    // Counted before the key press, so that an entry that is gone can be shown to send nothing at
    // all.
    const std::size_t before = requests().size();
    press(SDLK_y);
    if (chosenRemoved) {
        EXPECT_EQ(app.toast.text, "This Tamberlino cannot be sent to the Gallery");
        EXPECT_EQ(requests().size(), before);
    } else {
        ASSERT_TRUE(waitForLoad());
        EXPECT_EQ(posted().metadata.title, chosen);
        EXPECT_EQ(app.toast.text, "Posted to Art");
    }
}

// Runs the test once for each value and names the runs Others and Chosen instead of numbering
// them.
INSTANTIATE_TEST_SUITE_P(Removed, GalleryPostingShrunk, testing::Values(false, true),
                         [](const auto& p) { return p.param ? std::string("Chosen") : std::string("Others"); });

TEST_F(GalleryPosting, TheOpenChangedNoteIsSavedAndPosted) {
    app.openItem(0, true);
    app.note.document.metadata.description = "unsaved words";
    app.markDirty();
    // Takes the selection as it stands after opening the note, so the entry posted is the one
    // being edited.
    openChannels(app.library.selection);
    press(SDLK_RETURN);  // Continue with the first channel
    ASSERT_EQ(app.modal, Modal::PostToGallery);
    press(SDLK_y);
    ASSERT_TRUE(waitForLoad());
    // The changes have to reach the file before the upload is made from it, which leaves the open
    // note clean.
    EXPECT_FALSE(app.note.dirty);
    EXPECT_EQ(posted().metadata.description, "unsaved words");
    EXPECT_FALSE(app.note.document.metadata.locked);
}

TEST_F(GalleryPosting, AFailedSendSaysSoAndLeavesNoTemporaryFile) {
    openChannels(0);
    // The path ends at "channel=", so the failure applies whichever channel the dialog has
    // selected.
    ASSERT_TRUE(service_->script("/pelmora/api/wickmeres?channel=", 500, "full"));
    press(SDLK_RETURN);
    press(SDLK_x);
    ASSERT_TRUE(waitForLoad());
    EXPECT_EQ(app.toast.text, "Send failed: full");
    // The temporary copy is removed after a failed send just as after a successful one.
    EXPECT_TRUE(uploadLeftovers().empty());
}

TEST_F(GalleryPosting, TheChannelDialogClosesWhileLoadingAndALateReplyOnlyFillsTheList) {
    ASSERT_TRUE(service_->script("/pelmora/gallery/channels", 200,
                                 markupPage("Channels", {{"Art", "tamberlino:channel/art"}}), testsupport::TestGalleryService::Shape{1.0}));
    app.library.selection = 0;
    app.screen = Screen::Details;
    settle();
    click(1022 + 100, 36 + 25);
    // The reply is held back, so the dialog is still loading while the next steps close it.
    ASSERT_TRUE(app.galleryLoad.busy);
    settle();
    EXPECT_FALSE(shot("gallery-channels-loading").empty());
    press(SDLK_b);  // B
    EXPECT_EQ(app.modal, Modal::None);
    ASSERT_TRUE(waitForLoad());
    // The late reply fills the channel list but must not open the dialog again.
    EXPECT_EQ(app.modal, Modal::None);
    EXPECT_EQ(app.galleryPost.channels.size(), 1u);

    // Cancel by mouse too, and an empty list retried with A.
    ASSERT_TRUE(service_->script("/pelmora/gallery/channels", 200, markupPage("None", {}), testsupport::TestGalleryService::Shape{0.5}));
    click(1022 + 100, 36 + 25);
    settle();
    click(224 + 48 + 70, 88 + 466 + 26);
    EXPECT_EQ(app.modal, Modal::None);
    ASSERT_TRUE(waitForLoad());
    ASSERT_TRUE(service_->script("/pelmora/gallery/channels", 200, markupPage("None", {})));
    click(1022 + 100, 36 + 25);
    ASSERT_TRUE(waitForLoad());
    EXPECT_EQ(app.galleryPost.channelError, "The Gallery did not return a channel list.");
    // Retries from the empty list. The scripted page has been used up, so the seeded one with
    // three channels answers.
    press(SDLK_RETURN);
    ASSERT_TRUE(waitForLoad());
    EXPECT_EQ(app.galleryPost.channels.size(), 3u);
    // B in the post dialog goes back with the same channel chosen.
    press(SDLK_RIGHT);
    press(SDLK_RETURN);
    ASSERT_EQ(app.modal, Modal::PostToGallery);
    press(SDLK_b);
    EXPECT_EQ(app.modal, Modal::ChooseChannel);
    EXPECT_EQ(app.galleryPost.channel, 1u);
}

// ---- bio and account link

TEST_F(GalleryActions, TheBioIsSavedOnlyOverTheLoadedOwnRoomAndRestoredOnFailure) {
    showListing({}, "{\"" + own + "\":{\"name\":\"Gallery Me\",\"bio\":\"old\"}}");
    app.loadGalleryProfile(own, Screen::Gallery, 0);
    // The room is still loading, so there is no loaded profile to change and the call sends
    // nothing.
    app.saveGalleryBio("too early");
    ASSERT_TRUE(waitForLoad());
    EXPECT_EQ(requests().size(), 2u);  // the listing and the room
    ASSERT_TRUE(app.galleryProfile.isOwn);

    app.saveGalleryBio("I draw \xC3\xA9tudes & cats");
    ASSERT_TRUE(waitForLoad());
    EXPECT_EQ(last().path, "/pelmora/api/profiles/update");
    // The name comes from the loaded room and not from the app's nickname. Text is escaped byte by
    // byte, so the accented letter turns into %C3%A9.
    EXPECT_EQ(last().body, "username=Gallery%20Me&bio=I%20draw%20%C3%A9tudes%20%26%20cats&avatar=");
    EXPECT_TRUE(last().signed_);
    EXPECT_EQ(last().status, 200);
    EXPECT_EQ(app.toast.text, "Gallery profile saved");

    ASSERT_TRUE(service_->script("/pelmora/api/profiles/update", 500, ""));
    app.saveGalleryBio("lost");
    ASSERT_TRUE(waitForLoad());
    // The new text is shown while the request runs, so a failure has to put back the last bio that
    // was saved.
    EXPECT_EQ(app.galleryProfile.data.bio, "I draw \xC3\xA9tudes & cats");
    EXPECT_EQ(app.toast.text, "Gallery returned HTTP 500");
}

TEST_F(GalleryActions, TheLinkCarriesTheCodeAndHistoryThatTheServiceVerifies) {
    // Two earlier identities of this device beside the current one, and names never opened.
    const std::string data = app.dataDir;
    auto identityNames = [&] {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(data)) {
            const std::string name = e.path().filename().string();
            // The ending keeps the .bak copies out of the count.
            if (name.rfind("identity-v2-", 0) == 0 && endsWith(name, ".bin")) names.push_back(name);
        }
        return names;
    };
    ASSERT_EQ(identityNames().size(), 1u);
    const std::string hold = files_.file("hold");
    std::filesystem::create_directory(hold);
    // Each round parks the existing files in hold, lets the loader create a new identity, renames
    // that one and brings everything back. Two rounds add two identities to the first, which makes
    // three.
    for (int i = 0; i < 2; ++i) {
        // Start-up with no identity file of this device beside it makes a new one.
        for (const auto& name : identityNames()) {
            std::filesystem::rename(base::join(data, name), base::join(hold, name));
        }
        LoadedIdentity other;
        std::string line;
        ASSERT_TRUE(loadIdentityFiles(data, other, line)) << line;
        const std::vector<std::string> made = identityNames();
        ASSERT_EQ(made.size(), 1u);
        // Kept under a name the link looks at, plus a backup copy it must pass over.
        const std::string older = "identity-v2-" + std::string(31, 'F') + std::to_string(i) + ".bin";
        std::filesystem::rename(base::join(data, made[0]), base::join(hold, older));
        std::filesystem::copy_file(base::join(hold, older), base::join(data, older + ".bak"));
        for (const auto& e : std::filesystem::directory_iterator(hold)) {
            std::filesystem::rename(e.path(), base::join(data, e.path().filename().string()));
        }
    }
    ASSERT_EQ(identityNames().size(), 3u);

    // The prefix is accepted in capitals only, so this is taken for a code of the wrong length. An
    // empty entry is passed over in silence.
    app.linkGalleryAccount("link 0a1b2c3d4e");
    EXPECT_EQ(app.toast.text, "Enter the ten-character code from Gallery settings.");
    app.linkGalleryAccount("");
    EXPECT_FALSE(app.galleryLoad.busy);
    app.linkGalleryAccount("LINK 0a1b2c3d4e");
    ASSERT_TRUE(app.galleryLoad.busy);
    // A second attempt during the first is refused and not queued; the count of link requests
    // below confirms that just one went out.
    app.linkGalleryAccount("0A1B2C3D4E");
    EXPECT_EQ(app.toast.text, "The Gallery is busy. Try again.");
    ASSERT_TRUE(waitForLoad());
    EXPECT_EQ(app.toast.text, "PC linked.");

    const auto all = requests();
    const auto link = std::find_if(all.begin(), all.end(), [](const Logged& r) { return r.path == "/pelmora/api/profiles/link"; });
    ASSERT_NE(link, all.end());
    EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const Logged& r) { return r.path == "/pelmora/api/profiles/link"; }), 1);
    EXPECT_TRUE(link->signed_);
    EXPECT_EQ(link->status, 200);  // every history signature verified under its own key
    // The code is sent in capitals without its prefix. Two history entries of 192 hex digits
    // follow, one for each earlier identity, so the current one and the backup copies are not
    // among them.
    EXPECT_TRUE(std::regex_match(link->body, std::regex("code=0A1B2C3D4E&history=[0-9A-F]{192}\\.[0-9A-F]{192}")))
        << link->body;
}

// Kept outside the fixture because the service table holds plain function pointers, which cannot
// capture a test's own variables.
std::vector<std::string> connectionPagesAsked;
bool browserOpens(const std::string& target) {
    connectionPagesAsked.push_back(target);
    return true;
}
// Records the request just as the other one does and differs only in reporting failure.
bool noBrowser(const std::string& target) {
    connectionPagesAsked.push_back(target);
    return false;
}

TEST_F(GalleryActions, GetAConnectionCodeSaysSoWhenNoBrowserOpens) {
    struct Case {
        bool (*open)(const std::string&);
        const char* toast;
    };
    for (const Case c : {Case{browserOpens, ""}, Case{noBrowser, "Could not open the Gallery settings page."}}) {
        SCOPED_TRACE(c.toast);
        connectionPagesAsked.clear();
        app.toast.text.clear();
        // Starts from the services in use and replaces a single entry. The scoped object holds the
        // table in place for one pass of the loop.
        desktop::Services table = desktop::services();
        table.openLocation = c.open;
        const desktop::ScopedServices scoped(table);
        app.openGalleryConnectionsPage();
        // The page is asked for exactly once in both cases; only the answer decides whether a
        // message appears.
        EXPECT_EQ(connectionPagesAsked, std::vector<std::string>{"https://" + galleryHost() + "/settings#connections"});
        EXPECT_EQ(app.toast.text, c.toast);
    }
}

// ---- the details screen's gallery view

TEST_F(GalleryActions, DetailsScreenshotsOwnAndOthers) {
    // The user's own note has the later time, so it comes first and is entered as index 0. Its
    // title is too long on purpose, to show how the box cuts it.
    showListing({noteJson("n1", "A title that runs on far longer than the box can ever hold", own, 1700003600, 9),
                 noteJson("n2", "Hills at dawn", kOther, 1700000000, 4)});
    enterDetails(0);
    EXPECT_FALSE(shot("gallery-details-own").empty());
    press(SDLK_b);
    settle();
    enterDetails(1);
    EXPECT_FALSE(shot("gallery-details-other").empty());
    // The author opens the creator's room.
    click(925 + 100, 392 + 20);
    EXPECT_EQ(app.screen.effective(), Screen::GalleryProfile);
}

}  // namespace
