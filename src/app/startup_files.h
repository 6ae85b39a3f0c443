// The small settings files that start-up reads before the window opens.
#pragma once

#include <string>

// "nickname.txt": a non-empty, valid UTF-8 first line without control characters, cut to 24 code
// points; false leaves `nickname`.
bool readNickname(const std::string& path, std::string& nickname);
