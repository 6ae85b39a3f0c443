/*
 * Sends pad presses through KeysFixture and reads app.modal afterwards: B closes Credits only once
 * the running check has ended.
 */
#include <gtest/gtest.h>

#include "keys_fixture.h"

namespace {

using namespace PadButton;

TEST(DialogKeys, NothingClosesWhileTheReleaseCheckRuns) {
    KeysFixture f;
    f.app.modal = Modal::Credits;
    f.app.updateCheck.running = true;
    f.press(B);
    EXPECT_EQ(f.app.modal, Modal::Credits);
    f.app.updateCheck.running = false;
    f.press(B);
    EXPECT_EQ(f.app.modal, Modal::None);
    EXPECT_TRUE(f.played("cursor_cancel"));
}

TEST(DialogKeys, TheTextEntryAndTheUpdateDialogTakeNoPadKeysButTheirOwn) {
    KeysFixture f;
    f.app.modal = Modal::TextEntry;
    // Both buttons go down in one press, and neither may close the entry.
    f.press(B | A);
    EXPECT_EQ(f.app.modal, Modal::TextEntry);
    f.app.modal = Modal::UpdateAvailable;
    f.press(B);
    EXPECT_EQ(f.app.modal, Modal::None);
}

}  // namespace
