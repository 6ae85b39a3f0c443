// Runs a shell command for a test and captures what it prints (for independent checkers).
#pragma once

#include <string>

namespace testsupport {

// Returns the exit status (-1 when the command could not be started); stdout goes into output.
int runCommand(const std::string& command, std::string& output);

// Quotes one argument for /bin/sh.
std::string shellQuote(const std::string& text);

}  // namespace testsupport
