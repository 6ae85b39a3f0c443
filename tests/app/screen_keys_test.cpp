/*
 * Hands button bits to handleKeys through KeysFixture and checks screen.target, since the current
 * screen changes only later in the fade.
 */
#include <gtest/gtest.h>

#include "keys_fixture.h"

namespace {

using namespace PadButton;

TEST(TitleKeys, BAloneDoesNothingAndBWithAOpensTheLibrary) {
    KeysFixture f;
    f.press(B);
    EXPECT_EQ(f.app.screen.phase, 0);
    f.press(B | A);
    EXPECT_EQ(f.app.screen.target, Screen::Library);
    EXPECT_TRUE(f.played("folder_open"));
}

TEST(TitleKeys, BothTriggersHeldOpenTheLibraryAndROpensSettings) {
    KeysFixture f;
    f.press(0, ZL | ZR);
    EXPECT_EQ(f.app.screen.target, Screen::Library);
    // A fresh fixture, because the first one is already fading to the library. R takes precedence
    // over the A pressed with it.
    KeysFixture g;
    g.press(R | A);
    EXPECT_EQ(g.app.screen.target, Screen::Settings);
    EXPECT_EQ(g.app.settingsReturn, Screen::Title);
}

TEST(SettingsKeys, BAndMinusReturnWhereSettingsWasOpenedFrom) {
    for (std::uint32_t key : {B, Minus}) {
        KeysFixture f;
        f.show(Screen::Settings);
        f.app.settingsReturn = Screen::Sequence;
        f.press(key);
        EXPECT_EQ(f.app.screen.target, Screen::Sequence);
    }
}

}  // namespace
