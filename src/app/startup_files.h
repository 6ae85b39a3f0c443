// The small settings files that start-up reads before the window opens.
#pragma once

#include <string>

#include "branding/branding_state.h"

// "branding.ini": three lines (binary, split at LF only); each valid line replaces its name.
void readBrandingNames(const std::string& path, BrandingState& branding);
// "nickname.txt": a non-empty, valid UTF-8 first line cut to 24 code points; false leaves `nickname`.
bool readNickname(const std::string& path, std::string& nickname);
