// Turns fuzz data into note files: the first byte picks the form, and for the checked forms the
// checksums and signatures are made to match, so mutations reach the body reader instead of
// stopping at the first CRC or signature.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "note/model.h"
#include "note/signed_file.h"

namespace fuzzing {

enum Form : std::uint8_t { Raw = 0, Unsigned = 1, Legacy = 2, PublicSigned = 3 };

// The editor that signs public-signed inputs, and the file key of legacy ones.
const dulk::SigningIdentity& fuzzIdentity();
const dulk::FileKey& fuzzFileKey();

// Rewrites the body size, body CRC-32 and every layer and sample CRC-32 it can find.
void repairChecksums(std::vector<std::uint8_t>& body);

// The note file for one fuzz input.
std::vector<std::uint8_t> noteFileFor(const std::uint8_t* data, std::size_t size);

}  // namespace fuzzing
