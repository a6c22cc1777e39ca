// The reflected CRC-32 register over bytes: sliced tables, and carry-less folding where the CPU has it.
#include "lib/Pexilane/utils/Crc32.h"

#include "lib/Pexilane/utils/CrcTables.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define PEXILANE_CRC_CLMUL 1
#endif

namespace Pexilane {

namespace {

// The standard polynomial sliced by 16 bytes, then 4, then 1: as fast as zlib on whole blobs, and the
// bytes are read one by one, so the host's byte order does not matter.
uint32_t crcSliced(uint32_t r, const uint8_t* p, size_t length) {
    const auto& t = crc_tables::CRC32_SLICED_04C11DB7;
    for (; length >= 16; p += 16, length -= 16) {
        r ^= uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
        r = t[15][r & 0xFF] ^ t[14][(r >> 8) & 0xFF] ^ t[13][(r >> 16) & 0xFF] ^ t[12][r >> 24] ^ t[11][p[4]] ^
            t[10][p[5]] ^ t[9][p[6]] ^ t[8][p[7]] ^ t[7][p[8]] ^ t[6][p[9]] ^ t[5][p[10]] ^ t[4][p[11]] ^
            t[3][p[12]] ^ t[2][p[13]] ^ t[1][p[14]] ^ t[0][p[15]];
    }
    for (; length >= 4; p += 4, length -= 4) {
        r = crc_tables::crc32Word(r, uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) |
                                         (uint32_t{p[3]} << 24));
    }
    for (; length > 0; ++p, --length) {
        r = crc_tables::crc32Byte(r, *p);
    }
    return r;
}

// Inputs from this length on are folded with carry-less multiplication where the CPU has it:
// several times faster than the tables on long inputs, and on a block's texts and its few
// hundred bytes it spares loading 16 KiB of tables into the cache.
constexpr size_t FOLD_MINIMUM = 16;

#ifdef PEXILANE_CRC_CLMUL

bool cpuHasCarrylessMultiply() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    return __get_cpuid(1, &a, &b, &c, &d) != 0 && (c & (1u << 1)) != 0;
}

// A lane of 128 bits moved forward by the distance `by` stands for, added to the lane there.
__attribute__((target("pclmul,sse2"))) inline __m128i fold(__m128i lane, __m128i by, __m128i next) {
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(lane, by, 0x00), _mm_clmulepi64_si128(lane, by, 0x11)),
                         next);
}

// Folds the whole 16-byte pieces (at least one) into the register: from 64 bytes on, four lanes
// of 128 bits are folded forward 512 bits at a time, then into one lane; that lane takes the
// rest 16 bytes at a time and is reduced to 32 bits (Barrett). The constants are powers of x modulo the bit-reflected polynomial.
__attribute__((target("pclmul,sse2"))) uint32_t crcFolded(uint32_t r, const uint8_t* p, size_t length) {
    const __m128i fold512 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);
    const __m128i fold128 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);
    const __m128i fold32 = _mm_set_epi64x(0, 0x0163cd6124);
    const __m128i barrett = _mm_set_epi64x(0x01f7011641, 0x01db710641);   // mu, polynomial
    const __m128i low32 = _mm_set_epi32(0, 0, 0, -1);
    const auto load = [](const uint8_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); };
    __m128i x0 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(static_cast<int>(r)));
    if (length >= 64) {
        __m128i x1 = load(p + 16);
        __m128i x2 = load(p + 32);
        __m128i x3 = load(p + 48);
        for (p += 64, length -= 64; length >= 64; p += 64, length -= 64) {
            x0 = fold(x0, fold512, load(p));
            x1 = fold(x1, fold512, load(p + 16));
            x2 = fold(x2, fold512, load(p + 32));
            x3 = fold(x3, fold512, load(p + 48));
        }
        x0 = fold(fold(fold(x0, fold128, x1), fold128, x2), fold128, x3);
    } else {
        p += 16;
        length -= 16;
    }
    for (; length >= 16; p += 16, length -= 16) {
        x0 = fold(x0, fold128, load(p));
    }
    // 128 bits to 64, then to 32 with room for the reduction.
    x0 = _mm_xor_si128(_mm_srli_si128(x0, 8), _mm_clmulepi64_si128(x0, fold128, 0x10));
    x0 = _mm_xor_si128(_mm_srli_si128(x0, 4), _mm_clmulepi64_si128(_mm_and_si128(x0, low32), fold32, 0x00));
    __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x0, low32), barrett, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), barrett, 0x00);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(_mm_xor_si128(x0, t), 4)));
}

#endif

} // namespace

uint32_t CRC32::crc(const uint8_t* data, size_t length, uint32_t polynomial) {
    return crc(0xFFFFFFFFu, data, length, polynomial);
}

uint32_t CRC32::crc(uint32_t start, const uint8_t* data, size_t length, uint32_t polynomial) {
    if (polynomial == POLYNOMIAL) {
#ifdef PEXILANE_CRC_CLMUL
        // A property of the machine, not of any call: asked once.
        static const bool folding = cpuHasCarrylessMultiply();
        if (folding && length >= FOLD_MINIMUM) {
            const size_t folded = length & ~size_t{15};
            return crcSliced(crcFolded(start, data, folded), data + folded, length - folded);
        }
#endif
        return crcSliced(start, data, length);
    }
    uint32_t r = start;
    for (size_t i = 0; i < length; ++i) {
        r ^= data[i];
        for (int bit = 0; bit < 8; ++bit) {
            r = (r & 1) != 0 ? (r >> 1) ^ polynomial : r >> 1;
        }
    }
    return r;
}

} // namespace Pexilane
