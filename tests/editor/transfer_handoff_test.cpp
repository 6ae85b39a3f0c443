// The transfer page's uploads into the open note, through the app's own running server on a
// loopback address: sounds into their track, photos through the layer conversion, refusals
// reported to the page, and the photo's report kept to the run it came from.
#include <filesystem>
#include <functional>

#include "dialog_click.h"
#include "editor_app.h"
#include "support/file_bytes.h"
#include "support/loopback_client.h"

namespace {

namespace fs = std::filesystem;
using editor_test::EditorApp;
using Bytes = std::vector<std::uint8_t>;

// Four bytes for each of 600 by 360 pixels, 864000 in all; the refusal test cuts one byte off
// this.
constexpr std::size_t kPhotoBytes = 600 * 360 * 4;

// Low byte first, as WAV fields are stored, whatever the byte order of the machine.
void put16(std::string& out, unsigned value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

// The low half goes first too: 192000 is 0x0002EE00 and comes out as 00 EE 02 00.
void put32(std::string& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// A 16-bit stereo PCM WAV at 48 kHz, written from the container's field table.
std::string stereoWav(std::uint32_t frames, std::int16_t left, std::int16_t right) {
    std::string wav = "RIFF";
    // The size leaves out the eight bytes of "RIFF" and itself: 4 for "WAVE", 24 for the format
    // chunk and 8 for the data header make 36, plus four bytes a frame. For 24000 frames that is
    // 96036.
    put32(wav, 36 + frames * 4);
    wav += "WAVEfmt ";
    // The format chunk holds 16 bytes: PCM, two channels, the sample rate, 48000 * 4 bytes a
    // second, four bytes a frame and 16 bits a sample. These have to agree with each other and
    // with the samples below.
    put32(wav, 16);
    put16(wav, 1);
    put16(wav, 2);
    put32(wav, 48000);
    put32(wav, 192000);
    put16(wav, 4);
    put16(wav, 16);
    wav += "data";
    put32(wav, frames * 4);
    for (std::uint32_t i = 0; i < frames; ++i) {
        // The cast keeps the bit pattern of a negative sample: -1000 becomes 0xFC18 and is written
        // as 18 FC.
        put16(wav, static_cast<std::uint16_t>(left));
        put16(wav, static_cast<std::uint16_t>(right));
    }
    return wav;
}

// Plays the browser's part against the app's upload server. startPage must come first, because it
// fills in the address and token that the other requests use. A post only delivers the bytes; the
// app takes them up in a later step, and a photo then needs further steps until convert sees its
// conversion end.
class TransferHandoff : public EditorApp {
protected:
    // The transfer page started the way its dialog starts it, on a free loopback address, and paired.
    void startPage(bool photo) {
        lan = harness.startLanServer(photo ? ServerStartTask::PhotoPage : ServerStartTask::SoundPage);
        ASSERT_FALSE(lan.empty()) << app().upload.status;
        // The code shown by the app is sent once and traded for a token, which the later requests
        // carry in its place.
        const std::string reply = send("POST /api/connect HTTP/1.1\r\nAuthorization: Bearer " + app().upload.code +
                                       "\r\n\r\n");
        ASSERT_EQ(loopback::statusOf(reply), "HTTP/1.1 200 OK") << reply;
        token = loopback::bodyOf(reply);
    }

    void step() {
        harness.frame();
        harness.present();
    }

    std::string send(const std::string& request) { return loopback::exchange(lan, 8766, request); }

    // The WAV contains zero bytes, so it is joined as a std::string and its length comes from
    // size().
    std::string postSound(int track, const std::string& wav) {
        return send("POST /api/upload HTTP/1.1\r\nAuthorization: Bearer " + token +
                    "\r\nContent-Type: audio/wav\r\nX-Audio-Track: " + std::to_string(track) +
                    "\r\nContent-Length: " + std::to_string(wav.size()) + "\r\n\r\n" + wav);
    }

    // Layers count from 0 for A to 3 for D. The photo is sent in colour, without dither, at size
    // 100 and position 0, 0.
    std::string postPhoto(int layer, const std::string& pixels) {
        return send("POST /api/photo HTTP/1.1\r\nAuthorization: Bearer " + token +
                    "\r\nContent-Type: application/octet-stream\r\nX-Photo-Mode: color\r\nX-Photo-Dither: none\r\n"
                    "X-Photo-Layer: " + std::to_string(layer) + "\r\nX-Photo-Size: 100\r\nX-Photo-X: 0\r\n"
                    "X-Photo-Y: 0\r\nContent-Length: " + std::to_string(pixels.size()) + "\r\n\r\n" + pixels);
    }

    // An opaque pure-red photo: every pixel lands as the palette's nearest red.
    static std::string redPhoto() {
        // Green and blue stay at the zero they are filled with; only the first and fourth byte of
        // each pixel are set.
        std::string pixels(kPhotoBytes, '\0');
        for (std::size_t i = 0; i < pixels.size(); i += 4) {
            pixels[i] = static_cast<char>(255);
            pixels[i + 3] = static_cast<char>(255);
        }
        return pixels;
    }

    // The page's view of its upload: "processing" while the app works on it, then "imported" or
    // "rejected".
    std::string pageStatus() {
        return loopback::bodyOf(send("GET /api/status HTTP/1.1\r\nAuthorization: Bearer " + token + "\r\n\r\n"));
    }

    std::string importFile(const char* name) { return (fs::path(app().importDir) / name).string(); }

    // Asking does not use the upload up: tests call this and then expect the app to go on and
    // install the same upload. The slot number is not needed here.
    bool waiting() {
        int slot = -1;
        return app().upload.server.takeCompletedUpload(slot);
    }

    // Updates until the running photo conversion ends; the number of updates it took.
    int convert() {
        int updates = 0;
        // The cap turns a conversion that never ends into a failed check instead of a hanging
        // test. With nothing converting, the result is 0.
        while (app().photo.converting && updates < 200) {
            step();
            ++updates;
        }
        return updates;
    }

    // An installed sound is saved at once, so the note has to be one that can be written.
    void openSavableNote(std::size_t frames) {
        openNote(frames);
        editor_test::makeSavable(app());
    }

    std::string lan;
    std::string token;
};

TEST_F(TransferHandoff, ASoundForSE2IsInstalledNamedAndReportedImported) {
    openSavableNote(2);
    // An erase armed for this very track must be called off by the import, or the next
    // confirmation would hit the new sound.
    app().audioMenu.eraseArmed = 2;
    startPage(false);
    ASSERT_EQ(loopback::statusOf(postSound(2, stereoWav(24000, 1000, -1000))), "HTTP/1.1 200 OK");
    step();
    ASSERT_GE(app().note.document.tracks.size(), 3u);
    const dulk::AudioTrack& track = app().note.document.tracks[2];
    // The track keeps its own name; the sound is named in the toast.
    EXPECT_EQ(track.name, "SE2");
    EXPECT_EQ(app().toast.text, "Imported SE2 from PC to SE2");
    // Two samples for each of the 24000 stereo frames.
    EXPECT_EQ(track.samples.size(), 48000u);
    EXPECT_EQ(app().upload.status, "SE2 added from your PC.");
    EXPECT_EQ(app().audioMenu.eraseArmed, -1);
    EXPECT_FALSE(fs::exists(importFile("audio-transfer-2.wav")));
    EXPECT_FALSE(waiting());
    EXPECT_EQ(pageStatus(), "imported");
    EXPECT_FALSE(app().note.dirty);  // installed and saved
}

// Each post is still answered with 200, because that only confirms that the bytes arrived. The
// refusal is decided in the following step and reaches the page through its status.
TEST_F(TransferHandoff, SoundsAreRefusedWithoutAnOpenNoteOrForALockedOne) {
    struct Case {
        bool open;
        bool locked;
        const char* status;
    };
    for (const Case& c : {Case{false, false, "That WAV could not be added. Check its duration and format."},
                          Case{true, true, "That Tamberlino is locked."},
                          Case{true, false, "That WAV could not be added. Check its duration and format."}}) {
        SCOPED_TRACE(c.status);
        openSavableNote(1);
        app().note.open = c.open;
        app().note.document.metadata.locked = c.locked;
        startPage(false);
        // The last case is an unreadable WAV: a container with no data.
        const std::string wav = c.open && !c.locked ? std::string("RIFF\x04\0\0\0WAVE", 12) : stereoWav(4800, 1, 1);
        ASSERT_EQ(loopback::statusOf(postSound(1, wav)), "HTTP/1.1 200 OK");
        step();
        EXPECT_EQ(app().upload.status, c.status);
        EXPECT_TRUE(app().note.document.tracks.empty());
        EXPECT_FALSE(app().note.dirty);
        EXPECT_FALSE(fs::exists(importFile("audio-transfer-1.wav")));
        EXPECT_EQ(pageStatus(), "rejected");
        // Each case begins with a server start of its own, so this run has to end first.
        app().upload.server.stop();
    }
}

TEST_F(TransferHandoff, APhotoForLayerDConvertsWithinNinetyUpdatesAndUndoRestoresTheLayer) {
    openSavableNote(2);
    app().editor.frame = 1;
    // Puts something on the layer before the photo covers it, so that the undo below has to bring
    // back real content and not just a blank layer.
    pixel(5, 5, 1, 3) = 7;
    const std::vector<std::uint8_t> before = app().note.document.frames[1].layers[3];
    startPage(true);
    ASSERT_EQ(loopback::statusOf(postPhoto(3, redPhoto())), "HTTP/1.1 200 OK");
    step();
    ASSERT_TRUE(app().photo.converting);
    EXPECT_EQ(app().editor.layer, 3);
    EXPECT_EQ(app().upload.status, "Adding image to your Tamberlino\xE2\x80\xA6");
    EXPECT_TRUE(waiting());  // the slot stays taken while the layer fills
    EXPECT_EQ(pageStatus(), "processing");
    // The step that began the conversion counts as one of the ninety updates, hence the added one.
    EXPECT_LE(convert() + 1, 90);
    EXPECT_FALSE(app().photo.converting);
    EXPECT_TRUE(app().photo.pixels.empty());
    EXPECT_EQ(app().loading.depth, 0);
    EXPECT_EQ(app().toast.text, "Photo imported to layer D");
    EXPECT_EQ(app().upload.status, "Photo added to your Tamberlino.");
    // A point in the middle is inked on layer D while layer A stays blank there, so the photo went
    // to the requested layer.
    EXPECT_NE(pixel(320, 180, 1, 3), 0);
    EXPECT_EQ(pixel(320, 180, 1, 0), 0);
    EXPECT_FALSE(fs::exists(importFile("photo-transfer.rgba")));
    EXPECT_FALSE(fs::exists(importFile("photo-transfer.cfg")));
    EXPECT_EQ(pageStatus(), "imported");
    app().undo();
    EXPECT_EQ(app().note.document.frames[1].layers[3], before);
}

TEST_F(TransferHandoff, ABrokenLockedOrHomelessPhotoIsRefusedAndLeavesNothingBehind) {
    struct Case {
        const char* name;
        bool locked;
        bool open;
        // Gets the paths of the stored pixels and of the option file, and spoils one of them or
        // neither.
        std::function<void(const std::string& rgba, const std::string& cfg)> damage;
        const char* status;
    };
    const Case cases[] = {
        {"one byte short", false, true,
         [](const std::string& rgba, const std::string&) { fs::resize_file(rgba, kPhotoBytes - 1); },
         "That image could not be imported."},
        {"five option lines", false, true,
         [](const std::string&, const std::string& cfg) {
             // The option file has six lines: layer, mode, dither, size, x and y. This one ends
             // before y.
             testsupport::writeFileBytes(cfg, Bytes{'3', '\n', 'c', '\n', 'n', '\n', '1', '\n', '0', '\n'});
         },
         "That image could not be imported."},
        {"layer 4", false, true,
         [](const std::string&, const std::string& cfg) {
             // All six lines are present, but layers end at 3.
             const std::string text = "4\ncolor\nnone\n100\n0\n0\n";
             testsupport::writeFileBytes(cfg, Bytes(text.begin(), text.end()));
         },
         "That image could not be imported."},
        {"locked note", true, true, [](const std::string&, const std::string&) {}, "That Tamberlino is locked."},
        {"no open note", false, false, [](const std::string&, const std::string&) {}, "That image could not be imported."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openSavableNote(1);
        app().note.document.metadata.locked = c.locked;
        // A copy, not a reference, so the later comparison is with the layer as it was.
        const std::vector<std::uint8_t> before = app().note.document.frames[0].layers[1];
        startPage(true);
        ASSERT_EQ(loopback::statusOf(postPhoto(1, redPhoto())), "HTTP/1.1 200 OK");
        // The upload is complete on disk but not yet taken up, so the app meets the damage when it
        // reads the files in the next step.
        c.damage(importFile("photo-transfer.rgba"), importFile("photo-transfer.cfg"));
        // Closed only after the post, which means that the upload itself is accepted and the
        // refusal comes from the import.
        app().note.open = c.open;
        step();
        EXPECT_FALSE(app().photo.converting);
        EXPECT_EQ(app().upload.status, c.status);
        EXPECT_TRUE(app().photo.pixels.empty());
        EXPECT_EQ(app().loading.depth, 0);
        EXPECT_EQ(app().note.document.frames[0].layers[1], before);
        EXPECT_FALSE(fs::exists(importFile("photo-transfer.rgba")));
        EXPECT_FALSE(fs::exists(importFile("photo-transfer.cfg")));
        EXPECT_EQ(pageStatus(), "rejected");
        app().upload.server.stop();
    }
}

TEST_F(TransferHandoff, AConversionOutlivingItsServerRunLeavesTheNextRunsUploadAlone) {
    openSavableNote(1);
    startPage(true);
    ASSERT_EQ(loopback::statusOf(postPhoto(0, redPhoto())), "HTTP/1.1 200 OK");
    step();
    ASSERT_TRUE(app().photo.converting);

    // The dialog is closed and opened again: a new run, which receives its own photo at once.
    app().closePhotoCapture();
    // Replaces the address and the token as well, so pageStatus asks about the new run from here
    // on.
    startPage(true);
    std::string second = redPhoto();
    second[0] = 0;  // a different picture, so that its file can be told apart
    ASSERT_EQ(loopback::statusOf(postPhoto(2, second)), "HTTP/1.1 200 OK");
    // Ends as soon as the first conversion is over, before an update can take up the second photo.
    convert();
    EXPECT_EQ(app().toast.text, "Photo imported to layer A");
    // The new run's files and upload are still there, and the page still waits.
    EXPECT_EQ(testsupport::readFileBytes(importFile("photo-transfer.rgba")), Bytes(second.begin(), second.end()));
    EXPECT_TRUE(waiting());
    EXPECT_EQ(pageStatus(), "processing");
    // The next update takes it into layer C.
    step();
    ASSERT_TRUE(app().photo.converting);
    EXPECT_EQ(app().photo.layer, 2);
    convert();
    EXPECT_EQ(app().toast.text, "Photo imported to layer C");
    EXPECT_EQ(pageStatus(), "imported");
}

TEST_F(TransferHandoff, AConversionWhoseServerStoppedStillCleansUp) {
    openSavableNote(1);
    startPage(true);
    ASSERT_EQ(loopback::statusOf(postPhoto(1, redPhoto())), "HTTP/1.1 200 OK");
    step();
    ASSERT_TRUE(app().photo.converting);
    // Stops the server in mid-conversion. The layer must still be finished and both files removed,
    // although no page is left to report to.
    app().closePhotoCapture();
    convert();
    EXPECT_EQ(app().toast.text, "Photo imported to layer B");
    EXPECT_NE(pixel(320, 180, 0, 1), 0);
    EXPECT_FALSE(fs::exists(importFile("photo-transfer.rgba")));
    EXPECT_FALSE(fs::exists(importFile("photo-transfer.cfg")));
}

TEST_F(TransferHandoff, ASoundArrivingAsTheSoundDialogClosesIsStillInstalled) {
    openSavableNote(1);
    app().modal = Modal::Sound;
    startPage(false);
    ASSERT_EQ(loopback::statusOf(postSound(0, stereoWav(4800, 5, 5))), "HTTP/1.1 200 OK");
    // No step comes between the post and this call, so closing the menu has to collect the
    // finished upload itself before the server goes down.
    app().closeAudioMenu();
    ASSERT_FALSE(app().note.document.tracks.empty());
    EXPECT_FALSE(app().note.document.tracks[0].samples.empty());
    EXPECT_EQ(app().toast.text, "Imported BGM from PC to BGM");
    EXPECT_FALSE(app().upload.server.isRunning());
}

TEST_F(TransferHandoff, NothingIsTakenWhileAStartWaitsForItsAnnouncement) {
    openSavableNote(1);
    startPage(false);
    ASSERT_EQ(loopback::statusOf(postSound(1, stereoWav(4800, 5, 5))), "HTTP/1.1 200 OK");
    // Set by hand to look like a start that has been asked for but not carried out. The page's
    // server keeps running and holds the finished upload, which the first step after the flag
    // clears then installs.
    app().serverStart.pending = true;
    app().serverStart.task = ServerStartTask::BrandingPortal;
    step();
    EXPECT_TRUE(waiting());
    app().serverStart.pending = false;
    step();
    EXPECT_FALSE(waiting());
    ASSERT_GE(app().note.document.tracks.size(), 2u);
    EXPECT_EQ(app().toast.text, "Imported SE1 from PC to SE1");
}

}  // namespace
