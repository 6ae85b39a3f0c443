// Fuzzes the branding bundle reader. The first byte picks the form: raw bytes, or an archive whose
// entry checksums are made to match (so that mutations reach the JSON and the names). A bundle that is
// read keeps the lengths of its names and logo and reads back the same after it is written again.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "branding/bundle.h"
#include "fuzz_check.h"
#include "note/crc32.h"

namespace {

std::uint32_t le(const std::vector<std::uint8_t>& b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | b[at + static_cast<std::size_t>(i)];
    return v;
}

// Sets the CRC-32 of every stored local entry it can walk to its data's.
void repairChecksums(std::vector<std::uint8_t>& b) {
    std::size_t at = 0;
    while (b.size() - at >= 30 && le(b, at, 4) == 0x04034B50) {
        const std::size_t size = le(b, at + 18, 4);
        const std::size_t data = at + 30 + le(b, at + 26, 2) + le(b, at + 28, 2);
        if (data > b.size() || b.size() - data < size) return;
        const std::uint32_t crc = dulk::crc32(b.data() + data, size);
        for (int i = 0; i < 4; ++i) b[at + 14 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(crc >> (8 * i));
        at = data + size;
    }
}

// The input goes to the reader as a file: a memory file, so nothing touches the disk.
const std::string& inputPath() {
    static const std::string path = [] {
        const int fd = memfd_create("bundle", 0);
        FUZZ_CHECK(fd >= 0);
        return "/proc/self/fd/" + std::to_string(fd);
    }();
    return path;
}

void setInput(const std::vector<std::uint8_t>& bytes) {
    const int fd = std::atoi(inputPath().c_str() + 14);
    FUZZ_CHECK(ftruncate(fd, 0) == 0);
    FUZZ_CHECK(pwrite(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()));
}

const std::string& rewrittenPath() {
    static const std::string path = [] {
        char folder[] = "/tmp/bundle-fuzz-XXXXXX";
        FUZZ_CHECK(mkdtemp(folder) != nullptr);
        return std::string(folder) + "/branding.config";
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::vector<std::uint8_t> bytes(data + 1, data + size);
    if (data[0] % 2 == 1) repairChecksums(bytes);
    setInput(bytes);
    branding::Bundle bundle;
    bundle.logo = {1, 2, 3};
    std::string error;
    if (!branding::readConfig(inputPath(), bundle, error)) {
        FUZZ_CHECK(!error.empty());
        FUZZ_CHECK((bundle.logo == std::vector<std::uint8_t>{1, 2, 3}));
        return 0;
    }
    FUZZ_CHECK(error.empty());
    FUZZ_CHECK(!bundle.app.empty() && bundle.app.size() <= branding::kMaxAppNameBytes);
    FUZZ_CHECK(!bundle.singular.empty() && bundle.singular.size() <= branding::kMaxNoteWordBytes);
    FUZZ_CHECK(!bundle.plural.empty() && bundle.plural.size() <= branding::kMaxNoteWordBytes);
    FUZZ_CHECK(!bundle.logo.empty() && bundle.logo.size() <= branding::kMaxLogoBytes);
    FUZZ_CHECK(branding::writeConfig(rewrittenPath(), bundle, error));
    branding::Bundle again;
    FUZZ_CHECK(branding::readConfig(rewrittenPath(), again, error));
    FUZZ_CHECK(again.app == bundle.app && again.singular == bundle.singular && again.plural == bundle.plural &&
               again.logo == bundle.logo);
    return 0;
}
