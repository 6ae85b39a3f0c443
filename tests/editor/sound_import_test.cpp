/*
 * Imports real sound files, made by Python or ffmpeg in a temporary folder, and checks the
 * samples, cues, toast and saved state that result. An import can be served by the platform
 * decoder, the mixer or the SDL loader. Tests steer it down that chain by refusing the platform
 * decoder and by marking the audio device as closed. The remaining tests call the app's audio
 * methods directly to cover the sample limit, closing the dialog, cues and music timing.
 */
#include <filesystem>
#include <memory>

#include "dialog_click.h"
#include "editor/sound_tracks.h"
#include "editor_app.h"
#include "platform/services.h"
#include "support/run_command.h"
#include "support/temp_folder.h"

namespace {

using editor_test::EditorApp;

// Stands in for the platform decoder. It leaves the samples alone and reports failure, which makes
// the import go on to its next decoder.
bool refuseDecoding(const std::string&, int, std::vector<std::int16_t>&, bool&, std::string& error) {
    error = "refused";
    return false;
}

class SoundImport : public EditorApp {
protected:
    // Leaves the file to the mixer and the SDL loader.
    void refusePlatformDecoder() {
        // Value-initialised, so importAudio is the only entry that is set.
        desktop::Services table{};
        table.importAudio = refuseDecoding;
        // Held by the fixture and not by a local, so that the replaced table is still in force
        // when the test calls the import.
        refused = std::make_unique<desktop::ScopedServices>(table);
    }

    // A WAV written by Python's own wave module.
    std::string writeWav(const std::string& name, int rate, int channels, int width, double seconds) {
        const std::string path = files.file(name);
        // Every sample in the file has the same value: byte 200 for 8-bit sound, where 128 is
        // silence, or 9000 as a little-endian 16-bit number. A constant level lets a test predict
        // the imported value without regard to position. The width is 1 or 2 bytes, as no other
        // size has a matching frame here.
        const std::string script =
            "import sys, wave, math\n"
            "w = wave.open(sys.argv[1], 'wb'); w.setnchannels(" + std::to_string(channels) + "); w.setsampwidth(" +
            std::to_string(width) + "); w.setframerate(" + std::to_string(rate) + ")\n"
            "n = int(" + std::to_string(rate) + " * " + std::to_string(seconds) + ")\n"
            "frame = (bytes([200]) if " + std::to_string(width) + " == 1 else (9000).to_bytes(2, 'little', signed=True))\n"
            "w.writeframes(frame * " + std::to_string(channels) + " * n); w.close()\n";
        std::string output;
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot be
        // used in a function that returns a string. The path therefore comes back even when the
        // script failed.
        EXPECT_EQ(testsupport::runCommand(std::string(TEST_PYTHON) + " -c " + testsupport::shellQuote(script) + " " +
                                              testsupport::shellQuote(path),
                                          output),
                  0);
        return path;
    }

    testsupport::TempFolder files;
    std::unique_ptr<desktop::ScopedServices> refused;
};

TEST_F(SoundImport, EightBitMono22050KHzBecomes48kStereoThroughTheSdlLoader) {
    openNote(2);
    editor_test::makeSavable(app());
    refusePlatformDecoder();
    app().audioOpen = false;  // the mixer cannot help: the SDL loader converts it
    const std::string path = writeWav("low.wav", 22050, 1, 1, 1.0);
    ASSERT_TRUE(app().importAudioFile(path, "low.wav", 0));
    app().audioOpen = true;
    const dulk::AudioTrack& music = app().note.document.tracks.at(0);
    EXPECT_EQ(music.sampleRate, 48000u);
    EXPECT_EQ(music.channels, 2);
    // Samples are interleaved, so half their number is the number of stereo frames. The margin of
    // 48 frames is one millisecond, left for the resampler.
    EXPECT_NEAR(static_cast<double>(music.samples.size()) / 2.0, 48000.0, 48.0);
    // An even index is the left sample and the next one the right of the same frame. They match
    // because the mono source is copied to both channels.
    EXPECT_EQ(music.samples[1000], music.samples[1001]);
    // Unsigned 8-bit sound is centred on 128, so 200 becomes 72 * 256 = 18432 in 16 bits. The
    // margin allows for resampling.
    EXPECT_NEAR(music.samples[1000], (200 - 128) * 256, 512);
    EXPECT_EQ(app().toast.text, "Imported low.wav to BGM");
    EXPECT_FALSE(app().note.path.empty());  // saved at once
    EXPECT_FALSE(app().note.dirty);
}

TEST_F(SoundImport, ThreeSecondsIntoAnEffectKeepTwoAndSayTrimmed) {
    openNote(4);
    editor_test::makeSavable(app());
    app().editor.frame = 2;
    const std::string path = writeWav("long.wav", 48000, 2, 2, 3.0);
    ASSERT_TRUE(app().importAudioFile(path, "long.wav", 3));
    ASSERT_EQ(app().note.document.tracks.size(), 4u);
    // The file holds 3 * 96000 = 288000 samples, of which an effect track keeps the first two
    // seconds, 192000.
    EXPECT_EQ(app().note.document.tracks[3].samples.size(), 2u * 96000u);
    // The new effect gets a cue on the frame that was current at the import.
    EXPECT_EQ(app().note.document.tracks[3].triggers, std::vector<std::uint16_t>{2});
    EXPECT_EQ(app().note.document.tracks[0].name, "BGM");
    EXPECT_EQ(app().note.document.tracks[2].name, "SE2");
    EXPECT_EQ(app().toast.text, "Imported long.wav to SE3 (trimmed)");
}

TEST_F(SoundImport, TheMixerFallbackTakesItsChunkOnlyInTheTrackFormat) {
    openNote(1);
    editor_test::makeSavable(app());
    refusePlatformDecoder();
    const std::string path = writeWav("mix.wav", 48000, 2, 2, 0.5);
    ASSERT_TRUE(app().importAudioFile(path, "mix.wav", 1));
    // Half a second is 24000 stereo frames, hence 48000 samples. The file already has the rate,
    // channels and width of a track, so nothing is resampled and the count is exact.
    EXPECT_EQ(app().note.document.tracks.at(1).samples.size(), 48000u);
}

TEST_F(SoundImport, AnM4aGoesIntoTheMusicTrackThroughThePlatformDecoder) {
    openNote(2);
    editor_test::makeSavable(app());
    const std::string path = files.file("song.m4a");
    std::string output;
    // Makes 1.5 seconds of a mono 440 Hz tone at 44100 Hz, so both the rate and the channel count
    // have to be converted. Errors go to standard output so that a failed command explains itself
    // in the test log.
    ASSERT_EQ(testsupport::runCommand("ffmpeg -nostdin -loglevel error -y -f lavfi -i "
                                      "'aevalsrc=0.5*sin(2*PI*440*t):s=44100:d=1.5' -c:a aac " +
                                          testsupport::shellQuote(path) + " 2>&1",
                                      output),
              0)
        << output;
    ASSERT_TRUE(app().importAudioFile(path, "song.m4a", 0));
    const dulk::AudioTrack& music = app().note.document.tracks.at(0);
    EXPECT_EQ(music.sampleRate, 48000u);
    EXPECT_EQ(music.channels, 2);
    // 1.5 seconds at 48000 Hz are 72000 frames. The margin of 1200 frames, 25 milliseconds, is
    // wide because AAC encoders pad the sound to whole blocks.
    EXPECT_NEAR(static_cast<double>(music.samples.size()) / 2.0, 72000.0, 1200.0);
    EXPECT_EQ(app().toast.text, "Imported song.m4a to BGM");
    EXPECT_FALSE(app().note.dirty);  // saved at once
}

TEST_F(SoundImport, AFileNoDecoderReadsSaysSoInWordsForEveryFormatAndChangesNothing) {
    openNote(1);
    editor_test::makeSavable(app());
    struct Unreadable {
        std::string name;
        std::string bytes;
    };
    // Covers text under a sound file's name, a file of no bytes and one that stops after four
    // bytes.
    for (const Unreadable& file : {Unreadable{"noise.wav", "not a sound at all"}, Unreadable{"empty.m4a", ""},
                                   Unreadable{"cut.aac", std::string("\xff\xf1\x50\x80", 4)}}) {
        SCOPED_TRACE(file.name);
        const std::string path = files.file(file.name);
        FILE* out = std::fopen(path.c_str(), "wb");
        std::fwrite(file.bytes.data(), 1, file.bytes.size(), out);
        std::fclose(out);
        // Every round expects the same message, so without clearing it the toast of the round
        // before would satisfy the check.
        app().toast.text.clear();
        EXPECT_FALSE(app().importAudioFile(path, file.name, 0));
        EXPECT_EQ(app().toast.text, "Could not read that sound file.");
        EXPECT_TRUE(app().note.document.tracks.empty());
        EXPECT_FALSE(app().note.dirty);
    }
}

TEST_F(SoundImport, TheNoteWideSampleLimitRefusesWithNothingChanged) {
    openNote(1);
    editor_test::makeSavable(app());
    editor::ensureTracks(app().note.document, 2);
    // Leaves room for exactly 10 more samples in the note: 12 are refused below and 10 are
    // accepted.
    app().note.document.tracks[1].samples.resize(33554432 - 10);
    EXPECT_FALSE(app().installAudio(std::vector<std::int16_t>(12, 1), 2, "big.wav", false));
    EXPECT_EQ(app().toast.text, "There is not enough Tamberlino space for this audio");
    // Still two tracks, so the limit is checked before track 2 is created.
    EXPECT_EQ(app().note.document.tracks.size(), 2u);
    EXPECT_FALSE(app().note.dirty);
    EXPECT_TRUE(app().installAudio(std::vector<std::int16_t>(10, 1), 2, "fits.wav", false));
}

TEST_F(SoundImport, ClosingTheDialogDisarmsAndStopsTheServer) {
    openNote(1);
    editor_test::makeSavable(app());
    app().openAudioMenu();
    EXPECT_EQ(app().modal, Modal::Sound);
    EXPECT_EQ(app().audioMenu.track, 0);
    // Armed by hand so that closing has something to reset.
    app().audioMenu.eraseArmed = 0;
    app().closeAudioMenu();
    EXPECT_EQ(app().modal, Modal::None);
    EXPECT_EQ(app().audioMenu.eraseArmed, -1);
    EXPECT_FALSE(app().upload.server.isRunning());
}

TEST_F(SoundImport, CueToggleAndMusicTimingMarkTheNoteChanged) {
    openNote(3);
    editor_test::makeSavable(app());
    app().selectAudioTrack(2, true);
    app().editor.frame = 1;
    app().toggleTrackCue();
    ASSERT_EQ(app().note.document.tracks.size(), 3u);
    // The note began without tracks, so the toggle also created tracks 0 and 1 in front of the
    // selected one.
    EXPECT_EQ(app().note.document.tracks[2].triggers, std::vector<std::uint16_t>{1});
    EXPECT_TRUE(app().note.dirty);
    // Cleared so that the next checks see only what setMusicTiming does.
    app().note.dirty = false;
    app().setMusicTiming(true);  // already attached: nothing
    EXPECT_FALSE(app().note.dirty);
    app().setMusicTiming(false);
    EXPECT_FALSE(app().note.document.metadata.musicAttachedToSpeed);
    EXPECT_TRUE(app().note.dirty);
    // Only a cue was added, so no track holds samples and there is nothing to play.
    app().previewAudioTrack(true);
    EXPECT_EQ(app().toast.text, "No audio in this track yet");
}

}  // namespace
