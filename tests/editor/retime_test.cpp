/*
 * Checks how a note's tracks become 48 kHz stereo 16-bit PCM that fits the playback speed.
 * convertTrackAudio brings a track to that format, retimeMusic stretches or shortens it by a ratio
 * of rates, and buildPlayableAudio does this for the tracks of a note. The ratio is the playing
 * rate over the rate the music was recorded at, so a ratio above 1 makes it shorter. A stereo
 * frame takes 4 bytes, which is why sizes are divided by 4 throughout.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "editor/retime.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Packs left and right pairs as interleaved 16-bit values, low byte first.
Bytes stereo(const std::vector<std::pair<int, int>>& frames) {
    Bytes out;
    for (const auto& [l, r] : frames) {
        for (const int v : {l, r}) {
            const auto u = static_cast<std::uint16_t>(static_cast<std::int16_t>(v));
            out.push_back(static_cast<std::uint8_t>(u & 0xFF));
            out.push_back(static_cast<std::uint8_t>(u >> 8));
        }
    }
    return out;
}

// The index counts single channel values: frame k has its left value at 2k and its right value at
// 2k + 1.
int sample(const Bytes& b, std::size_t i) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(b[i * 2] | (b[i * 2 + 1] << 8)));
}

// The sample count covers all channels together, so one second of 48 kHz stereo needs 96000. The
// recorded speed and fps keep their defaults.
dulk::AudioTrack track(std::uint32_t rate, std::uint8_t channels, std::size_t samples, std::int16_t value = 1000) {
    dulk::AudioTrack t;
    t.sampleRate = rate;
    t.channels = channels;
    t.samples.assign(samples, value);
    return t;
}

TEST(Retime, LengthIsCeilOfFramesOverRatio) {
    const Bytes in(48000 * 4, 0);
    Bytes out;
    ASSERT_TRUE(editor::retimeMusic(in, 29.9275 / 11.986, out));  // speed 6 music played at speed 8
    EXPECT_EQ(out.size() / 4, static_cast<std::size_t>(std::ceil(48000 / (29.9275 / 11.986))));
    // 48000 x 11.986 / 29.9275 is about 19224.06, and a started frame counts as a whole one.
    EXPECT_EQ(out.size() / 4, 19225u);
    ASSERT_TRUE(editor::retimeMusic(in, 11.986 / 29.9275, out));
    EXPECT_EQ(out.size() / 4, 119850u);
}

TEST(Retime, InterpolatesLinearlyAndRoundsHalvesAwayFromZero) {
    const Bytes in = stereo({{0, 0}, {1, -1}, {32767, -32768}});
    Bytes out;
    // Output frames read the input at 0, 0.5, 1, 1.5, 2 and 2.5. At 1.5 the right side is (-1 -
    // 32768) / 2 = -16384.5, which rounds to -16385. Position 2.5 has no next frame, so the last
    // one is held.
    ASSERT_TRUE(editor::retimeMusic(in, 0.5, out));
    ASSERT_EQ(out.size() / 4, 6u);
    const int left[] = {0, 1, 1, 16384, 32767, 32767};
    const int right[] = {0, -1, -1, -16385, -32768, -32768};
    for (std::size_t k = 0; k < 6; ++k) {
        EXPECT_EQ(sample(out, k * 2), left[k]) << k;
        EXPECT_EQ(sample(out, k * 2 + 1), right[k]) << k;
    }
    ASSERT_TRUE(editor::retimeMusic(in, 2.0, out));
    EXPECT_EQ(out, stereo({{0, 0}, {32767, -32768}}));
}

TEST(Retime, OutputIsCappedAndBadInputRefused) {
    const Bytes in = stereo({{5, 5}, {7, 7}});
    Bytes out = {1, 2, 3, 4};
    EXPECT_FALSE(editor::retimeMusic(Bytes{}, 1.0, out));
    EXPECT_FALSE(editor::retimeMusic(in, 0.0, out));
    EXPECT_FALSE(editor::retimeMusic(in, std::nan(""), out));
    // A refused call leaves the earlier output as it was.
    EXPECT_EQ(out, (Bytes{1, 2, 3, 4}));
    // Two frames at this ratio would need two billion output frames, so the cap decides the
    // length; the opposite extreme still gives one frame.
    ASSERT_TRUE(editor::retimeMusic(in, 1e-9, out));
    EXPECT_EQ(out.size(), editor::kMaxPlayableFrames * 4);
    ASSERT_TRUE(editor::retimeMusic(in, 1e9, out));
    EXPECT_EQ(out.size(), 4u);
}

TEST(Convert, MonoIsResampledToStereoAt48k) {
    Bytes pcm;
    ASSERT_TRUE(editor::convertTrackAudio(track(24000, 1, 24000), pcm));
    EXPECT_EQ(pcm.size() % 4, 0u);
    EXPECT_NEAR(static_cast<double>(pcm.size() / 4), 48000.0, 64.0);
    // Bytes / 4 / 2 is the middle frame, well away from the ends of the resampled sound.
    const std::size_t mid = pcm.size() / 8;
    EXPECT_EQ(sample(pcm, mid * 2), sample(pcm, mid * 2 + 1));
    EXPECT_NEAR(sample(pcm, mid * 2), 1000, 8);
}

TEST(Convert, FortyEightKiloHertzStereoPassesThrough) {
    dulk::AudioTrack t = track(48000, 2, 0);
    for (int i = 0; i < 200; ++i) t.samples.push_back(static_cast<std::int16_t>(i * 100 - 10000));
    Bytes pcm;
    ASSERT_TRUE(editor::convertTrackAudio(t, pcm));
    ASSERT_EQ(pcm.size(), 400u);
    EXPECT_EQ(std::memcmp(pcm.data(), t.samples.data(), 400), 0);
}

// Rates just outside 8000 to 48000 are refused, as are channel counts other than 1 and 2. The last
// track has one sample for two channels, so it does not hold a single full frame.
TEST(Convert, UnsupportedLayoutsAreSkipped) {
    for (const dulk::AudioTrack& t : {track(44100, 3, 300), track(7999, 1, 300), track(48001, 1, 300),
                                      track(44100, 0, 300), track(44100, 1, 0), track(44100, 2, 1)}) {
        Bytes pcm = {9};
        EXPECT_FALSE(editor::convertTrackAudio(t, pcm)) << t.sampleRate << " " << int(t.channels);
        EXPECT_EQ(pcm, Bytes{9});
    }
}

TEST(Convert, EveryTrackIsBoundedToTheCap) {
    // 8 kHz mono grows six-fold in frames: 3,000 samples would become 18,000 frames.
    Bytes pcm;
    // The last argument limits output frames, not bytes or input samples.
    ASSERT_TRUE(editor::convertTrackAudio(track(8000, 1, 3000), pcm, 10000));
    EXPECT_EQ(pcm.size(), 10000u * 4);
    ASSERT_TRUE(editor::convertTrackAudio(track(8000, 1, 1000), pcm, 10000));
    EXPECT_NEAR(static_cast<double>(pcm.size() / 4), 6000.0, 32.0);
}

TEST(PlayableAudio, AttachedMusicFollowsTheSpeedAndLooseMusicKeepsItsLength) {
    dulk::Document note;
    note.metadata.speed = 8;
    note.tracks.push_back(track(48000, 2, 96000));  // one second of music
    note.tracks[0].recordedSpeed = 6;
    note.tracks.push_back(track(48000, 1, 4800));
    note.tracks.push_back(track(1000, 1, 100));  // unplayable: left silent
    std::array<Bytes, 4> pcm;
    // Old data in a slot without a track must be cleared, or it would still be there to play.
    pcm[3] = {1, 2, 3};
    editor::buildPlayableAudio(note, pcm);
    // Recorded at speed 6 and played at speed 8, the second of music shrinks by 29.9275 / 11.986.
    // The next track has no recorded speed and keeps its 4800 frames.
    EXPECT_EQ(pcm[0].size() / 4, 19225u);  // about 2.5 times faster
    EXPECT_EQ(pcm[1].size() / 4, 4800u);
    EXPECT_TRUE(pcm[2].empty());
    EXPECT_TRUE(pcm[3].empty());

    note.metadata.speed = 6;  // back at the speed it was laid at: its own length
    editor::buildPlayableAudio(note, pcm);
    EXPECT_EQ(pcm[0].size() / 4, 48000u);

    note.metadata.speed = 8;
    // Once detached, the music ignores the difference between speeds 6 and 8.
    note.metadata.musicAttachedToSpeed = false;
    editor::buildPlayableAudio(note, pcm);
    EXPECT_EQ(pcm[0].size() / 4, 48000u);
}

// The recorded speed wins over the recorded fps, and the fps is used as it stands: 30 gives 30.0,
// not the 29.9275 of speed 8. With neither, the rate is 0 and the track keeps its length, so 9600
// stereo samples stay 4800 frames.
TEST(PlayableAudio, RecordedRateFromSpeedThenFpsAndZeroMeansUnstretched) {
    dulk::AudioTrack t;
    t.recordedSpeed = 6;
    t.recordedFps = 30;
    EXPECT_DOUBLE_EQ(editor::recordedRate(t), 11.986);
    t.recordedSpeed = 0;
    EXPECT_DOUBLE_EQ(editor::recordedRate(t), 30.0);
    t.recordedFps = 0;
    EXPECT_DOUBLE_EQ(editor::recordedRate(t), 0.0);

    dulk::Document note;
    note.metadata.speed = 8;
    note.tracks.push_back(track(48000, 2, 9600));
    std::array<Bytes, 4> pcm;
    editor::buildPlayableAudio(note, pcm);
    EXPECT_EQ(pcm[0].size() / 4, 4800u);
}

}  // namespace
