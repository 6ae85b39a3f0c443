// A page driver (node with playwright-core) run beside a test that keeps its program's frames going,
// and the "key=value" report it prints.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

// The "key=value" lines of a driver's output, the values still in their JSON form.
std::map<std::string, std::string> parseDriverReport(const std::string& output);

struct DriverRun {
    bool finished = false;  // ended by itself before the time was up
    bool succeeded = false;  // and with exit status 0
    std::string output;      // what it printed, standard error included
};

// Starts argv[0] with the arguments (no shell; everything is prepared before the fork, the child
// only redirects and executes), calls tick while it runs, and kills it after `seconds`.
DriverRun runDriverWhile(const std::vector<std::string>& argv, const std::string& outputPath,
                         const std::function<void()>& tick, int seconds = 180);

}  // namespace testsupport
