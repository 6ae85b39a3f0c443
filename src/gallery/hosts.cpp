/*
 * Turns the gallery and release build settings into strings for callers.
 */
#include "gallery/hosts.h"

std::string galleryHost() { return TAMBERLINO_GALLERY_HOST; }
std::string releaseHost() { return TAMBERLINO_RELEASE_HOST; }
std::string releaseAssetName() { return TAMBERLINO_RELEASE_ASSET; }
