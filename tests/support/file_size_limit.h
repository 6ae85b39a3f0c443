// Makes the disk refuse writes beyond a size for the lifetime of the object, as a full disk would:
// a lowered RLIMIT_FSIZE with SIGXFSZ ignored turns oversized writes into errors.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <functional>

namespace testsupport {

class FileSizeLimit {
public:
    explicit FileSizeLimit(std::uint64_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = saved_;
        lowered.rlim_cur = static_cast<rlim_t>(bytes);
        active_ = ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool active() const { return active_; }

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
    bool active_ = false;
};

// Runs body in a forked child whose files may not grow past bytes, so that nothing else of the test
// process is limited; true when the child ran body to its end and body returned true. Only the
// calling thread lives on in the child: body must not wait on a lock another thread may hold (an
// App's body calls its actions directly, never a frame, which plays cues through the audio thread).
// A child that has not ended after 60 s is stopped by an alarm and counts as failed.
inline bool inChildWithFileSizeLimit(std::uint64_t bytes, const std::function<bool()>& body) {
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        ::alarm(60);
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit lowered{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
        const bool limited = ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
        ::_exit(limited && body() ? 0 : 1);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace testsupport
