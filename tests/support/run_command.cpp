/*
 * Runs a command line through popen and collects its standard output, with shellQuote to make
 * single arguments fit into that line.
 */
#include "support/run_command.h"

#include <array>
#include <cstdio>
#include <sys/wait.h>

namespace testsupport {

int runCommand(const std::string& command, std::string& output) {
    output.clear();
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return -1;
    std::array<char, 4096> chunk;
    std::size_t got = 0;
    while ((got = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0) output.append(chunk.data(), got);
    // pclose waits for the shell; a death by signal has no exit status and gives -1.
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string shellQuote(const std::string& text) {
    std::string quoted = "'";
    // A quote closes, escapes and reopens the string: it's becomes 'it'\''s'.
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace testsupport
