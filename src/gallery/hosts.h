// The two HTTPS hosts the client talks to. Both are build settings; no public service is configured.
#pragma once

#include <string>

std::string galleryHost();
std::string releaseHost();
