// A peer program for a test (a Python service on loopback), started with an argument vector, never
// a shell. It lives while its standard input is open: stop() or the destructor closes it, waits a
// bounded time and kills the child if it is still there.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace testsupport {

class PeerProcess {
public:
    PeerProcess() = default;
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    // Starts argv[0] with the arguments and waits up to timeoutMs for its first line of output.
    bool start(const std::vector<std::string>& argv, std::string& firstLine, std::string& error,
               int timeoutMs = 20000);
    void stop();
    bool running() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
    int input_ = -1;
};

}  // namespace testsupport
