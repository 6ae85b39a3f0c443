#include <gtest/gtest.h>

#include "base/paths.h"
#include "keys_fixture.h"
#include "support/file_bytes.h"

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

TEST(DialogKeys, PlusOnASoundEffectTrackCreatesTheTracksAndTogglesTheTrigger) {
    KeysFixture f;
    f.openNote(3);
    f.app.editor.frame = 2;
    f.app.modal = Modal::Sound;
    f.press(Right);
    f.press(Right);
    EXPECT_EQ(f.app.audioMenu.track, 2);
    f.press(Plus);
    const auto& tracks = f.app.note.document.tracks;
    ASSERT_EQ(tracks.size(), 3u);
    EXPECT_EQ(tracks[0].name, "BGM");
    EXPECT_EQ(tracks[1].name, "SE1");
    EXPECT_EQ(tracks[2].name, "SE2");
    EXPECT_EQ(tracks[2].sampleRate, 48000u);
    EXPECT_EQ(tracks[2].channels, 2);
    EXPECT_EQ(tracks[2].triggers, std::vector<std::uint16_t>{2});
    EXPECT_TRUE(f.app.note.dirty);
    f.app.editor.frame = 0;
    f.press(Minus);
    EXPECT_EQ(tracks[2].triggers, (std::vector<std::uint16_t>{0, 2}));
    f.app.editor.frame = 2;
    f.press(Plus);
    EXPECT_EQ(tracks[2].triggers, std::vector<std::uint16_t>{0});
    f.press(Right);
    f.press(Right);
    EXPECT_EQ(f.app.audioMenu.track, 3);
}

TEST(DialogKeys, PreviewOfAnEmptyTrackSaysSoAndYOnTheMusicTogglesItsTiming) {
    KeysFixture f;
    f.openNote(1);
    f.app.modal = Modal::Sound;
    f.press(A);
    EXPECT_EQ(f.app.toast.text, "No audio in this track yet");
    const bool attached = f.app.note.document.metadata.musicAttachedToSpeed;
    f.press(Y);
    EXPECT_NE(f.app.note.document.metadata.musicAttachedToSpeed, attached);
    // Plus on the music track does nothing.
    f.press(Plus);
    EXPECT_TRUE(f.app.note.document.tracks.empty());
}

TEST(DialogKeys, EditorOptionsSpeedClampsAndSavesThePreferences) {
    KeysFixture f;
    f.app.modal = Modal::EditorOptions;
    f.app.preferences.defaultSpeed = 8;
    f.press(Right);
    EXPECT_EQ(f.app.preferences.defaultSpeed, 8);
    EXPECT_EQ(f.app.preferences.defaultFps, 30);
    const std::string prefs = base::join(f.app.dataDir, "preferences.ini");
    EXPECT_FALSE(testsupport::readFileBytes(prefs).empty());
    f.app.preferences.defaultSpeed = 2;
    f.press(Left);
    EXPECT_EQ(f.app.preferences.defaultSpeed, 1);
    EXPECT_EQ(f.app.preferences.defaultFps, 1);
    const bool grid = f.app.preferences.grid;
    f.press(Down);
    EXPECT_NE(f.app.preferences.grid, grid);
    f.press(A);
    EXPECT_EQ(f.app.modal, Modal::None);
}

TEST(DialogKeys, EditorOptionsChangeTheOpenNotesSpeedAndLoop) {
    KeysFixture f;
    f.openNote(1);
    f.app.note.document.metadata.speed = 3;
    f.app.modal = Modal::EditorOptions;
    f.press(Right);
    EXPECT_EQ(f.app.note.document.metadata.speed, 4);
    EXPECT_EQ(f.app.note.document.metadata.fps, 4);
    const bool loop = f.app.note.document.metadata.loop;
    f.press(X);
    EXPECT_NE(f.app.note.document.metadata.loop, loop);
    EXPECT_TRUE(f.app.note.dirty);
}

TEST(DialogKeys, TheChannelDialogTakesOnlyBWhileLoadingAndPostingWithBothButtonsLocks) {
    KeysFixture f;
    f.app.modal = Modal::ChooseChannel;
    f.app.galleryLoad.busy = true;
    f.press(A | Right);
    EXPECT_EQ(f.app.modal, Modal::ChooseChannel);
    EXPECT_EQ(f.app.galleryPost.channel, 0u);
    f.press(B);
    EXPECT_EQ(f.app.modal, Modal::None);
    f.app.modal = Modal::ChooseChannel;
    f.app.galleryLoad.busy = false;
    f.app.galleryPost.channels = {{"Art", "/gallery/channel?id=1"}, {"Fun", "/gallery/channel?id=2"}};
    f.app.galleryPost.channel = 1;
    f.press(A);
    EXPECT_EQ(f.app.modal, Modal::PostToGallery);
    f.press(B);
    EXPECT_EQ(f.app.modal, Modal::ChooseChannel);
    f.app.modal = Modal::PostToGallery;
    f.press(X | Y);
    EXPECT_EQ(f.app.modal, Modal::None);
}

TEST(DialogKeys, RemoveFromGalleryTogglesItsChoiceAndCancelsOnTheFirst) {
    KeysFixture f;
    f.app.modal = Modal::RemoveFromGallery;
    f.press(Left);
    EXPECT_EQ(f.app.modalSelection, 1);
    f.press(Right);
    EXPECT_EQ(f.app.modalSelection, 0);
    f.press(A);
    EXPECT_EQ(f.app.modal, Modal::None);
}

TEST(DialogKeys, AcceptingTheGalleryTermsWritesTheMarkerFile) {
    KeysFixture f;
    f.app.modal = Modal::GalleryTerms;
    f.press(A);
    EXPECT_TRUE(f.app.galleryTermsAccepted);
    EXPECT_EQ(f.app.modal, Modal::None);
    const auto bytes = testsupport::readFileBytes(base::join(f.app.dataDir, "gallery-terms-accepted-v2"));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "1\n");
    f.app.modal = Modal::GalleryTerms;
    f.press(B);
    EXPECT_EQ(f.app.modal, Modal::None);
    EXPECT_EQ(f.app.screen.target, Screen::Library);
}

int finishAtOnce(void*) { return 0; }

TEST(DialogKeys, PhotoDialogsStayOpenWhileTheWebcamWorkerExists) {
    KeysFixture f;
    for (Modal kind : {Modal::AddPhoto, Modal::UploadPhoto, Modal::ImportImage}) {
        f.app.modal = kind;
        f.app.camera.thread = SDL_CreateThread(finishAtOnce, "test-camera", nullptr);
        f.press(B);
        EXPECT_EQ(f.app.modal, kind);
        SDL_WaitThread(f.app.camera.thread, nullptr);
        f.app.camera.thread = nullptr;
        f.press(B);
        EXPECT_EQ(f.app.modal, Modal::None);
    }
    f.app.modal = Modal::TakePhoto;
    f.press(B);
    EXPECT_EQ(f.app.modal, Modal::TakePhoto);
}

TEST(DialogKeys, AddPhotoYOpensTheUploadPageWithAFlash) {
    KeysFixture f;
    f.app.modal = Modal::AddPhoto;
    f.press(Y);
    EXPECT_EQ(f.app.modal, Modal::UploadPhoto);
    EXPECT_TRUE(f.app.flash.active);
    EXPECT_TRUE(f.app.serverStart.pending);
    EXPECT_EQ(f.app.serverStart.task, ServerStartTask::PhotoPage);
}

TEST(DialogKeys, TheTextEntryAndTheUpdateDialogTakeNoPadKeysButTheirOwn) {
    KeysFixture f;
    f.app.modal = Modal::TextEntry;
    f.press(B | A);
    EXPECT_EQ(f.app.modal, Modal::TextEntry);
    f.app.modal = Modal::UpdateAvailable;
    f.press(B);
    EXPECT_EQ(f.app.modal, Modal::None);
}

}  // namespace
