/*
 * Checks the track functions on bare documents and buffers, with no app around them. The first
 * half covers the note side: creating tracks up to an index, installing samples, counting them
 * against the note's limit, toggling cues and showing a length. The second half covers the sound
 * side, where mixer chunks and WAV data become 48000 Hz stereo samples cut to a limit in seconds.
 * Lengths count single samples, so one second of a track is 96000.
 */
#include "editor/sound_tracks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

TEST(InstallTrack, SE3OnANoteWithoutTracksCreatesTheOnesBefore) {
    dulk::Document note;
    note.frames.resize(10);
    // Asks for index 3 in a note with no tracks, so indexes 0 to 2 have to be filled with named,
    // empty tracks first.
    editor::installTrackSamples(note, 3, std::vector<std::int16_t>(960, 5), 6);
    ASSERT_EQ(note.tracks.size(), 4u);
    const char* names[] = {"BGM", "SE1", "SE2", "SE3"};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(note.tracks[i].name, names[i]);
        EXPECT_EQ(note.tracks[i].sampleRate, 48000u);
        EXPECT_EQ(note.tracks[i].channels, 2);
    }
    EXPECT_TRUE(note.tracks[0].samples.empty());
    EXPECT_TRUE(note.tracks[2].triggers.empty());
    EXPECT_EQ(note.tracks[3].samples.size(), 960u);
    EXPECT_EQ(note.tracks[3].triggers, std::vector<std::uint16_t>{6});
}

TEST(InstallTrack, KeepsExistingCuesAndRecordsTheSpeedOnlyForMusic) {
    dulk::Document note;
    note.metadata.speed = 5;
    editor::installTrackSamples(note, 1, {1, 2}, 4);
    // Replaces the cue list and the recorded value by hand. The second install must keep the cues,
    // without adding its own frame 7, and reset recordedFps.
    note.tracks[1].triggers = {2, 9};
    note.tracks[1].recordedFps = 12;
    editor::installTrackSamples(note, 1, {3, 4}, 7);
    EXPECT_EQ(note.tracks[1].triggers, (std::vector<std::uint16_t>{2, 9}));
    EXPECT_EQ(note.tracks[1].recordedFps, 0);
    EXPECT_EQ(note.tracks[1].recordedSpeed, 0);
    // Track 0 is the music: it records the note's speed, 5, and gets no cue from the frame
    // argument.
    editor::installTrackSamples(note, 0, {3, 4}, 7);
    EXPECT_EQ(note.tracks[0].recordedSpeed, 5);
    EXPECT_TRUE(note.tracks[0].triggers.empty());
}

TEST(NoteSampleLimit, CountsOtherTracksButNotTheOneReplaced) {
    dulk::Document note;
    editor::ensureTracks(note, 2);
    note.tracks[0].samples.resize(33554432 - 100);
    note.tracks[1].samples.resize(50);
    // Replacing track 0 leaves only the 50 samples of track 1 to count, so 50 + 33554382 reaches
    // the limit of 33554432 exactly and still fits.
    EXPECT_TRUE(editor::fitsNoteSampleLimit(note, 0, 33554432 - 50));  // old music not counted
    // Track 2 does not exist yet, so both others count: 33554332 + 50 + 50 is exactly the limit,
    // and the next line's 51 goes one over.
    EXPECT_TRUE(editor::fitsNoteSampleLimit(note, 2, 50));
    EXPECT_FALSE(editor::fitsNoteSampleLimit(note, 2, 51));
    // The other track alone is below the limit, so this is not about space: a length of 0 is
    // itself refused.
    EXPECT_FALSE(editor::fitsNoteSampleLimit(note, 1, 0));
    EXPECT_FALSE(editor::fitsNoteSampleLimit(dulk::Document{}, 0, 33554433));
}

TEST(Cues, ToggleCreatesTracksAndRestoresTheListExactly) {
    dulk::Document note;
    editor::toggleCue(note, 2, 5);
    ASSERT_EQ(note.tracks.size(), 3u);
    EXPECT_EQ(note.tracks[0].name, "BGM");
    EXPECT_EQ(note.tracks[1].name, "SE1");
    EXPECT_TRUE(note.tracks[1].triggers.empty());
    EXPECT_EQ(note.tracks[2].triggers, std::vector<std::uint16_t>{5});
    note.tracks[2].triggers = {1, 5, 9};
    // The frame is inserted in order between 1 and 5. The same call a second time finds it and
    // takes it out, which leaves the list as it was.
    editor::toggleCue(note, 2, 3);
    EXPECT_EQ(note.tracks[2].triggers, (std::vector<std::uint16_t>{1, 3, 5, 9}));
    EXPECT_TRUE(editor::hasCue(note.tracks[2], 3));
    editor::toggleCue(note, 2, 3);
    EXPECT_EQ(note.tracks[2].triggers, (std::vector<std::uint16_t>{1, 5, 9}));
}

TEST(TrackLength, TenthsOfASecond) {
    dulk::AudioTrack track;
    track.sampleRate = 48000;
    track.channels = 2;
    // 1200000 samples at 96000 per second make 12.5 seconds.
    track.samples.resize(48000 * 2 * 12 + 48000);  // 12.5 s
    EXPECT_EQ(editor::trackLengthText(track), "12.5 s");
    // A track with no channels has no samples per second to divide by, so its length must come out
    // as zero.
    track.channels = 0;
    EXPECT_EQ(editor::trackLengthText(track), "0.0 s");
}

TEST(MixerChunk, OnlyTheTrackFormatIsTakenAsItStands) {
    EXPECT_TRUE(editor::isTrackFormat(48000, AUDIO_S16LSB, 2));
    EXPECT_FALSE(editor::isTrackFormat(44100, AUDIO_S16LSB, 2));
    EXPECT_FALSE(editor::isTrackFormat(48000, AUDIO_F32LSB, 2));
    EXPECT_FALSE(editor::isTrackFormat(48000, AUDIO_S16LSB, 1));
}

TEST(MixerChunk, TakesWholeStereoFramesUpToTheLimit) {
    // A second is 48000 frames of 4 bytes, 192000 bytes. This is three seconds and half a frame
    // against a limit of two seconds.
    std::vector<std::uint8_t> bytes(3 * 192000 + 2, 1);
    std::vector<std::int16_t> samples;
    bool trimmed = false;
    editor::takeChunkSamples(bytes.data(), static_cast<std::uint32_t>(bytes.size()), 2, samples, trimmed);
    EXPECT_EQ(samples.size(), 2u * 96000u);
    EXPECT_TRUE(trimmed);
    editor::takeChunkSamples(bytes.data(), 10, 2, samples, trimmed);
    // The new samples replace the 192000 from the first call and are not added to them.
    EXPECT_EQ(samples.size(), 4u);  // 8 bytes of whole frames
    EXPECT_TRUE(trimmed);
}

TEST(ConvertWav, EightBitMono22050BecomesStereo48k) {
    SDL_AudioSpec spec{};
    spec.freq = 22050;
    spec.format = AUDIO_U8;
    spec.channels = 1;
    std::vector<std::uint8_t> data(22050);  // one second of a square wave
    // The level changes every 50 samples between 96 above and 96 below the midpoint of 128. Scaled
    // by 256 that is 24576 either way, so a peak over 20000 shows the full scaling with room for
    // the resampler.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = (i / 50) % 2 ? 224 : 32;
    std::vector<std::int16_t> samples;
    // Starts as true, so the call has to clear it when nothing was cut.
    bool trimmed = true;
    std::string error;
    ASSERT_TRUE(editor::convertWav(spec, data.data(), static_cast<std::uint32_t>(data.size()), 60, samples, trimmed,
                                   error));
    EXPECT_FALSE(trimmed);
    EXPECT_NEAR(static_cast<double>(samples.size()) / 2.0, 48000.0, 48.0);
    // Both channels carry the same signal, scaled to 16 bits around zero.
    int peak = 0;
    for (std::size_t i = 0; i + 1 < samples.size(); i += 2) {
        EXPECT_EQ(samples[i], samples[i + 1]);
        peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
    }
    EXPECT_GT(peak, 20000);
}

TEST(ConvertWav, ThreeSecondsIntoAnEffectKeepTwoAndSayTrimmed) {
    SDL_AudioSpec spec{};
    spec.freq = 48000;
    spec.format = AUDIO_S16LSB;
    spec.channels = 2;
    std::vector<std::uint8_t> data(3 * 48000 * 4, 0);
    std::vector<std::int16_t> samples;
    bool trimmed = false;
    std::string error;
    ASSERT_TRUE(editor::convertWav(spec, data.data(), static_cast<std::uint32_t>(data.size()), 2, samples, trimmed,
                                   error));
    EXPECT_EQ(samples.size(), 2u * 96000u);
    EXPECT_TRUE(trimmed);
}

TEST(ConvertWav, RefusalsNameTheProblem) {
    std::vector<std::uint8_t> data(64, 0);
    // The marker value shows that a refused conversion leaves the caller's samples untouched.
    std::vector<std::int16_t> samples = {42};
    bool trimmed = false;
    struct Case {
        int freq;
        SDL_AudioFormat format;
        int channels;
        std::uint32_t length;
        const char* error;
    };
    // A zero rate, three channels and a zero length share one message. The last case has valid
    // settings but only 3 bytes, less than one 4-byte stereo frame, so no whole frame is left and
    // it counts as empty.
    const Case cases[] = {
        {0, AUDIO_S16LSB, 2, 64, "Use a valid mono or stereo WAV file"},
        {48000, AUDIO_S16LSB, 3, 64, "Use a valid mono or stereo WAV file"},
        {48000, AUDIO_S16LSB, 2, 0, "Use a valid mono or stereo WAV file"},
        {48000, AUDIO_S16LSB, 2, 3, "This audio file is empty"},
    };
    for (const Case& c : cases) {
        SDL_AudioSpec spec{};
        spec.freq = c.freq;
        spec.format = c.format;
        spec.channels = static_cast<Uint8>(c.channels);
        std::string error;
        EXPECT_FALSE(editor::convertWav(spec, data.data(), c.length, 2, samples, trimmed, error));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(samples, std::vector<std::int16_t>{42});
    }
}

}  // namespace
