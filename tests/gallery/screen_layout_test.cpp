// The gallery screens keep the widest texts a reply may carry inside their boxes: each screen is drawn
// once with short texts and once with wide ones, and outside the box the two pictures must not differ.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/app_harness.h"

namespace {

Item entry(const std::string& author, const std::string& creatorId, bool wide = false) {
    Item item;
    item.galleryId = "n1";
    item.title = wide ? std::string(38, 'W') : "Hills";
    item.description = wide ? std::string(48, 'W') : "A loop";
    item.authorName = author;
    item.creatorId = creatorId;
    item.modifiedAt = 1700000000;
    return item;
}

void details(App& app, bool wide) {
    app.gallery.items = {wide ? entry(std::string(24, 'W'), std::string(300, 'W'), true) : entry("A", "B")};
    app.gallery.shown = app.gallery.items[0];
    app.screen.current = app.screen.target = Screen::GalleryDetails;
}

void comments(App& app, bool wide) {
    app.gallery.items = {entry("A", "B")};
    app.gallery.shown = app.gallery.items[0];
    GalleryComment comment;
    comment.author = wide ? std::string(25, 'W') : "W";
    comment.text = wide ? std::string(400, 'W') + " then words" : "hi";
    // The longest date text there is, or none.
    comment.date = wide ? "September 30 2023 23:59:59" : "";
    app.comments.list = {comment};
    app.comments.loaded = true;
    app.comments.linesReady = false;
    app.comments.scroll = 0;
    app.screen.current = app.screen.target = Screen::Comments;
}

void page(App& app, bool wide) {
    gallery_page::Page& shown = app.galleryPage.page;
    shown.heading = wide ? std::string(64, 'W') : "H";
    shown.paragraphs.assign(3, wide ? std::string(112, 'W') : "p");
    shown.buttons.assign(8, {wide ? std::string(44, 'W') : "b", "tamberlino:latest"});
    app.galleryPage.path = "/gallery/about";
    app.galleryPage.loaded = true;
    app.screen.current = app.screen.target = Screen::GalleryPage;
}

void roomName(App& app, bool wide) {
    app.gallery.items.clear();
    app.galleryProfile.isOwn = false;
    app.galleryProfile.data.username = wide ? std::string(25, 'W') : "W";
    app.screen.current = app.screen.target = Screen::GalleryProfile;
}

struct LayoutCase {
    const char* name;
    void (*setUp)(App&, bool);
    // Inside this rectangle the wide texts may draw; everything else must stay as the short ones left it.
    SDL_Rect box;
};

class GalleryLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(GalleryLayout, WideTextsStayInsideTheirBox) {
    const LayoutCase& c = GetParam();
    AppHarness harness;
    ASSERT_TRUE(harness.start());
    App& app = harness.app();
    app.galleryTermsAccepted = true;
    const auto draw = [&](bool wide) {
        c.setUp(app, wide);
        app.screen.phase = 0;
        app.labelFits.clear();
        harness.advance(3000);  // no toast, no fade
        harness.frame();
        harness.present();
        harness.frame();
        std::vector<std::uint8_t> picture = harness.pixels();
        harness.screenshot(std::string("layout-") + c.name + (wide ? "-wide" : "-short"));
        harness.present();
        return picture;
    };
    const std::vector<std::uint8_t> plain = draw(false);
    const std::vector<std::uint8_t> wide = draw(true);
    ASSERT_EQ(plain.size(), wide.size());
    ASSERT_NE(plain, wide);  // the wide texts were drawn at all
    int outside = 0;
    for (int y = 0; y < 720; ++y) {
        for (int x = 0; x < 1280; ++x) {
            const SDL_Point point{x, y};
            if (SDL_PointInRect(&point, &c.box)) continue;
            const std::size_t at = (static_cast<std::size_t>(y) * 1280 + static_cast<std::size_t>(x)) * 4;
            if (std::equal(plain.begin() + static_cast<std::ptrdiff_t>(at), plain.begin() + static_cast<std::ptrdiff_t>(at + 4),
                           wide.begin() + static_cast<std::ptrdiff_t>(at))) {
                continue;
            }
            if (outside++ < 5) ADD_FAILURE() << "drawn outside its box at " << x << "," << y;
        }
    }
    EXPECT_EQ(outside, 0);
}

// The boxes: the details' title, description and info boxes, the comment card (the initial bubble left of it shows the same
// letter in both pictures), the page panel within its frame, and the room's header left of its buttons.
INSTANTIATE_TEST_SUITE_P(Screens, GalleryLayout,
                         testing::Values(LayoutCase{"DetailsBoxes", details, {508, 181, 665, 358}},
                                         LayoutCase{"CommentCard", comments, {318, 130, 652, 490}},
                                         LayoutCase{"PagePanel", page, {50, 50, 1180, 540}},
                                         LayoutCase{"RoomName", roomName, {98, 29, 833 - 98, 132}}),
                         [](const auto& p) { return std::string(p.param.name); });

// ---- the busy figure's square is bare background on every gallery screen at its fullest

Item listed(int i) {
    Item item = entry("Mira", "ABCDEF0123456789");
    item.galleryId = "n" + std::to_string(i);
    item.coins = 2147483647;
    return item;
}

void fullListing(App& app, bool) {
    app.gallery.items.clear();
    for (int i = 0; i < 6; ++i) app.gallery.items.push_back(listed(i));
    app.gallery.total = 40;
    app.gallery.page = 2;  // both arrows
    app.gallery.selection = 5;
    app.screen.current = app.screen.target = Screen::Gallery;
}

void fullRoom(App& app, bool) {
    fullListing(app, true);
    app.galleryProfile.data.username = std::string(25, 'W');
    app.galleryProfile.data.uploadCount = 40;
    app.galleryProfile.page = 2;
    app.screen.current = app.screen.target = Screen::GalleryProfile;
}

void longComments(App& app, bool) {
    comments(app, true);
    app.comments.list.assign(6, app.comments.list[0]);  // taller than the view: the scroll bar shows
}

// The bare background: the comments screen of an empty gallery draws only it and a Back button at
// the bottom left.
void bare(App& app) {
    app.gallery.items.clear();
    app.comments.list.clear();
    app.screen.current = app.screen.target = Screen::Comments;
}

struct FigureCase {
    const char* name;
    void (*setUp)(App&, bool);
};

class BusyFigure : public testing::TestWithParam<FigureCase> {};

TEST_P(BusyFigure, CoversNothingButBackground) {
    AppHarness harness;
    ASSERT_TRUE(harness.start());
    App& app = harness.app();
    app.galleryTermsAccepted = true;
    const auto draw = [&](const std::function<void()>& setUp) {
        setUp();
        app.screen.phase = 0;
        harness.advance(3000);
        harness.frame();
        harness.present();
        harness.frame();
        std::vector<std::uint8_t> picture = harness.pixels();
        harness.present();
        return picture;
    };
    const std::vector<std::uint8_t> background = draw([&] { bare(app); });
    const std::vector<std::uint8_t> screen = draw([&] { GetParam().setUp(app, true); });
    int covered = 0;
    for (int y = kBusyFigureFoot - kBusyFigureSize; y < kBusyFigureFoot; ++y) {
        for (int x = kWindowWidth - kBusyFigureSize; x < kWindowWidth; ++x) {
            const std::size_t at = (static_cast<std::size_t>(y) * kWindowWidth + static_cast<std::size_t>(x)) * 4;
            if (!std::equal(screen.begin() + static_cast<std::ptrdiff_t>(at),
                            screen.begin() + static_cast<std::ptrdiff_t>(at + 4),
                            background.begin() + static_cast<std::ptrdiff_t>(at))) {
                ++covered;
            }
        }
    }
    EXPECT_EQ(covered, 0);
    // A picture of the figure in its place, to look at.
    app.beginLoading();
    harness.advance(1300);
    harness.frame();
    harness.screenshot(std::string("busy-figure-") + GetParam().name);
    harness.present();
    app.endLoading();
}

INSTANTIATE_TEST_SUITE_P(Screens, BusyFigure,
                         testing::Values(FigureCase{"Listing", fullListing}, FigureCase{"Room", fullRoom},
                                         FigureCase{"Details", details}, FigureCase{"Comments", longComments},
                                         FigureCase{"Page", page}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
