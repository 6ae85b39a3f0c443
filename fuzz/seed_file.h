// What every seed program shares: the one folder argument, and a seed written as a form byte (which
// reader or repair the target applies) followed by the input's bytes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace fuzzing {

// The folder named on the command line, or empty after printing the usage line.
inline std::string seedFolder(int argc, char** argv, const char* program) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", program);
        return {};
    }
    return argv[1];
}

inline bool writeSeedFile(const std::string& folder, const std::string& name, std::uint8_t form,
                          std::string_view body) {
    std::FILE* f = std::fopen((folder + "/" + name).c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fputc(form, f) != EOF && std::fwrite(body.data(), 1, body.size(), f) == body.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace fuzzing
