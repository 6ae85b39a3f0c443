// What a browser driver script printed: "key=value" lines, the values still in their JSON form.
#pragma once

#include <map>
#include <sstream>
#include <string>

namespace peers {

inline std::map<std::string, std::string> parseReport(const std::string& output) {
    std::map<std::string, std::string> report;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos) report[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return report;
}

}  // namespace peers
