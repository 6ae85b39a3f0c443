// Writes starting inputs for bundle_fuzz into the folder given as the only argument: bundles as the
// program writes them, with plain, escaped and non-ASCII names, each in the checksum-repairing form.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "branding/bundle.h"
#include "seed_file.h"

namespace {

bool writeSeed(const std::string& folder, const std::string& name, const branding::Bundle& bundle) {
    const std::string path = folder + "/" + name;
    std::string error;
    if (!branding::writeConfig(path, bundle, error)) {
        std::fprintf(stderr, "bundle_seeds: %s\n", error.c_str());
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes(std::istreambuf_iterator<char>(in), {});
    bytes.insert(bytes.begin(), 1);  // the form that repairs checksums
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string folder = fuzzing::seedFolder(argc, argv, "bundle_seeds");
    if (folder.empty()) return 2;
    const std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    const std::vector<std::uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 0xFF, 0xD9};
    const bool ok = writeSeed(folder, "plain", {"Flip Club", "Flip", "Flips", png}) &&
                    writeSeed(folder, "escaped", {"The \"Best\" \\ App", "Sk\xC3\xA9tch", "Sk\xC3\xA9tches", jpeg}) &&
                    writeSeed(folder, "wide", {std::string(40, 'A'), std::string(24, 'b'), "\xE7\x94\xBB", png});
    return ok ? 0 : 1;
}
