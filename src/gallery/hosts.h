// The two HTTPS hosts the client talks to and the release asset it looks for. All are build settings;
// no public service is configured.
#pragma once

#include <string>

std::string galleryHost();
std::string releaseHost();
// The file name of this platform's build among a release's assets.
std::string releaseAssetName();
