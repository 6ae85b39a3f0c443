// Stand-ins until the gallery actions and posting land. What the user sees: "Upload to Gallery",
// coins, follow, block, comments, downloads and removal do nothing.
#include "app/app.h"

void App::openGalleryItem(std::uint64_t) {}
void App::addGalleryCoin() {}
void App::updateGalleryRelationship(const std::string&) {}
void App::postGalleryComment() {}
void App::loadGalleryPostChannels() {}
void App::deleteGalleryItem() {}
void App::performGalleryUpload(std::uint64_t, bool, const gallery_page::Button&) {}
void App::renderRemoveFromGallery(int x, int y, int w, int) { modalTitle("Remove from Tamberlino Gallery?", x, y, w); }
void App::renderChooseChannel(int x, int y, int w, int) { modalTitle("Choose a channel", x, y, w); }
void App::renderPostToGallery(int x, int y, int w, int) { modalTitle("Post to Gallery", x, y, w); }
void App::saveGalleryBio(const std::string&) {}
void App::linkGalleryAccount(const std::string&) {}
