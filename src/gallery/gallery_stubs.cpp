// Stand-ins until the gallery client lands. What the user sees: "Tamberlino Gallery" and "Upload to
// Gallery" do nothing, and Check for Updates ends with "Couldn't check for updates. Try again later.".
#include "app/app.h"

void App::enterGallery() {}
void App::openGalleryPage(const std::string&) {}
void App::backFromGalleryPage() {}
void App::activateGalleryButton(std::uint64_t) {}
void App::refreshGallery() {}
void App::moveGallerySelection(std::uint32_t, std::uint64_t&, std::uint64_t, int) {}
void App::loadGalleryProfile(const std::string&, Screen, int) {}
void App::leaveGalleryProfile() {}
void App::openGalleryItem(std::uint64_t) {}
void App::addGalleryCoin() {}
void App::updateGalleryRelationship(const std::string&) {}
void App::refreshGalleryComments() {}
void App::postGalleryComment() {}
void App::loadGalleryPostChannels() {}
void App::deleteGalleryItem() {}
void App::startUpdateDownload() {}
int App::updateThreadEntry(void* data) {
    // Reports a failed check: without the done flag the busy figure would stay and refuse every click.
    static_cast<App*>(data)->updateCheck.done.store(true, std::memory_order_release);
    return 0;
}
void App::renderGalleryPage() { background(); }
void App::renderGallery() { background(); }
void App::renderGalleryProfile() { background(); }
void App::renderComments() { background(); }
void App::finishGalleryLoad(bool) {}
void App::performGalleryUpload(std::uint64_t, bool, const gallery_page::Button&) {}
void App::renderRemoveFromGallery(int x, int y, int w, int) { modalTitle("Remove from Tamberlino Gallery?", x, y, w); }
void App::renderChooseChannel(int x, int y, int w, int) { modalTitle("Choose a channel", x, y, w); }
void App::renderPostToGallery(int x, int y, int w, int) { modalTitle("Post to Gallery", x, y, w); }
void App::renderGalleryTerms(int, int, int, int) {}
void App::renderUpdateAvailable(int, int, int, int) {}
void App::saveGalleryBio(const std::string&) {}
void App::linkGalleryAccount(const std::string&) {}
