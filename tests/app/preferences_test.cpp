/*
 * Checks the preferences line in both directions: text read into a PreferencesState, and a state
 * written back to text. The numbers stand in the order fps, onion skin, grid, copy, stabilizer,
 * stabilize after, strength and speed.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/preferences.h"
#include "support/app_harness.h"

namespace {

// The expected values are not in file order: speed comes second here but last in the line.
struct PrefCase {
    const char* file;
    int fps, speed;
    bool onion, grid, copy, stabilizer, after;
    int strength;
};

class PreferencesReading : public testing::TestWithParam<PrefCase> {};

TEST_P(PreferencesReading, AppliesCompleteGroupsOverTheDefaults) {
    const PrefCase& c = GetParam();
    std::istringstream in(c.file);
    PreferencesState p;
    readPreferences(in, p);
    EXPECT_EQ(p.defaultFps, c.fps);
    EXPECT_EQ(p.defaultSpeed, c.speed);
    EXPECT_EQ(p.onionSkin, c.onion);
    EXPECT_EQ(p.grid, c.grid);
    EXPECT_EQ(p.copyToNewPage, c.copy);
    EXPECT_EQ(p.stabilizer, c.stabilizer);
    EXPECT_EQ(p.stabilizeAfter, c.after);
    EXPECT_EQ(p.stabilizerStrength, c.strength);
}

// The first three numbers apply together, then copy alone, then the three stabilizer values
// together, then speed. In "24 0 1 1 x 1 70 2" copy is kept, but the x spoils the whole stabilizer
// group and ends the reading. A missing or out-of-range speed is worked out from the fps once the
// first group is complete, so 12 gives 4, while the incomplete "12 1" keeps the default 6. Fps is
// held to 1..30 and strength to 0..100.
INSTANTIATE_TEST_SUITE_P(
    Files, PreferencesReading,
    testing::Values(PrefCase{"", 12, 6, true, false, false, false, false, 50},
                    PrefCase{"20 0 1", 20, 6, false, true, false, false, false, 50},
                    PrefCase{"12 1 0 0 0 0 50", 12, 4, true, false, false, false, false, 50},
                    PrefCase{"4 1 0", 4, 1, true, false, false, false, false, 50},
                    PrefCase{"10 1 0", 10, 3, true, false, false, false, false, 50},
                    PrefCase{"27 1 0", 27, 7, true, false, false, false, false, 50},
                    PrefCase{"0 1 0", 1, 1, true, false, false, false, false, 50},
                    PrefCase{"45 1 0", 30, 8, true, false, false, false, false, 50},
                    PrefCase{"12 1 0 1 1 1 150 2", 12, 2, true, false, true, true, true, 100},
                    PrefCase{"12 1 0 1 1 1 -5 9", 12, 4, true, false, true, true, true, 0},
                    PrefCase{"24 0 1 1 x 1 70 2", 24, 7, false, true, true, false, false, 50},
                    PrefCase{"12 1", 12, 6, true, false, false, false, false, 50},
                    PrefCase{"8\n1\t1\r\n0 1 1 30 5\n", 8, 5, true, true, false, true, true, 30}));

TEST(Preferences, TheDefaultsWriteTheDocumentedLine) {
    EXPECT_EQ(preferencesLine(PreferencesState{}), "12 1 0 0 0 0 50 6\n");
}

TEST(Preferences, SavingRewritesTheFileThatStartUpReads) {
    AppHarness harness;
    ASSERT_TRUE(harness.start());
    App& app = harness.app();
    app.preferences.defaultFps = 30;
    app.preferences.defaultSpeed = 8;
    app.preferences.stabilizer = true;
    app.preferences.stabilizerStrength = 75;
    app.savePreferences();
    // Opened as binary so that the line ending is compared byte for byte.
    std::ifstream file(harness.dataDir() + "/preferences.ini", std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "30 1 0 0 1 0 75 8\n");
}

}  // namespace
