/*
 * Checks how events become cues, which mixer channel each cue plays on, and what happens when a
 * sound file or the audio device is unavailable. The routing cases call cueForEvent alone; the
 * others start the harness, which loads the cues and records each one played as a name and channel
 * pair.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/cues.h"
#include "support/app_harness.h"
#include "support/temp_folder.h"

namespace {

struct RouteCase {
    const char* event;
    const char* cue;
    const char* played;
};

class CueRouting : public testing::TestWithParam<RouteCase> {};

TEST_P(CueRouting, MapsEventsToTheirFixedCues) {
    EXPECT_EQ(cueForEvent(GetParam().event, GetParam().cue), GetParam().played);
}

// For buttons the ending decides, not the name: button_up_down is a press and gives button_on,
// button_down_up a release and gives button_off. Frame events and tool_color override the cue
// passed in, while ui_action and a button event without an ending keep it.
INSTANTIATE_TEST_SUITE_P(
    Events, CueRouting,
    testing::Values(RouteCase{"button_a_down", "undo", "button_on"}, RouteCase{"button_zl_up", "", "button_off"},
                    RouteCase{"ui_button_down", "none", "button_on"}, RouteCase{"ui_button_up", "none", "button_off"},
                    RouteCase{"button_up_down", "", "button_on"}, RouteCase{"button_down_up", "", "button_off"},
                    RouteCase{"frame_previous", "button_on", "page_backward"},
                    RouteCase{"frame_next", "button_on", "page_forward"}, RouteCase{"frame_first", "", "page_first"},
                    RouteCase{"frame_last", "", "page_end"}, RouteCase{"frame_copy", "pic_stamp", "edit_page_copy"},
                    RouteCase{"frame_paste", "pic_stamp", "edit_page_paste"},
                    RouteCase{"frame_erase", "", "edit_page_remove"},
                    RouteCase{"tool_color", "draw_tool_btn_on", "popup_select"},
                    RouteCase{"ui_action", "movie_play", "movie_play"}, RouteCase{"button_x", "redo", "redo"},
                    RouteCase{"ui_action", "none", "none"}));

TEST(Cues, PlayOnTheirFixedChannelsAndCutThePreviousOne) {
    AppHarness harness;
    ASSERT_TRUE(harness.start());
    App& app = harness.app();
    app.playEvent("button_a_down", "none");
    app.playEvent("button_a_up", "");
    app.playEvent("tool_color", "draw_tool_btn_on");
    app.playCue("undo");
    app.playEvent("ui_action", "none");
    app.playEvent("ui_action", "");
    app.playCue("no_such_cue");
    // Seven calls leave four entries: "none", the empty cue and the unknown name play nothing.
    const std::vector<std::pair<std::string, int>> expected = {
        {"button_on", 50}, {"button_off", 51}, {"popup_select", 15}, {"undo", 15}};
    EXPECT_EQ(harness.played, expected);
    // popup_select and undo share channel 15, so the later undo must have replaced the chunk
    // there.
    EXPECT_EQ(Mix_Playing(15), 1);
    EXPECT_EQ(Mix_GetChunk(15), app.cues["undo"]);
}

TEST(Cues, EveryCueOfTheTableIsLoaded) {
    AppHarness harness;
    ASSERT_TRUE(harness.start());
    EXPECT_EQ(harness.app().cues.size(), 24u);
    // The size is checked first because operator[] adds a null entry for a key that is absent.
    for (const CueFile& row : kCueTable) EXPECT_NE(harness.app().cues[row.key], nullptr) << row.key;
}

// A missing file leaves no entry and a broken one leaves a null entry; both are taken off the
// total, so 24 becomes 22.
TEST(Cues, MissingAndBrokenFilesAreCountedOut) {
    const testsupport::TempFolder assets;
    std::filesystem::copy(ASSET_SOURCE_DIR, assets.path(), std::filesystem::copy_options::recursive);
    std::filesystem::remove(assets.file("sfx/UNDO.wav"));
    {
        // The inner block closes the stream, so the text is on disk before the harness loads it.
        std::ofstream broken(assets.file("sfx/REDO.wav"), std::ios::trunc);
        broken << "not a sound";
    }
    AppHarness harness;
    // Must be set before start, which loads the cues from this folder.
    harness.app().seams.assetDir = assets.path().string();
    ASSERT_TRUE(harness.start());
    App& app = harness.app();
    // count does not insert, unlike operator[], which would create the entry being tested for.
    EXPECT_EQ(app.cues.count("undo"), 0u);
    ASSERT_EQ(app.cues.count("redo"), 1u);
    EXPECT_EQ(app.cues["redo"], nullptr);
    const auto lines = harness.logLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "audio ready: 22/24 cues loaded"), lines.end());
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [&](const std::string& l) {
                                return l.rfind("audio cue load failed: " + assets.file("sfx/REDO.wav") + " :: ", 0) == 0;
                            }),
              1);
    // Neither the null entry nor the absent one may reach the mixer.
    app.playCue("redo");
    app.playCue("undo");
    EXPECT_TRUE(harness.played.empty());
}

TEST(Cues, NothingPlaysWithoutTheAudioDevice) {
    AppHarness harness;
    ASSERT_TRUE(harness.start());
    harness.app().audioOpen = false;
    harness.app().playCue("undo");
    EXPECT_TRUE(harness.played.empty());
    harness.app().audioOpen = true;
}

}  // namespace
