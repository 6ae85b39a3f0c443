// The common reflected CRC-32 (polynomial 0xEDB88320) used by note bodies and PNG chunks.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dulk {

// Continues a CRC-32 over more bytes: start from 0, feed the pieces in order. The CRC of no bytes is 0.
std::uint32_t crc32(std::uint32_t crc, const void* data, std::size_t length);

inline std::uint32_t crc32(const void* data, std::size_t length) { return crc32(0, data, length); }

}  // namespace dulk
