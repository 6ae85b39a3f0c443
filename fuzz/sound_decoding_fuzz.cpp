// Fuzzes sound decoding as the import runs it, over bytes in memory: whatever the file, it is either
// refused with a message or read as non-empty 16-bit stereo within the cap.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "platform/native.h"

namespace {

// A short cap keeps each input quick; cutting at it is still exercised.
constexpr int kMaxSeconds = 1;
constexpr std::size_t kCapValues = kMaxSeconds * 48000 * 2;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::int16_t> samples = {7};
    bool truncated = false;
    std::string error;
    if (!desktop::native::importAudioBytes(data, size, kMaxSeconds, samples, truncated, error)) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    FUZZ_CHECK(error.empty());
    FUZZ_CHECK(!samples.empty() && samples.size() <= kCapValues && samples.size() % 2 == 0);
    FUZZ_CHECK(!truncated || samples.size() == kCapValues);
    return 0;
}
