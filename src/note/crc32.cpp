#include "note/crc32.h"

#include <bit>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define DULK_CRC_CLMUL 1
#include <immintrin.h>
#endif

namespace dulk {

namespace {

// Table 0 is the classic byte table; the seven derived ones let the loop take eight bytes per step.
// They serve the tails and processors without carry-less multiplication.
struct Tables {
    std::uint32_t t[8][256];
};

constexpr Tables makeTables() {
    Tables tables{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        tables.t[0][n] = c;
    }
    for (int k = 1; k < 8; ++k)
        for (int n = 0; n < 256; ++n) tables.t[k][n] = (tables.t[k - 1][n] >> 8) ^ tables.t[0][tables.t[k - 1][n] & 0xFF];
    return tables;
}

constexpr Tables kTables = makeTables();

// The running register (already inverted) over more bytes, eight at a time where possible.
std::uint32_t tableUpdate(std::uint32_t crc, const std::uint8_t* bytes, std::size_t length) {
    const auto& t = kTables.t;
    if constexpr (std::endian::native == std::endian::little) {
        for (; length >= 8; bytes += 8, length -= 8) {
            std::uint32_t low;
            std::uint32_t high;
            std::memcpy(&low, bytes, 4);
            std::memcpy(&high, bytes + 4, 4);
            low ^= crc;
            crc = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^ t[4][low >> 24] ^
                t[3][high & 0xFF] ^ t[2][(high >> 8) & 0xFF] ^ t[1][(high >> 16) & 0xFF] ^ t[0][high >> 24];
        }
    }
    for (; length > 0; ++bytes, --length) crc = t[0][(crc ^ *bytes) & 0xFF] ^ (crc >> 8);
    return crc;
}

#ifdef DULK_CRC_CLMUL

// Folding with carry-less multiplication: four 128-bit lanes are multiplied forward by x^(512+-64) mod P
// and combined with the next 64 bytes, then folded into one lane, reduced to 64 bits and finally to the
// 32-bit remainder by Barrett reduction. The constants are those powers of x modulo the bit-reflected
// polynomial (shifted for the reflected bit order), and mu = floor(x^64 / P).
#define DULK_CLMUL_TARGET __attribute__((target("pclmul,sse2")))

DULK_CLMUL_TARGET inline __m128i load(const std::uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// One lane multiplied forward by the distance k holds and added to the data that far ahead.
DULK_CLMUL_TARGET inline __m128i fold(__m128i lane, __m128i next, __m128i k) {
    const __m128i low = _mm_clmulepi64_si128(lane, k, 0x00);
    const __m128i high = _mm_clmulepi64_si128(lane, k, 0x11);
    return _mm_xor_si128(_mm_xor_si128(low, high), next);
}

// Takes the inverted register; length is at least 64 and a multiple of 16.
DULK_CLMUL_TARGET std::uint32_t clmulUpdate(std::uint32_t crc, const std::uint8_t* bytes,
                                                                 std::size_t length) {
    const __m128i fold4 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);
    const __m128i fold1 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);
    const __m128i fold64 = _mm_set_epi64x(0, 0x0163cd6124);
    const __m128i barrett = _mm_set_epi64x(0x01f7011641, 0x01db710641);
    const __m128i low32 = _mm_setr_epi32(-1, 0, -1, 0);
    __m128i x1 = _mm_xor_si128(load(bytes), _mm_cvtsi32_si128(static_cast<int>(crc)));
    __m128i x2 = load(bytes + 16);
    __m128i x3 = load(bytes + 32);
    __m128i x4 = load(bytes + 48);
    bytes += 64;
    length -= 64;
    for (; length >= 64; bytes += 64, length -= 64) {
        x1 = fold(x1, load(bytes), fold4);
        x2 = fold(x2, load(bytes + 16), fold4);
        x3 = fold(x3, load(bytes + 32), fold4);
        x4 = fold(x4, load(bytes + 48), fold4);
    }
    x1 = fold(x1, x2, fold1);
    x1 = fold(x1, x3, fold1);
    x1 = fold(x1, x4, fold1);
    for (; length >= 16; bytes += 16, length -= 16) x1 = fold(x1, load(bytes), fold1);

    // 128 bits to 64.
    __m128i t = _mm_clmulepi64_si128(x1, fold1, 0x10);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), t);
    t = _mm_srli_si128(x1, 4);
    x1 = _mm_and_si128(x1, low32);
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(x1, fold64, 0x00), t);
    // Barrett reduction to 32 bits.
    t = _mm_and_si128(x1, low32);
    t = _mm_clmulepi64_si128(t, barrett, 0x10);
    t = _mm_and_si128(t, low32);
    t = _mm_clmulepi64_si128(t, barrett, 0x00);
    x1 = _mm_xor_si128(x1, t);
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(x1, 4)));
}

const bool kHasClmul = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse2");

#endif

}  // namespace

std::uint32_t crc32(std::uint32_t crc, const void* data, std::size_t length) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    crc ^= 0xFFFFFFFFu;
#ifdef DULK_CRC_CLMUL
    if (length >= 64 && kHasClmul) {
        const std::size_t folded = length & ~std::size_t{15};
        crc = clmulUpdate(crc, bytes, folded);
        bytes += folded;
        length -= folded;
    }
#endif
    return tableUpdate(crc, bytes, length) ^ 0xFFFFFFFFu;
}

}  // namespace dulk
