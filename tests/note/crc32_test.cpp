#include <gtest/gtest.h>

#include <string>

#include "note/crc32.h"
#include "support/body_builder.h"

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

TEST(Crc32, AgreesWithABitwiseReferenceAcrossEightByteSteps) {
    std::vector<std::uint8_t> data(1003);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 131 + (i >> 3));
    for (std::size_t length : {1u, 7u, 8u, 9u, 16u, 1001u}) {
        EXPECT_EQ(dulk::crc32(data.data(), length), testsupport::referenceCrc32(data.data(), length)) << length;
        EXPECT_EQ(dulk::crc32(dulk::crc32(data.data(), 3), data.data() + 3, length - 1),
                  testsupport::referenceCrc32(data.data(), length + 2)) << length;
    }
}

// Long inputs take the folding path: every length around its 64- and 16-byte steps, at every alignment,
// in one piece and split so the second piece starts on an odd byte.
TEST(Crc32, AgreesWithTheReferenceOnLongInputsAtAnyAlignment) {
    std::vector<std::uint8_t> data(9000);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 197 + (i >> 5) + (i >> 11));
    for (std::size_t offset = 0; offset < 16; ++offset) {
        for (std::size_t length : {63u, 64u, 65u, 79u, 80u, 127u, 128u, 129u, 143u, 191u, 192u, 1000u, 8191u}) {
            const std::uint8_t* p = data.data() + offset;
            const std::uint32_t expected = testsupport::referenceCrc32(p, length);
            ASSERT_EQ(dulk::crc32(p, length), expected) << "offset " << offset << " length " << length;
            const std::size_t cut = length / 3 | 1;
            ASSERT_EQ(dulk::crc32(dulk::crc32(p, cut), p + cut, length - cut), expected)
                << "offset " << offset << " length " << length << " cut " << cut;
        }
    }
}

}  // namespace
