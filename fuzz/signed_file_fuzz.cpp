// Fuzzes the reader of stored note files with raw bytes and with inputs whose checksums and
// signatures are made valid (see fuzz_inputs.h).
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_inputs.h"
#include "note/signed_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> file = fuzzing::noteFileFor(data, size);
    dulk::Document note;
    std::string error;
    dulk::deserializeSigned(file, note, fuzzing::fuzzFileKey(), error);
    return 0;
}
