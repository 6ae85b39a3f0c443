/*
 * Runs a child program with both its output streams going to a file while the caller's tick runs
 * in the parent, then reads the file back as the run's output. parseDriverReport turns that text
 * into a map, so a caller runs first and parses after. Because the output goes to a file and not a
 * pipe, a child that prints a lot cannot block on a full pipe.
 */
#include "support/peer_driver.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>

#include "support/file_bytes.h"

namespace testsupport {

std::map<std::string, std::string> parseDriverReport(const std::string& output) {
    std::map<std::string, std::string> report;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        // The first '=' splits, so a=b=c gives key a and value b=c; a repeated key keeps its last
        // value.
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos) report[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return report;
}

DriverRun runDriverWhile(const std::vector<std::string>& argv, const std::string& outputPath,
                         const std::function<void()>& tick, int seconds) {
    DriverRun run;
    if (argv.empty()) return run;
    std::vector<char*> arguments;
    for (const std::string& argument : argv) arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);
    // dup2 copies do not inherit O_CLOEXEC, so the child keeps descriptors 1 and 2 but not this
    // one.
    const int fd = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return run;
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        ::execv(arguments[0], arguments.data());
        ::_exit(127);
    }
    ::close(fd);
    if (child < 0) return run;
    int status = -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        if (::waitpid(child, &status, WNOHANG) == child) {
            run.finished = true;
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            break;
        }
        // The loop has no sleep, so tick sets its pace, and a tick that blocks also delays the
        // deadline check.
        tick();
    }
    run.succeeded = run.finished && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    const auto bytes = readFileBytes(outputPath);
    run.output.assign(bytes.begin(), bytes.end());
    return run;
}

}  // namespace testsupport
