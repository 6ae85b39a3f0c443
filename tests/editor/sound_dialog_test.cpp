/*
 * Clicks through the sound dialog while it is drawn as a panel, and checks track selection, the
 * two-step erase, cues, the import list and closing. The dialog's state is split: audioMenu holds
 * the chosen track, the armed erase and the import list, the note holds the tracks, and
 * app().modal says whether the dialog is open.
 */
#include "dialog_click.h"
#include "editor/sound_tracks.h"
#include "editor_app.h"

namespace {

using editor_test::EditorApp;

class SoundDialog : public EditorApp {
protected:
    // Passes the drawing of the dialog to panelClick as a callback, so the click is tested against
    // the real buttons instead of a list of positions kept here.
    void click(int x, int y) {
        editor_test::panelClick(app(), x, y, [this](int px, int py, int w, int h) {
            app().renderSoundDialog(px, py, w, h);
        });
    }
};

TEST_F(SoundDialog, TwoStepEraseEmptiesTheTrackKeepsItAndSaves) {
    openNote(2);
    editor_test::makeSavable(app());
    editor::ensureTracks(app().note.document, 2);
    // The reference is taken after ensureTracks, because growing the track vector could move its
    // elements and leave the reference dangling.
    auto& effect = app().note.document.tracks[1];
    effect.name = "SE1";
    effect.sampleRate = 48000;
    effect.channels = 2;
    effect.samples.assign(9600, 3);
    effect.triggers = {0, 1};
    app().modal = Modal::Sound;
    // Tabs are 132 pixels apart from x 46, so x 188 lies 10 pixels into the second one, track 1.
    click(46 + 132 + 10, 180);  // SE1
    EXPECT_EQ(app().audioMenu.track, 1);
    click(100, 420);  // Erase track: only arms
    EXPECT_EQ(app().audioMenu.eraseArmed, 1);
    EXPECT_EQ(effect.samples.size(), 9600u);
    click(100, 420);  // Confirm erase
    EXPECT_EQ(app().audioMenu.eraseArmed, -1);
    ASSERT_EQ(app().note.document.tracks.size(), 2u);
    EXPECT_EQ(app().note.document.tracks[1].name, "SE1");
    EXPECT_TRUE(app().note.document.tracks[1].samples.empty());
    EXPECT_TRUE(app().note.document.tracks[1].triggers.empty());
    // A path and a clean dirty flag together show that the erase was written out without a
    // separate save.
    EXPECT_FALSE(app().note.path.empty());
    EXPECT_FALSE(app().note.dirty);
}

TEST_F(SoundDialog, ChoosingAnotherTabDisarmsTheErase) {
    openNote(1);
    editor_test::makeSavable(app());
    // Armed for track 0 without clicking, so only the tab change can reset it to -1.
    app().audioMenu.eraseArmed = 0;
    app().modal = Modal::Sound;
    click(46 + 132 * 2 + 10, 180);
    EXPECT_EQ(app().audioMenu.track, 2);
    EXPECT_EQ(app().audioMenu.eraseArmed, -1);
}

TEST_F(SoundDialog, SE2CueOnANoteWithoutTracksCreatesTheTracksBefore) {
    openNote(3);
    editor_test::makeSavable(app());
    app().modal = Modal::Sound;
    app().audioMenu.track = 2;
    click(60, 300);  // Cue on this frame
    ASSERT_EQ(app().note.document.tracks.size(), 3u);
    EXPECT_EQ(app().note.document.tracks[0].name, "BGM");
    EXPECT_EQ(app().note.document.tracks[1].name, "SE1");
    EXPECT_TRUE(app().note.document.tracks[1].triggers.empty());
    // The cue holds the index of the current frame, which is 0 here.
    EXPECT_EQ(app().note.document.tracks[2].triggers, std::vector<std::uint16_t>{0});
}

TEST_F(SoundDialog, TheImportListWrapsBothWays) {
    openNote(1);
    editor_test::makeSavable(app());
    app().modal = Modal::Sound;
    app().audioMenu.importFiles = {"a.wav", "b.wav", "c.wav"};
    app().audioMenu.importIndex = 0;
    click(475 + 10, 360);  // <
    EXPECT_EQ(app().audioMenu.importIndex, 2u);
    // Two steps forward from index 2 go over the end to 0 and then to 1.
    click(518 + 10, 360);  // >
    click(518 + 10, 360);
    EXPECT_EQ(app().audioMenu.importIndex, 1u);
}

TEST_F(SoundDialog, CloseIsDisabledWhileTheSoundPageStarts) {
    openNote(1);
    editor_test::makeSavable(app());
    app().modal = Modal::Sound;
    app().serverStart.pending = true;
    app().serverStart.task = ServerStartTask::SoundPage;
    click(500, 420);
    EXPECT_EQ(app().modal, Modal::Sound);
    // The same click works once pending is cleared, so the earlier one hit the button and was
    // refused by the pending start.
    app().serverStart.pending = false;
    click(500, 420);
    EXPECT_EQ(app().modal, Modal::None);
}

}  // namespace
