/*
 * Starts a child with pipes on its standard input and output, takes one line from it as the sign
 * that it is ready, and later ends it by closing its input. The write end in input_ is the child's
 * lifeline: start keeps it open and stop closes it. Both start and the destructor call stop first,
 * so one object holds at most one child.
 */
#include "support/peer_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testsupport {

PeerProcess::~PeerProcess() { stop(); }

bool PeerProcess::start(const std::vector<std::string>& argv, std::string& firstLine, std::string& error,
                        int timeoutMs) {
    stop();
    firstLine.clear();
    int toPeer[2];
    int fromPeer[2];
    if (pipe2(toPeer, O_CLOEXEC) != 0) {
        error = "pipe failed";
        return false;
    }
    if (pipe2(fromPeer, O_CLOEXEC) != 0) {
        close(toPeer[0]);
        close(toPeer[1]);
        error = "pipe failed";
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toPeer[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromPeer[1], 1);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    const int spawned = posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its copies of the child's ends; with fromPeer[1] still open here, a
    // child that died early would not show up as end of file.
    close(toPeer[0]);
    close(fromPeer[1]);
    input_ = toPeer[1];
    if (spawned != 0) {
        pid_ = -1;
        close(fromPeer[0]);
        // pid_ is already -1, so this just closes input_.
        stop();
        error = "could not start " + argv[0];
        return false;
    }
    pollfd waiting{fromPeer[0], POLLIN, 0};
    char c = 0;
    while (firstLine.find('\n') == std::string::npos && poll(&waiting, 1, timeoutMs) > 0 &&
           read(fromPeer[0], &c, 1) == 1) {
        firstLine += c;
    }
    close(fromPeer[0]);
    if (firstLine.empty() || firstLine.back() != '\n') {
        stop();
        error = "the peer did not report ready";
        return false;
    }
    firstLine.pop_back();
    return true;
}

void PeerProcess::stop() {
    if (input_ >= 0) close(input_);
    input_ = -1;
    if (pid_ <= 0) return;
    int status = 0;
    // Up to 50 checks 100 ms apart, about 5 s. Once waitpid has reaped the child, the next call
    // returns -1, not 0, so the kill is skipped.
    for (int i = 0; i < 50 && waitpid(pid_, &status, WNOHANG) == 0; ++i) usleep(100000);
    if (waitpid(pid_, &status, WNOHANG) == 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
    }
    pid_ = -1;
}

}  // namespace testsupport
