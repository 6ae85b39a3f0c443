// The pad keys of the open dialog; the screen keys are in screen_keys.cpp.
#include <algorithm>
#include <cstdio>
#include <fstream>

#include "app/app.h"
#include "app/keys.h"
#include "app/util.h"
#include "editor/playback.h"

namespace {

bool down(std::uint32_t bits, std::uint32_t button) { return (bits & button) != 0; }

void cancelClose(App& app) {
    app.playEvent("cancel", "cursor_cancel");
    app.modal = Modal::None;
}

void soundKeys(App& app, std::uint32_t pressed) {
    if (down(pressed, PadButton::B)) {
        if (!(app.serverStart.pending && app.serverStart.task == ServerStartTask::SoundPage)) app.closeAudioMenu();
        return;
    }
    // The dialog's own controls do the same through these.
    if (down(pressed, PadButton::Left)) app.selectAudioTrack(app.audioMenu.track - 1, false);
    if (down(pressed, PadButton::Right)) app.selectAudioTrack(app.audioMenu.track + 1, false);
    if (down(pressed, PadButton::Y) && app.audioMenu.track == 0) {
        app.setMusicTiming(!app.note.document.metadata.musicAttachedToSpeed);
    }
    if (down(pressed, PadButton::A)) app.previewAudioTrack(true);
    if (down(pressed, PadButton::Plus | PadButton::Minus)) app.toggleTrackCue();
}

void editorOptionsKeys(App& app, std::uint32_t pressed) {
    if (down(pressed, PadButton::B)) {
        cancelClose(app);
        return;
    }
    if (down(pressed, PadButton::Left | PadButton::Right)) {
        int s = editor::currentSpeed(app.note.open ? &app.note.document : nullptr, app.preferences.defaultSpeed);
        if (down(pressed, PadButton::Left)) s = std::max(s - 1, 1);
        if (down(pressed, PadButton::Right)) s = std::min(s + 1, 8);
        const int fps = editor::kSpeedFps[static_cast<std::size_t>(s - 1)];
        app.preferences.defaultFps = fps;
        app.preferences.defaultSpeed = s;
        if (app.note.open) {
            dulk::Metadata& m = app.note.document.metadata;
            m.fps = static_cast<std::uint8_t>(fps);
            m.speed = static_cast<std::uint8_t>(s);
            app.markDirty();
            if (m.musicAttachedToSpeed && app.audioOpen) app.rebuildAudio();
        }
        app.savePreferences();
    }
    if (down(pressed, PadButton::Up)) {
        app.preferences.onionSkin = !app.preferences.onionSkin;
        app.savePreferences();
    }
    if (down(pressed, PadButton::Down)) {
        app.preferences.grid = !app.preferences.grid;
        app.savePreferences();
    }
    if (down(pressed, PadButton::Y)) {
        app.preferences.copyToNewPage = !app.preferences.copyToNewPage;
        app.savePreferences();
    }
    if (down(pressed, PadButton::X) && app.note.open) {
        app.note.document.metadata.loop = !app.note.document.metadata.loop;
        app.markDirty();
    }
    if (down(pressed, PadButton::A)) app.modal = Modal::None;
}

void addPhotoKeys(App& app, std::uint32_t pressed) {
    if (down(pressed, PadButton::B)) {
        app.closePhotoDialog(true);
        return;
    }
    if (down(pressed, PadButton::A)) {
        app.openPhotoAlbum();
        return;
    }
    if (down(pressed, PadButton::Y)) {
        app.startPhotoUploadPage();
        return;
    }
    if (down(pressed, PadButton::X)) app.startDesktopCamera();
}

void chooseChannelKeys(App& app, std::uint32_t pressed) {
    // B closes the dialog even while the list loads; the reply then only fills the list.
    if (down(pressed, PadButton::B)) {
        cancelClose(app);
        return;
    }
    if (app.galleryLoad.busy) return;
    auto& post = app.galleryPost;
    if (!post.channels.empty()) {
        app.moveGallerySelection(pressed, post.channel, post.channels.size(), 2);
        if (down(pressed, PadButton::A) && post.channel < post.channels.size()) app.modal = Modal::PostToGallery;
    } else if (down(pressed, PadButton::A)) {
        app.loadGalleryPostChannels();
    }
}

void postToGalleryKeys(App& app, std::uint32_t pressed) {
    if (down(pressed, PadButton::B)) {
        app.modal = Modal::ChooseChannel;
        return;
    }
    auto& post = app.galleryPost;
    if (down(pressed, PadButton::X | PadButton::Y) && post.channel < post.channels.size()) {
        app.modal = Modal::None;
        // Copied: the upload reloads the gallery, which may replace the channel list.
        const gallery_page::Button channel = post.channels[post.channel];
        app.performGalleryUpload(post.itemIndex, down(pressed, PadButton::X), channel);
    }
}

}  // namespace

void App::handleKeys() {
    if (updateCheck.running) return;
    if (modal == Modal::None) {
        screenKeys(*this);
        return;
    }
    const std::uint32_t pressed = pad.pressed;
    switch (modal) {
    case Modal::FolderOptions: folderOptionsKeys(pressed); break;
    case Modal::Sound: soundKeys(*this, pressed); break;
    case Modal::CustomBranding:
        if (down(pressed, PadButton::B) &&
            !(serverStart.pending && serverStart.task == ServerStartTask::BrandingPortal)) {
            stopBrandingPortal();
            modal = Modal::None;
        }
        break;
    case Modal::Export: exportDialogKeys(pressed); break;
    case Modal::DeleteNote: deleteDialogKeys(pressed); break;
    case Modal::RemoveFromGallery:
        if (down(pressed, PadButton::B)) {
            cancelClose(*this);
            break;
        }
        if (down(pressed, PadButton::Left | PadButton::Right)) modalSelection = (modalSelection + 1) % 2;
        if (down(pressed, PadButton::A)) {
            if (modalSelection == 1) deleteGalleryItem();
            else modal = Modal::None;
        }
        break;
    case Modal::ChooseChannel: chooseChannelKeys(*this, pressed); break;
    case Modal::PostToGallery: postToGalleryKeys(*this, pressed); break;
    case Modal::GalleryTerms: galleryTermsKeys(pressed); break;
    case Modal::Credits:
        if (down(pressed, PadButton::B)) cancelClose(*this);
        break;
    case Modal::EditorOptions: editorOptionsKeys(*this, pressed); break;
    case Modal::AddPhoto: addPhotoKeys(*this, pressed); break;
    case Modal::UploadPhoto:
    case Modal::ImportImage:
        if (down(pressed, PadButton::B)) closePhotoDialog(true);
        break;
    case Modal::UpdateAvailable: updateAvailableKeys(pressed); break;
    default: break;  // the text entry takes its keys from the event pump; the webcam wait takes none
    }
}
