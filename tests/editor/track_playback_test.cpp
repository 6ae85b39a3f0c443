/*
 * Checks how note playback drives the sound channels and how a held button steps through a note or
 * extends it. The fixture turns each observed audio call into text such as "play 0", and the tests
 * compare that list with the current frame. A test prepares the document first, calls rebuildAudio
 * once its tracks are in place, then starts playback and moves the clock by hand. Held stepping
 * needs no playback: those tests fill in the pad state themselves and call stepHeldFrames.
 */
#include "editor_app.h"

namespace {

using editor_test::EditorApp;

// Stereo samples are interleaved, so each frame takes two values and one second takes 96000.
dulk::AudioTrack tone(std::size_t frames) {
    dulk::AudioTrack track;
    track.sampleRate = 48000;
    track.channels = 2;
    track.samples.assign(frames * 2, 1000);
    return track;
}

class TrackPlayback : public EditorApp {
protected:
    void SetUp() override {
        EditorApp::SetUp();
        ASSERT_TRUE(app().audioOpen);
        app().trackAudio.observe = [this](const std::string& call, int channel) {
            calls.push_back(call + " " + std::to_string(channel));
        };
    }

    // The observer writes into this fixture, which goes before the harness shuts the App down.
    void TearDown() override { app().trackAudio.observe = nullptr; }

    bool called(const std::string& call) const {
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }

    // Drives the clock a millisecond at a time until the current frame is `frame` again (or stops).
    std::uint32_t runUntilFrame(std::uint64_t frame, std::uint32_t limitMs) {
        // Returns the milliseconds used, counted from 1, or 0 when the limit passes first. The
        // frame is compared after a step, so asking for the frame already shown returns 1 at once;
        // tests move off a frame before waiting for it to come round.
        for (std::uint32_t ms = 1; ms <= limitMs; ++ms) {
            harness.advance(1);
            app().stepPlayback();
            if (app().editor.frame == frame || !app().playback.playing) return ms;
        }
        return 0;
    }

    std::vector<std::string> calls;
};

// The first change comes after 83 ms, yet the loop takes 10011 ms rather than 120 * 83 = 9960, so
// the fraction of a millisecond in each frame has to be carried over.
TEST_F(TrackPlayback, AtSpeedSixA120FrameNoteLoopsAfter10011msAndRestartsItsMusic) {
    openNote(120);
    app().note.document.metadata.speed = 6;
    // Twenty seconds outlast the ten-second loop, so the music is still sounding when frame 0
    // returns and has to be cut.
    app().note.document.tracks.push_back(tone(48000 * 20));
    app().rebuildAudio();
    ASSERT_NE(app().trackAudio.chunks[0], nullptr);
    app().startPlayback();
    EXPECT_TRUE(played("movie_play"));
    EXPECT_TRUE(called("play 0"));
    // Without this the "play 0" of the start would stay in the list beside the one from the loop.
    calls.clear();
    ASSERT_EQ(runUntilFrame(1, 200), 83u);
    EXPECT_EQ(runUntilFrame(0, 20000), 10011u - 83u);
    // The sound channels are halted and the attached music starts again with frame 0.
    ASSERT_GE(calls.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(calls.end() - 6, calls.end()),
              (std::vector<std::string>{"halt 0", "halt 1", "halt 2", "halt 3", "halt 0", "play 0"}));
}

TEST_F(TrackPlayback, WithoutLoopItStopsOnTheLastFrame) {
    openNote(3);
    app().note.document.metadata.loop = false;
    app().note.document.metadata.fps = 10;
    app().startPlayback();
    // Frame 99 does not exist in a three-frame note, so this wait ends when playback stops by
    // itself.
    runUntilFrame(99, 1000);
    EXPECT_FALSE(app().playback.playing);
    EXPECT_EQ(app().editor.frame, 2u);
    EXPECT_TRUE(called("halt 4"));
    EXPECT_FALSE(played("movie_stop"));
}

TEST_F(TrackPlayback, EffectsSoundOnTheirTriggerFrames) {
    openNote(8);
    app().note.document.metadata.fps = 10;
    // The empty track holds index 0, which is the music, so that the tone lands on index 1 and
    // sounds on channel 1.
    app().note.document.tracks.push_back(dulk::AudioTrack{});  // no music
    app().note.document.tracks.push_back(tone(4800));
    app().note.document.tracks[1].triggers = {0, 5};
    app().rebuildAudio();
    ASSERT_EQ(app().trackAudio.chunks[0], nullptr);
    ASSERT_NE(app().trackAudio.chunks[1], nullptr);
    app().startPlayback();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "play 1"), 1);  // frame 0
    runUntilFrame(5, 1000);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "play 1"), 2);
    // Frames 6 and 7 have no trigger, so the wrap to frame 0 adds just one play.
    runUntilFrame(0, 1000);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "play 1"), 3);
    app().setFrame(5, true);  // stepping by hand while playing sounds it too
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "play 1"), 4);
    app().stopPlayback(true);
    EXPECT_TRUE(played("movie_stop"));
    // Moves off frame 5 first, so that the next call is a real change of frame.
    app().setFrame(0, true);
    app().setFrame(5, true);  // stopped: silent
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "play 1"), 4);
}

TEST_F(TrackPlayback, LooseMusicIsNotRestartedWhileItStillPlays) {
    openNote(2);
    app().note.document.metadata.fps = 30;
    app().note.document.metadata.musicAttachedToSpeed = false;
    app().note.document.tracks.push_back(tone(48000 * 30));
    app().rebuildAudio();
    app().startPlayback();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "play 0"), 1);
    // Two waits are needed for one loop of two frames, about 67 ms, against thirty seconds of
    // music.
    runUntilFrame(1, 200);
    runUntilFrame(0, 200);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "play 0"), 1);
}

TEST_F(TrackPlayback, AttachedMusicStartsMidTrackAfterARebuildAndNotPastItsEnd) {
    openNote(30);
    app().note.document.metadata.speed = 0;
    app().note.document.metadata.fps = 12;
    app().note.document.tracks.push_back(tone(48000));  // one second: frames 0 to 11
    app().note.document.tracks[0].recordedFps = 12;
    app().rebuildAudio();
    app().startPlayback();
    // Half a second into the track at 12 frames a second. The field is set directly, so the music
    // that starts next comes from rebuildAudio finding playback under way.
    app().editor.frame = 6;
    calls.clear();
    app().rebuildAudio();
    EXPECT_TRUE(called("play 0"));
    ASSERT_NE(app().trackAudio.musicTail, nullptr);
    // Frame 20 lies at about 1.67 seconds, past the one second of music, so nothing starts and the
    // earlier tail is let go.
    app().editor.frame = 20;
    calls.clear();
    app().startBgmAtCurrentFrame();
    EXPECT_FALSE(called("play 0"));
    EXPECT_EQ(app().trackAudio.musicTail, nullptr);
}

TEST_F(TrackPlayback, ASpeedChangeRetimesAttachedMusic) {
    openNote(1);
    app().note.document.metadata.speed = 6;
    app().note.document.tracks.push_back(tone(48000));
    app().note.document.tracks[0].recordedSpeed = 6;
    app().rebuildAudio();
    // A 16-bit stereo frame takes four bytes. Going from speed 6 to speed 8 shortens the same
    // second by 48000 / 19225, about 2.5 times.
    EXPECT_EQ(app().trackAudio.pcm[0].size() / 4, 48000u);
    app().note.document.metadata.speed = 8;
    app().rebuildAudio();
    EXPECT_EQ(app().trackAudio.pcm[0].size() / 4, 19225u);
}

TEST_F(TrackPlayback, WithoutAudioFramesStillAdvance) {
    openNote(3);
    app().note.document.metadata.fps = 10;
    app().audioOpen = false;
    calls.clear();
    app().startPlayback();
    runUntilFrame(1, 200);
    EXPECT_EQ(app().editor.frame, 1u);
    EXPECT_TRUE(calls.empty());
    app().audioOpen = true;
}

TEST_F(TrackPlayback, HoldingRightAppendsAtThePlaybackRateAndCatchesUpOnlyAFew) {
    openNote(1);
    app().note.document.metadata.fps = 10;
    app().screen.current = Screen::Sequence;
    app().pad.held = PadButton::Right;
    app().pad.repeating = true;
    // The next repeat falls due in 100 ms, one frame at 10 frames a second, so the call made
    // before the clock moves must add nothing.
    app().pad.repeatTicks = app().now() + 100;
    app().stepHeldFrames();
    EXPECT_EQ(app().note.document.frames.size(), 1u);
    harness.advance(100);
    app().stepHeldFrames();
    EXPECT_EQ(app().note.document.frames.size(), 2u);
    EXPECT_EQ(app().editor.frame, 1u);
    // Two hundred steps are due by now; the cap keeps one update from appending them all.
    harness.advance(20000);  // a long stall
    app().stepHeldFrames();
    EXPECT_EQ(app().note.document.frames.size(), 2u + editor::kMaxHeldStepsPerUpdate);

    app().screen.current = Screen::Canvas;
    app().pad.held = PadButton::Right | PadButton::Y;
    app().stepHeldFrames();
    EXPECT_FALSE(app().pad.repeating);  // Right with Y on the canvas does not repeat
}

TEST_F(TrackPlayback, StepsThroughExistingFramesWithTheForwardCue) {
    openNote(5);
    app().note.document.metadata.fps = 10;
    app().screen.current = Screen::Sequence;
    app().pad.held = PadButton::Right;
    app().pad.repeating = true;
    // Due at once, so a single call takes exactly one step.
    app().pad.repeatTicks = app().now();
    app().stepHeldFrames();
    EXPECT_EQ(app().editor.frame, 1u);
    EXPECT_TRUE(played("page_forward"));
    EXPECT_EQ(app().note.document.frames.size(), 5u);
}

TEST_F(TrackPlayback, HoldingRightOnALockedNoteStopsAtItsLastFrame) {
    openNote(2);
    app().note.document.metadata.locked = true;
    app().note.document.metadata.fps = 10;
    app().screen.current = Screen::Sequence;
    app().pad.held = PadButton::Right;
    app().pad.repeating = true;
    app().pad.repeatTicks = app().now();
    // Several steps are overdue, but a locked note cannot grow: the first goes from frame 0 to 1
    // and the rest have nowhere to go.
    harness.advance(1000);
    app().stepHeldFrames();
    EXPECT_EQ(app().editor.frame, 1u);
    EXPECT_EQ(app().note.document.frames.size(), 2u);
}

}  // namespace
