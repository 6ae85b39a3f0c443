// Stored ZIP entries written byte for byte, for tests that hand the bundle reader files that no
// writer of the program makes (damaged, foreign, or with names beyond the limits).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "note/crc32.h"

namespace bundletest {

inline void put16(std::vector<std::uint8_t>& out, unsigned v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

inline void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

struct Entry {
    std::string name;
    std::vector<std::uint8_t> data;
    unsigned flags = 0;
    unsigned method = 0;
};

// Local entries only, as the reader walks them, followed by a token end record.
inline std::vector<std::uint8_t> localEntries(const std::vector<Entry>& entries) {
    std::vector<std::uint8_t> out;
    for (const Entry& e : entries) {
        put32(out, 0x04034B50);
        put16(out, 20);
        put16(out, e.flags);
        put16(out, e.method);
        put32(out, 0);
        put32(out, dulk::crc32(e.data.data(), e.data.size()));
        put32(out, static_cast<std::uint32_t>(e.data.size()));
        put32(out, static_cast<std::uint32_t>(e.data.size()));
        put16(out, static_cast<unsigned>(e.name.size()));
        put16(out, 0);
        out.insert(out.end(), e.name.begin(), e.name.end());
        out.insert(out.end(), e.data.begin(), e.data.end());
    }
    put32(out, 0x06054B50);
    out.resize(out.size() + 18, 0);
    return out;
}

}  // namespace bundletest
