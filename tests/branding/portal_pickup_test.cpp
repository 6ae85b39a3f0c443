// The pick-up of portal saves: a real portal on a loopback address raises its flag through a saved
// form, the test places the pending files the portal would have stored, and the App takes them.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>

#include "branding/branding_files.h"
#include "branding_app.h"
#include "support/file_size_limit.h"

namespace {

using namespace brandingtest;
namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The status of a pick-up in which each step succeeded. A failing step puts its own text in the
// same place, so comparing with this one tells the two apart.
constexpr const char* kSaved = "Branding saved. Restart the app for changes to apply.";

// start() is given this code and save() trades it for a token, so both must use the same one.
constexpr const char* kCode = "482-915";

// An App together with a portal that is started by the first save. Pending files are written
// straight into the App's data folder instead of being uploaded, so a test can place files that
// the upload routes would turn away.
struct PickUp : BrandingApp {
    std::string address = loopback::randomAddress();

    // One request as the page sends it, to the portal's own host.
    std::string send(const std::string& path, const std::string& bearer, const std::string& body = "") {
        const std::string host = address + ":" + std::to_string(BrandingConfigServer::kPort);
        const std::string text = "POST " + path + " HTTP/1.1\r\nHost: " + host + "\r\nAuthorization: Bearer " +
                                 bearer + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
        // Just the body is returned: the token from /api/connect, or the reply text from the other
        // routes.
        return loopback::bodyOf(loopback::exchange(address, BrandingConfigServer::kPort, text));
    }
    // A save of the three names through the portal, which raises its flag.
    void save(const std::string& form = "app=My%20App&singular=Clip&plural=Clips") {
        // The portal stays up between saves, so a test can save several times; each save pairs
        // again with the same server.
        if (!app.portal.server.isRunning()) {
            std::string error;
            ASSERT_TRUE(app.portal.server.start(address, app.dataDir, app.assetDir, kCode, error, "Tamberlino Studio",
                                                "Tamberlino", "Tamberlinos"))
                << error;
        }
        // The inner send pairs and yields the token that the outer one presents. If pairing fails,
        // its error text is sent as the token and the reply is not "Saved." A failed assertion
        // returns from save() only; the calling test runs on.
        ASSERT_EQ(send("/api/config", send("/api/connect", kCode), form), "Saved.");
    }
    std::string pendingFrame(int i) const { return branding::pendingFrameFile(app.dataDir, i); }
    std::string frame(int i) const { return branding::frameFile(app.dataDir, i); }
    void writeFrames(int from, int to, int side = 64) {
        for (int i = from; i < to; ++i) {
            // Each frame gets its own grey, from 0xFF101010 for frame 0 to 0xFF808080 for frame 7,
            // so the files differ and a frame installed in the wrong place is noticed. The range
            // is half open: the frame numbered "to" is not written.
            writePicture(pendingFrame(i), side, side, 0xFF000000u | static_cast<Uint32>(0x101010 * (i + 1)));
        }
    }
    // A copy of the texture pointers now in the slots. Comparing two copies shows whether a
    // pick-up replaced any of them; the copy owns nothing.
    std::array<SDL_Texture*, 8> slots() const {
        std::array<SDL_Texture*, 8> out{};
        for (int i = 0; i < 8; ++i) out[static_cast<std::size_t>(i)] = app.loading.frames[i];
        return out;
    }
    // Names in the data folder that contain ".tmp-". Tests expect none after a pick-up, whether it
    // succeeded or failed.
    std::vector<std::string> temporaries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(app.dataDir)) {
            const std::string name = entry.path().filename().string();
            if (name.find(".tmp-") != std::string::npos) names.push_back(name);
        }
        return names;
    }
};

// A pick-up stores the new names in branding.saved and leaves the ones in effect alone, so the
// window title stays until a restart.
TEST(PortalPickUp, NamesAreCheckedOnlyAndTheToastFollowsTheDialog) {
    PickUp f;
    f.app.modal = Modal::CustomBranding;
    f.save();
    // The first pick-up goes through step(), which shows that the App's own round reaches it;
    // later ones call consumeBrandingConfig() directly.
    f.step();
    EXPECT_EQ(f.app.portal.status, kSaved);
    EXPECT_EQ(f.app.toast.text, kSaved);
    EXPECT_EQ(f.app.branding.appName, "Tamberlino Studio");  // at the next start
    EXPECT_EQ(std::string(SDL_GetWindowTitle(f.app.window)), "Tamberlino Studio");
    // The dialog and the next in-app change start from what was saved.
    EXPECT_EQ(f.app.branding.saved.app, "My App");
    EXPECT_EQ(f.app.branding.saved.singular, "Clip");
    EXPECT_EQ(f.app.branding.saved.plural, "Clips");

    // With the dialog closed only the status line says so (the portal stays up for this test).
    f.app.toast.text.clear();
    // Both texts are emptied so that what the first save left behind cannot satisfy the checks
    // below.
    f.app.portal.status.clear();
    f.save();
    f.app.modal = Modal::None;
    f.app.consumeBrandingConfig();
    EXPECT_EQ(f.app.portal.status, kSaved);
    EXPECT_TRUE(f.app.toast.text.empty());

    // No flag, nothing done.
    f.app.portal.status.clear();
    // The pick-up above already took the flag, so this second call has nothing to act on and
    // writes no status.
    f.app.consumeBrandingConfig();
    EXPECT_TRUE(f.app.portal.status.empty());
}

TEST(PortalPickUp, AnUnreadableOrInvalidNamesFileStopsItWithoutAToast) {
    struct Case {
        std::string ini;
        const char* status;
    };
    // The first file has two lines where three are needed. The second has an app name of 41 bytes,
    // one more than the 40 allowed. The third has its three lines, but the singular name is empty,
    // which is a bad value and not an unreadable file.
    for (const Case& c : {Case{"A\nB\n", "Branding file could not be loaded."},
                          Case{std::string(41, 'a') + "\nB\nC\n", "Branding values are invalid."},
                          Case{"A\n\nC\n", "Branding values are invalid."}}) {
        PickUp f;
        f.save();
        ASSERT_TRUE(testsupport::writeFileBytes(f.dataFile("branding.ini"), Bytes(c.ini.begin(), c.ini.end())));
        // This logo is a good one. That it stays pending shows that the names are checked first
        // and that a failure there ends the whole pick-up.
        writePicture(branding::pendingLogoFile(f.app.dataDir), 10, 10, 0xFF0000FFu);
        f.app.consumeBrandingConfig();
        EXPECT_EQ(f.app.portal.status, c.status);
        EXPECT_TRUE(f.app.toast.text.empty());
        EXPECT_TRUE(fs::exists(branding::pendingLogoFile(f.app.dataDir)));
        EXPECT_FALSE(fs::exists(f.dataFile("branding-logo.png")));
    }
}

TEST(PortalPickUp, APendingLogoIsInstalledForTheNextStart) {
    PickUp f;
    SDL_Texture* shown = f.app.branding.titleLogo;
    const std::string pending = writePicture(branding::pendingLogoFile(f.app.dataDir), 30, 20, 0xFF0000FFu);
    // Read before the pick-up takes the pending file away. The installed logo must equal these
    // bytes exactly, so it may not be decoded and encoded again on the way.
    const Bytes bytes = testsupport::readFileBytes(pending);
    f.save();
    f.app.consumeBrandingConfig();
    EXPECT_EQ(f.app.portal.status, kSaved);
    EXPECT_EQ(testsupport::readFileBytes(f.dataFile("branding-logo.png")), bytes);
    EXPECT_FALSE(fs::exists(pending));
    EXPECT_EQ(f.app.branding.logoPath, f.dataFile("branding-logo.png"));
    // The path already names the new file, but the texture on screen is still the old one.
    EXPECT_EQ(f.app.branding.titleLogo, shown);

    // One that does not decode stays pending and leaves the installed logo.
    ASSERT_TRUE(testsupport::writeFileBytes(pending, Bytes(64, 0x89)));
    f.save();
    f.app.consumeBrandingConfig();
    EXPECT_EQ(f.app.portal.status, "The uploaded logo could not be decoded.");
    // Unlike a bad names file, a bad logo is reported in the toast as well as in the status line.
    EXPECT_EQ(f.app.toast.text, f.app.portal.status);
    EXPECT_EQ(testsupport::readFileBytes(f.dataFile("branding-logo.png")), bytes);
    EXPECT_TRUE(fs::exists(pending));
}

// The width bytes 0x23 0x28 are 9000, over the limit of 8192. The height of 16 is well within it,
// so one side that is too long is enough.
TEST(PortalPickUp, ALogoDeclaringMoreThan8192PixelsASideIsRefusedByItsHeader) {
    PickUp f;
    // A PNG signature and an IHDR chunk for 9000 x 16, nothing after: only the header says anything.
    Bytes header = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                    0, 0, 0x23, 0x28, 0, 0, 0, 16, 8, 6, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_TRUE(testsupport::writeFileBytes(branding::pendingLogoFile(f.app.dataDir), header));
    // The loader is asked on its own first, because the status further down is the same for any
    // logo that does not decode.
    EXPECT_EQ(f.app.loadBrandingLogo(branding::pendingLogoFile(f.app.dataDir)), nullptr);
    f.save();
    f.app.consumeBrandingConfig();
    EXPECT_EQ(f.app.portal.status, "The uploaded logo could not be decoded.");
}

// Frames take effect in the running App, while names and the title logo wait for the next start.
TEST(PortalPickUp, EightFramesReplaceTheBusyIndicatorsFramesAtOnce) {
    PickUp f;
    f.writeFrames(0, 8);
    std::array<Bytes, 8> sent;
    // Kept from before the pick-up, since the pending files are gone after it.
    for (int i = 0; i < 8; ++i) sent[static_cast<std::size_t>(i)] = testsupport::readFileBytes(f.pendingFrame(i));
    f.save();
    f.app.consumeBrandingConfig();
    EXPECT_EQ(f.app.portal.status, kSaved);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(testsupport::readFileBytes(f.frame(i)), sent[static_cast<std::size_t>(i)]) << i;
        EXPECT_FALSE(fs::exists(f.pendingFrame(i))) << i;
        EXPECT_TRUE(f.app.loading.ownsFrame[i]) << i;
        EXPECT_EQ(textureWidth(f.app.loading.frames[i]), 64) << i;
    }
    // A second upload replaces the owned frames (the old textures go with them).
    f.writeFrames(0, 8);
    f.save();
    f.app.consumeBrandingConfig();
    EXPECT_EQ(f.app.portal.status, kSaved);
    EXPECT_TRUE(f.temporaries().empty());
}

TEST(PortalPickUp, AnIncompleteUploadInstallsNoFrame) {
    struct Case {
        int from, to;
    };
    // The gap is at the end, then at frame 0 alone, then everywhere but frame 7. Looking only at
    // the first or only at the last frame would let one of these through.
    for (const Case& c : {Case{0, 4}, Case{1, 8}, Case{7, 8}}) {
        PickUp f;
        f.writeFrames(c.from, c.to);
        const auto before = f.slots();
        f.save();
        f.app.consumeBrandingConfig();
        EXPECT_EQ(f.app.portal.status, "The loading animation upload is incomplete.") << c.from;
        EXPECT_EQ(f.app.toast.text, f.app.portal.status);
        EXPECT_EQ(f.slots(), before);
        for (int i = 0; i < 8; ++i) {
            EXPECT_FALSE(fs::exists(f.frame(i))) << i;
            EXPECT_EQ(fs::exists(f.pendingFrame(i)), i >= c.from && i < c.to) << i;  // left for a later save
        }
    }
}

// One frame in the middle is spoiled while the other seven are good. The whole set has to be
// refused, with the reason for the first check that the bad frame fails.
TEST(PortalPickUp, EachPendingFrameIsCheckedBeforeAnyIsInstalled) {
    struct Case {
        const char* name;
        std::function<void(PickUp&)> spoil;
        const char* status;
    };
    // Sets the file to an exact size by adding zeros after the picture's own end. The picture
    // still decodes, as the last case shows, so only the size check can refuse it.
    const auto padTo = [](PickUp& f, std::size_t size) {
        Bytes bytes = testsupport::readFileBytes(f.pendingFrame(3));
        bytes.resize(size, 0);
        testsupport::writeFileBytes(f.pendingFrame(3), bytes);
    };
    // A frame must be larger than the 8 bytes of a PNG signature and at most 131072 bytes. Size is
    // checked before the picture is decoded: the one padded to 131073 bytes would decode but is
    // refused for its size. The measure of 64 by 64 is checked on a picture that did decode.
    const std::vector<Case> cases = {
        {"signature alone", [](PickUp& f) {
             testsupport::writeFileBytes(f.pendingFrame(3), {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'});
         }, "A loading frame has an invalid size."},
        {"131073 bytes", [&padTo](PickUp& f) { padTo(f, 131073); }, "A loading frame has an invalid size."},
        {"not a picture", [](PickUp& f) { testsupport::writeFileBytes(f.pendingFrame(3), Bytes(100, 1)); },
         "A loading frame could not be decoded."},
        {"32 pixels", [](PickUp& f) { writePicture(f.pendingFrame(3), 32, 32, 0xFF00FF00u); },
         "Loading frames must be 64 by 64 pixels."},
        {"131072 bytes", [&padTo](PickUp& f) { padTo(f, 131072); }, kSaved},
    };
    for (const Case& c : cases) {
        PickUp f;
        f.writeFrames(0, 8);
        c.spoil(f);
        const auto before = f.slots();
        f.save();
        f.app.consumeBrandingConfig();
        EXPECT_EQ(f.app.portal.status, c.status) << c.name;
        if (std::string(c.status) != kSaved) {
            EXPECT_EQ(f.slots(), before) << c.name;
            // Frame 0 is good and comes before the spoiled frame 3, so an install that checked and
            // wrote frame by frame would have left it here.
            EXPECT_FALSE(fs::exists(f.frame(0))) << c.name;
        } else {
            EXPECT_TRUE(f.app.loading.ownsFrame[3]) << c.name;
        }
    }
}

// A custom animation installed before, then a new upload that cannot be written.
TEST(PortalPickUp, FailedWritesLeaveTheOldFramesAndLogoByteForByte) {
    PickUp f;
    // The first round installs a full animation and a logo, so that the failures below have
    // something to damage.
    f.writeFrames(0, 8);
    writePicture(branding::pendingLogoFile(f.app.dataDir), 16, 16, 0xFF00FFFFu);
    f.save();
    f.app.consumeBrandingConfig();
    ASSERT_EQ(f.app.portal.status, kSaved);
    std::array<Bytes, 8> old;
    for (int i = 0; i < 8; ++i) old[static_cast<std::size_t>(i)] = testsupport::readFileBytes(f.frame(i));
    const Bytes oldLogo = testsupport::readFileBytes(f.dataFile("branding-logo.png"));
    const auto before = f.slots();

    // Frames too large for the disk that is left: none is replaced.
    for (int i = 0; i < 8; ++i) writePicture(f.pendingFrame(i), 64, 64, 0xFF808080u, true);
    f.save();
    // The slots are compared inside the child, because what it changes in memory is not seen by
    // the parent process. Files on disk are shared by both, and those are checked further down.
    EXPECT_TRUE(testsupport::inChildWithFileSizeLimit(4096, [&f, &before] {
        f.app.consumeBrandingConfig();
        return f.app.portal.status == "Could not save the loading animation." && f.slots() == before;
    }));
    // A logo too large for it: the old one stays.
    writePicture(branding::pendingLogoFile(f.app.dataDir), 100, 100, 0xFF808080u, true);
    f.save();
    // The eight large frames are still pending at this point, yet the status names the logo: its
    // failure is the one reported.
    EXPECT_TRUE(testsupport::inChildWithFileSizeLimit(4096, [&f] {
        f.app.consumeBrandingConfig();
        return f.app.portal.status == "The title logo could not be written to the SD card.";
    }));
    // A small logo goes whole into the file's buffer and is refused when it is flushed: a failed
    // write as well, not a logo that failed its check.
    writePicture(branding::pendingLogoFile(f.app.dataDir), 16, 16, 0xFF808080u);
    // A logo of 32 bytes or less would fit under the limit below, and its write would not fail.
    ASSERT_GT(fs::file_size(branding::pendingLogoFile(f.app.dataDir)), 32u);
    f.save();
    EXPECT_TRUE(testsupport::inChildWithFileSizeLimit(32, [&f] {
        f.app.consumeBrandingConfig();
        return f.app.portal.status == "The title logo could not be written to the SD card.";
    }));
    // After three failed rounds the installed files are the first ones, and the pending frames are
    // still there for a later save.
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(testsupport::readFileBytes(f.frame(i)), old[static_cast<std::size_t>(i)]) << i;
        EXPECT_TRUE(fs::exists(f.pendingFrame(i))) << i;
    }
    EXPECT_EQ(testsupport::readFileBytes(f.dataFile("branding-logo.png")), oldLogo);
    EXPECT_TRUE(f.temporaries().empty());

    // A folder in the way of one frame: the other seven stay as they were too.
    fs::remove(branding::pendingLogoFile(f.app.dataDir));
    // The file must go before a folder can take its name. Frame 5 has others on both sides, so an
    // install that replaced files one at a time would already have changed frames 0 to 4 when it
    // met the folder.
    fs::remove(f.frame(5));
    fs::create_directory(f.frame(5));
    f.save();
    f.app.consumeBrandingConfig();
    EXPECT_EQ(f.app.portal.status, "Could not open a loading frame on the SD card.");
    EXPECT_EQ(f.slots(), before);
    for (int i = 0; i < 8; ++i) {
        // Frame 5 is a folder now and has no bytes to compare.
        if (i != 5) {
            EXPECT_EQ(testsupport::readFileBytes(f.frame(i)), old[static_cast<std::size_t>(i)]) << i;
        }
    }
    EXPECT_TRUE(f.temporaries().empty());
}

}  // namespace
