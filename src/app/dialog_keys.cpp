// The pad keys of the open dialog: one ordered table over the rules of the modules that own the
// dialogs; the screen keys are in screen_keys.cpp.
#include "app/app.h"
#include "app/keys.h"

void App::cancelDialog() {
    playEvent("cancel", "cursor_cancel");
    modal = Modal::None;
}

void App::handleKeys() {
    if (inputHeld()) return;
    if (modal == Modal::None) {
        screenKeys(*this);
        return;
    }
    const std::uint32_t pressed = pad.pressed;
    switch (modal) {
    case Modal::FolderOptions: folderOptionsKeys(pressed); break;
    case Modal::Sound: soundDialogKeys(pressed); break;
    case Modal::CustomBranding: customBrandingKeys(pressed); break;
    case Modal::Export: exportDialogKeys(pressed); break;
    case Modal::DeleteNote: deleteDialogKeys(pressed); break;
    case Modal::RemoveFromGallery: removeFromGalleryKeys(pressed); break;
    case Modal::ChooseChannel: chooseChannelKeys(pressed); break;
    case Modal::PostToGallery: postToGalleryKeys(pressed); break;
    case Modal::GalleryTerms: galleryTermsKeys(pressed); break;
    case Modal::Credits:
        if (down(pressed, PadButton::B)) cancelDialog();
        break;
    case Modal::EditorOptions: editorOptionsKeys(pressed); break;
    case Modal::AddPhoto: addPhotoKeys(pressed); break;
    case Modal::UploadPhoto:
    case Modal::ImportImage:
        if (down(pressed, PadButton::B)) closePhotoDialog(true);
        break;
    case Modal::UpdateAvailable: updateAvailableKeys(pressed); break;
    default: break;  // the text entry takes its keys from the event pump; the webcam wait takes none
    }
}
