// The SHA-256 block compression in plain C++ and with the CPU's SHA instructions, chosen once.
#include "lib/Pexilane/utils/Sha256Blocks.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
// Folds 64-byte message blocks into the eight SHA-256 state words by one of two routes with equal
// results. Calls enter through compress, which first offers the blocks to the SHA instruction
// route and falls back to the portable loop when that route declines. Both routes read message
// words as big-endian, expand them to 64 schedule words, run 64 rounds and add the result to the
// state from before the block. The round constants in K serve both.
#define PEXILANE_SHA_X86 1
#endif

namespace Pexilane::sha256_blocks {

namespace {

// The 16-byte alignment is required by the aligned load in compressSha, which takes four constants
// per step.
alignas(16) constexpr uint32_t K[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// Valid for n from 1 to 31; a shift by 32 would be undefined.
constexpr uint32_t rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

#ifdef PEXILANE_SHA_X86

// The SHA flag alone is not enough: compressSha also uses byte shuffles and alignment from SSSE3
// and blends from SSE4.1. A CPUID leaf that the processor lacks counts as no support.
bool cpuHasShaInstructions() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(1, &a, &b, &c, &d) == 0) {
        return false;
    }
    const bool ssse3 = (c & (1u << 9)) != 0;
    const bool sse41 = (c & (1u << 19)) != 0;
    if (__get_cpuid_count(7, 0, &a, &b, &c, &d) == 0) {
        return false;
    }
    const bool sha = (b & (1u << 29)) != 0;
    return ssse3 && sse41 && sha;
}

// The instructions keep the eight words as the pairs ABEF and CDGH; four rounds per step, two
// per sha256rnds2, with the message schedule of the next steps computed alongside.
__attribute__((target("sha,sse4.1,ssse3"))) void compressSha(uint32_t state[8], const uint8_t* blocks,
                                                              size_t count) {
    // Reverses the bytes within each 32-bit lane, so the input bytes 00 01 02 03 load as the word
    // 0x00010203.
    const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
    __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state));
    __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4));
    // Vector names list their lanes from highest to lowest. The load puts a in the lowest lane,
    // hence dcba, and these shuffles regroup the words into the order sha256rnds2 expects.
    const __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
    const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
    __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
    __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);

    for (; count > 0; --count, blocks += 64) {
        const __m128i abefStart = abef;
        const __m128i cdghStart = cdgh;
        __m128i w[4];   // the last sixteen schedule words, four per vector
        for (int step = 0; step < 16; ++step) {
            __m128i words;
            if (step < 4) {
                words = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16 * step)),
                                         byteSwap);
            } else {
                // w is a ring in which the slot about to be overwritten holds the oldest four
                // words. In step 4, which makes words 16 to 19, msg1 combines words 0 to 4, the
                // alignr picks words 9 to 12, and msg2 adds the part that depends on the two words
                // before each new one.
                words = _mm_sha256msg1_epu32(w[step & 3], w[(step + 1) & 3]);
                words = _mm_add_epi32(words, _mm_alignr_epi8(w[(step + 3) & 3], w[(step + 2) & 3], 4));
                words = _mm_sha256msg2_epu32(words, w[(step + 3) & 3]);
            }
            w[step & 3] = words;
            __m128i input = _mm_add_epi32(words, _mm_load_si128(reinterpret_cast<const __m128i*>(K + 4 * step)));
            // Two rounds turn the old ABEF into the new CDGH, so just the new ABEF is computed,
            // and it lands in the variable cdgh. The second call swaps the roles back, which makes
            // both names correct again after each step.
            cdgh = _mm_sha256rnds2_epu32(cdgh, abef, input);
            // sha256rnds2 reads its two round inputs from the low lanes, so the upper pair is
            // moved down.
            input = _mm_shuffle_epi32(input, 0x0E);
            abef = _mm_sha256rnds2_epu32(abef, cdgh, input);
        }
        abef = _mm_add_epi32(abef, abefStart);
        cdgh = _mm_add_epi32(cdgh, cdghStart);
    }

    // Undoes the initial regrouping, so the state is stored as a to h again and either route can
    // continue from it.
    const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
    const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
    dcba = _mm_blend_epi16(feba, dchg, 0xF0);
    hgfe = _mm_alignr_epi8(dchg, feba, 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), dcba);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), hgfe);
}

#endif

} // namespace

void compressPortable(uint32_t state[8], const uint8_t* blocks, size_t count) {
    for (; count > 0; --count, blocks += 64) {
        uint32_t w[64];
        for (int i = 0; i < 16; ++i) {
            // Widening to unsigned before the shift keeps a high byte from overflowing a signed
            // int.
            w[i] = (uint32_t{blocks[4 * i]} << 24) | (uint32_t{blocks[4 * i + 1]} << 16) |
                   (uint32_t{blocks[4 * i + 2]} << 8) | uint32_t{blocks[4 * i + 3]};
        }
        for (int i = 16; i < 64; ++i) {
            // Each later word depends on those 2, 7, 15 and 16 places back; sums wrap modulo 2^32
            // as the algorithm demands.
            const uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
            const uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
        uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
        for (int i = 0; i < 64; ++i) {
            const uint32_t t1 = h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + K[i] + w[i];
            const uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
            // The words move down one place, starting from h so that each is read before it is
            // overwritten. Just e and a receive newly mixed values.
            h = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
        state[5] += f;
        state[6] += g;
        state[7] += h;
    }
}

bool compressWithShaInstructions(uint32_t state[8], const uint8_t* blocks, size_t count) {
#ifdef PEXILANE_SHA_X86
    // A property of the machine, not of any call: asked once (the question is slow in a VM).
    static const bool available = cpuHasShaInstructions();
    if (available) {
        compressSha(state, blocks, count);
        return true;
    }
#else
    (void)state;
    (void)blocks;
    (void)count;
#endif
    return false;
}

void compress(uint32_t state[8], const uint8_t* blocks, size_t count) {
    // A zero count returns without touching the state; sha256_hash passes it whenever less than a
    // whole block remains. A false result means the state is still untouched, so the portable
    // route can start from it.
    if (count > 0 && !compressWithShaInstructions(state, blocks, count)) {
        compressPortable(state, blocks, count);
    }
}

} // namespace Pexilane::sha256_blocks
