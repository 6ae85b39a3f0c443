#include <gtest/gtest.h>

#include <string>

#include "note/crc32.h"

namespace {

TEST(Crc32, MatchesTheCheckValueAndChains) {
    const std::string text = "123456789";
    EXPECT_EQ(dulk::crc32(text.data(), text.size()), 0xCBF43926u);
    EXPECT_EQ(dulk::crc32(nullptr, 0), 0u);
    const std::uint32_t first = dulk::crc32(text.data(), 4);
    EXPECT_EQ(dulk::crc32(first, text.data() + 4, text.size() - 4), 0xCBF43926u);
    // The IEND chunk of every PNG file carries this CRC.
    EXPECT_EQ(dulk::crc32("IEND", 4), 0xAE426082u);
}

}  // namespace
