// Whole programs for the benchmarks that time them from outside: starting and stopping a process,
// a private Xvfb display and a temporary folder.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace benchprocess {

// Starts args[0] with the extra environment entries, its output thrown away.
inline pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& environment) {
    // A failed fork returns -1 to the caller, which stop() accepts and ignores.
    const pid_t pid = fork();
    if (pid != 0) return pid;
    // putenv keeps the pointer instead of copying the text. The child has its own copy of the
    // caller's strings, and they live until execvp replaces the process.
    for (const std::string& entry : environment) putenv(const_cast<char*>(entry.c_str()));
    const int devnull = ::open("/dev/null", O_WRONLY);
    if (devnull >= 0) {
        dup2(devnull, 1);
        dup2(devnull, 2);
    }
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    // execvp returns only on failure. _exit then ends the child without running the parent's exit
    // handlers or flushing its copied output buffers; the caller still holds a valid pid.
    execvp(argv[0], argv.data());
    _exit(127);
}

// Asks with SIGTERM, polls for up to 100 * 50 ms = 5 s, then kills. Both ways out reap the child,
// so no zombie stays. The guard matters because kill() with 0 or -1 would signal a whole group of
// processes.
inline void stop(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// Goes through the shell, which is what lets a command start with a setting such as DISPLAY=:150.
inline bool commandSucceeds(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// A private Xvfb on the first free display number; stopped with the object.
struct VirtualDisplay {
    pid_t pid = -1;
    std::string name;
    VirtualDisplay() {
        // Tries 150 to 199. A lock file or a socket marks a number as taken; if all are, pid stays
        // -1 and ready() is false.
        for (int n = 150; n < 200 && name.empty(); ++n) {
            const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
            if (std::filesystem::exists(lock) || std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n)))
                continue;
            name = ":" + std::to_string(n);
        }
        if (name.empty()) return;
        pid = spawn({"Xvfb", name, "-screen", "0", "1280x720x24", "-nolisten", "tcp"}, {});
        // Xvfb needs time before it accepts clients, so this asks up to 100 times with 100 ms
        // between. On giving up, pid goes back to -1 so that the destructor does not signal it
        // again.
        for (int i = 0; i < 100; ++i) {
            if (commandSucceeds("DISPLAY=" + name + " xdotool getdisplaygeometry")) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        stop(pid);
        pid = -1;
    }
    ~VirtualDisplay() { stop(pid); }
    // A copy would stop the same process a second time.
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;
    bool ready() const { return pid > 0; }
};

struct TempFolder {
    std::string path;
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tamberlino-bench-XXXXXX").string();
        // mkdtemp writes the chosen name over the X characters in place; on failure path stays
        // empty.
        if (mkdtemp(pattern.data()) != nullptr) path = pattern;
    }
    ~TempFolder() {
        std::error_code error;
        // The error_code form does not throw on a file system error, which would end the program
        // from a destructor.
        std::filesystem::remove_all(path, error);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
};

}  // namespace benchprocess
