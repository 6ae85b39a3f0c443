// File dialogs through zenity and opening locations through xdg-open. Both are started with an
// argument vector, never through a shell: default names and targets come from user text.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SDL.h>
#include <SDL_syswm.h>

#include <csignal>

#include <array>
#include <cerrno>
#include <chrono>
#include <thread>

#include "base/text.h"
#include "base/utf8.h"
#include "platform/native.h"

extern char** environ;

namespace desktop::native {

namespace {

struct Filter {
    const char* name;
    std::vector<const char*> extensions;
    const char* defaultExtension;  // null when the Save dialog adds none
};

const Filter& filterOf(FileType type) {
    static const std::array<Filter, 6> filters{{
        {"Tamberlino", {"dulk"}, "dulk"},
        {"Images", {"png", "jpg", "jpeg", "bmp", "webp", "gif", "tif", "tiff"}, nullptr},
        {"Audio", {"wav", "mp3", "m4a", "aac", "wma", "ogg", "flac", "opus"}, nullptr},
        {"Tamberlino branding", {"config"}, "config"},
        {"MP4 video", {"mp4"}, "mp4"},
        {"PNG image", {"png"}, "png"},
    }};
    const auto index = static_cast<std::size_t>(type);
    return filters[index < filters.size() ? index : 0];
}

bool endsWithNoCase(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           base::upperAscii(text.substr(text.size() - suffix.size())) == base::upperAscii(suffix);
}

int waitFor(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return status;
}

// Starts argv[0] from PATH with standard input and error on /dev/null. When output is given,
// the program's standard output is read into it until it closes. Returns the child or -1.
pid_t start(const std::vector<std::string>& arguments, int* outputFd) {
    std::vector<char*> argv;
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    int pipeFds[2] = {-1, -1};
    if (outputFd != nullptr && pipe2(pipeFds, O_CLOEXEC) != 0) return -1;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (outputFd != nullptr) {
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The socket set-up ignores SIGPIPE for this process; the helpers get the usual default back.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (outputFd != nullptr) {
        close(pipeFds[1]);
        if (rc != 0) {
            close(pipeFds[0]);
        } else {
            *outputFd = pipeFds[0];
        }
    }
    return rc == 0 ? pid : -1;
}

// Runs the program to its end; true when it exited with 0. Its output is cut at 64 KiB.
bool runForOutput(const std::vector<std::string>& arguments, std::string& output) {
    int fd = -1;
    const pid_t pid = start(arguments, &fd);
    if (pid < 0) return false;
    std::string text;
    char chunk[4096];
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        if (text.size() < 65536) text.append(chunk, static_cast<std::size_t>(got));
    }
    close(fd);
    const int status = waitFor(pid);
    if (status < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    output = std::move(text);
    return true;
}

unsigned long x11WindowOf(SDL_Window* window) {
    if (window == nullptr) return 0;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE) return 0;
#if defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem == SDL_SYSWM_X11) return static_cast<unsigned long>(info.info.x11.window);
#endif
    return 0;
}

// Clicks and keys that piled up while the dialog had the screen must not reach the program.
void dropQueuedInput() {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_KEYDOWN, SDL_MULTIGESTURE);
}

}  // namespace

std::vector<std::string> zenityArguments(FileType type, const std::string& defaultName, unsigned long attachTo) {
    const Filter& filter = filterOf(type);
    std::string patterns;
    for (const char* extension : filter.extensions) {
        const std::string pattern = std::string("*.") + extension;
        patterns += (patterns.empty() ? "" : " ") + pattern + " " + base::upperAscii(pattern);
    }
    std::vector<std::string> arguments{"zenity", "--file-selection", "--modal"};
    if (attachTo != 0) arguments.push_back("--attach=" + std::to_string(attachTo));
    if (!defaultName.empty()) {
        arguments.push_back("--save");
        arguments.push_back("--confirm-overwrite");
        arguments.push_back("--filename=" + defaultName);
    }
    arguments.push_back(std::string("--file-filter=") + filter.name + " | " + patterns);
    return arguments;
}

std::string withDefaultExtension(const std::string& path, FileType type) {
    const char* extension = filterOf(type).defaultExtension;
    if (extension == nullptr) return path;
    const std::string suffix = std::string(".") + extension;
    const std::size_t slash = path.rfind('/');
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    if (base.empty() || endsWithNoCase(base, suffix)) return path;
    return path + suffix;
}

std::string chooseFile(SDL_Window* window, FileType type, const std::string& defaultName) {
    if (!base::validUtf8(defaultName)) return {};
    std::string output;
    const bool chosen = runForOutput(zenityArguments(type, defaultName, x11WindowOf(window)), output);
    dropQueuedInput();
    if (!chosen) return {};
    if (!output.empty() && output.back() == '\n') output.pop_back();
    if (output.empty() || output.front() != '/' || output.find('\n') != std::string::npos || !base::validUtf8(output)) {
        return {};
    }
    return defaultName.empty() ? output : withDefaultExtension(output, type);
}

bool openLocation(const std::string& target) {
    // A target that looks like an option would be read as one by the opener.
    if (target.empty() || target.front() == '-' || !base::validUtf8(target)) return false;
    const pid_t pid = start({"xdg-open", target}, nullptr);
    if (pid < 0) return false;
    // The opener usually hands over and exits at once; some desktops keep it until the viewer
    // closes, so after a short wait the request counts as accepted and the child is reaped later.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (done < 0 && errno != EINTR) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::thread([pid] { waitFor(pid); }).detach();
    return true;
}

}  // namespace desktop::native
