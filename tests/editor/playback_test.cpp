/*
 * Checks the timing rules of playback: when the next frame falls due, how held stepping repeats,
 * which speed a note plays at and where music starts. The clock and the held repeat both keep
 * their own state and advance it on each step that is due. Several tests use rates that do not
 * divide into whole milliseconds, since rounding each step would slowly shift the frames. Others
 * start close to the end of the 32-bit tick range, where plain comparisons of times would fail.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "editor/playback.h"

namespace {

// Steps the clock one millisecond at a time and records when each frame step fell due.
std::vector<std::uint32_t> stepTimes(double rate, int steps, std::uint32_t start = 0) {
    editor::PlaybackState playback;
    playback.playing = true;
    playback.lastTicks = start;
    std::vector<std::uint32_t> times;
    // The tick counter is unsigned and may wrap to 0 within this loop, so the loop ends on the
    // number of steps and not on a time.
    for (std::uint32_t now = start; static_cast<int>(times.size()) < steps; ++now) {
        while (editor::playbackClockStep(playback, rate, now)) times.push_back(now);
    }
    return times;
}

// A step lasts 1000 / 11.986 = 83.43 ms, so whole-millisecond gaps alternate between 83 and 84.
// Steps of a fixed 83 ms would end 2400 steps at 199200, about a second early.
TEST(PlaybackClock, AtSpeedSixStepsAre83Or84AndTwentyLoopsDoNotDrift) {
    const auto times = stepTimes(11.986, 120);
    std::set<std::uint32_t> gaps;
    std::uint32_t previous = 0;
    for (const std::uint32_t t : times) {
        gaps.insert(t - previous);
        previous = t;
    }
    EXPECT_EQ(gaps, (std::set<std::uint32_t>{83, 84}));
    EXPECT_EQ(times.back(), 10011u);  // frame 0 shows again after 120 steps
    EXPECT_EQ(stepTimes(11.986, 2400).back(), 200233u);  // floor(2400 * 1000 / 11.986)
}

TEST(PlaybackClock, StepsAtOtherRates) {
    const auto thirty = stepTimes(29.9275, 3);
    EXPECT_EQ(thirty, (std::vector<std::uint32_t>{33, 66, 100}));
    const auto fixed30 = stepTimes(30.0, 3);
    // The third step is due at exactly 100 ms, so a small rounding error in the clock would show
    // up as 101.
    EXPECT_EQ(fixed30, (std::vector<std::uint32_t>{33, 66, 100}));
    EXPECT_EQ(stepTimes(0.4985, 1).front(), 2006u);
}

TEST(PlaybackClock, CatchesUpAfterAStallAndSurvivesTickWrapAround) {
    editor::PlaybackState playback;
    playback.lastTicks = 0;
    int steps = 0;
    while (editor::playbackClockStep(playback, 12.0, 1000)) ++steps;
    EXPECT_EQ(steps, 12);  // 12 steps of 83.33 ms fit into a second

    // The start is 16 ticks before the wrap, so the first step falls due at tick 67 after it.
    const auto wrapped = stepTimes(12.0, 2, 0xFFFFFFF0u);
    EXPECT_EQ(wrapped[0], 0xFFFFFFF0u + 83u);
    EXPECT_EQ(wrapped[1], 0xFFFFFFF0u + 166u);
}

TEST(HeldStepping, StepPeriodFollowsTheRate) {
    EXPECT_EQ(editor::frameStepMs(11.986), 83);
    EXPECT_EQ(editor::frameStepMs(29.9275), 33);
    EXPECT_EQ(editor::frameStepMs(0.4985), 2006);
    // Half a millisecond comes out as 1, so the period does not drop to zero.
    EXPECT_EQ(editor::frameStepMs(2000.0), 1);
}

// The first argument is the time of the next repeat. It moves on by one period for each step
// returned and is left alone when nothing is due.
TEST(HeldStepping, StepsWhenDueAndCatchesUpOnlyAFewAfterAStall) {
    std::uint32_t repeat = 1000;
    EXPECT_EQ(editor::heldStepsDue(repeat, 999, 83), 0);
    EXPECT_EQ(repeat, 1000u);
    EXPECT_EQ(editor::heldStepsDue(repeat, 1000, 83), 1);
    EXPECT_EQ(repeat, 1083u);
    EXPECT_EQ(editor::heldStepsDue(repeat, 1250, 83), 3);  // 1083, 1166, 1249
    EXPECT_EQ(repeat, 1332u);

    std::uint32_t stalled = 1000;
    EXPECT_EQ(editor::heldStepsDue(stalled, 61000, 33), editor::kMaxHeldStepsPerUpdate);
    EXPECT_EQ(stalled, 61033u);  // the backlog is dropped, the repeat goes on from now
    EXPECT_EQ(editor::heldStepsDue(stalled, 61020, 33), 0);

    std::uint32_t wrapping = 0xFFFFFFF0u;
    // Due at 0xFFFFFFF0, 0 and 0x10; the wrap lies between the first two.
    EXPECT_EQ(editor::heldStepsDue(wrapping, 0x10u, 0x10), 3);
}

// The cases sit on both sides of several switches: 4 gives speed 1 and 5 gives 2, 13 gives 4 and
// 14 gives 5, 27 gives 7 and 28 gives 8. The extremes 0 and 255 still give a valid speed.
TEST(DocumentSpeed, NearestAnchorWithTiesToTheLowerSpeed) {
    struct Case {
        int fps;
        int speed;
    };
    for (const Case c : {Case{0, 1}, Case{1, 1}, Case{4, 1}, Case{5, 2}, Case{10, 3}, Case{12, 4}, Case{13, 4},
                         Case{14, 5}, Case{21, 6}, Case{22, 7}, Case{27, 7}, Case{28, 8}, Case{30, 8},
                         Case{255, 8}}) {
        EXPECT_EQ(editor::documentSpeed(static_cast<std::uint8_t>(c.fps)), c.speed) << "fps " << c.fps;
    }
}

// A stored speed of 0 or 9 is out of range, so the speed is worked out from fps 10 instead. The
// second argument counts only when there is no note.
TEST(DocumentSpeed, CurrentSpeedPrefersTheNotesSpeed) {
    dulk::Document note;
    note.metadata.fps = 10;
    note.metadata.speed = 0;
    EXPECT_EQ(editor::currentSpeed(&note, 6), 3);
    note.metadata.speed = 7;
    EXPECT_EQ(editor::currentSpeed(&note, 6), 7);
    note.metadata.speed = 9;
    EXPECT_EQ(editor::currentSpeed(&note, 6), 3);
    EXPECT_EQ(editor::currentSpeed(nullptr, 6), 6);
}

TEST(Speeds, TablesAgree) {
    // Speeds count from 1 and the tables from 0, so index 5 is speed 6.
    EXPECT_DOUBLE_EQ(editor::kSpeedRates[5], 11.986);
    EXPECT_EQ(editor::kSpeedFps, (std::array<int, 8>{1, 1, 2, 4, 6, 12, 20, 30}));
}

TEST(Music, StartOffsetAndTriggers) {
    // Offsets count sample frames at 48 kHz and are rounded down.
    EXPECT_EQ(editor::musicStartOffset(0, 11.986), 0u);
    EXPECT_EQ(editor::musicStartOffset(12, 12.0), 48000u);
    EXPECT_EQ(editor::musicStartOffset(1, 11.986), 4004u);  // 48000 / 11.986 = 4004.67
    dulk::AudioTrack track;
    track.triggers = {0, 5};
    EXPECT_TRUE(editor::triggersOnFrame(track, 5));
    EXPECT_FALSE(editor::triggersOnFrame(track, 4));
}

}  // namespace
