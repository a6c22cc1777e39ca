// The XTEA3 block cipher containers are enciphered with.
#include "stvcc/container/Xtea3.h"

namespace {

// Enciphers and deciphers one 16-byte block in place, as four 32-bit words. Each round changes two
// words by adding a mix of the other two, the running sum and the key, then rotates the four
// places. Deciphering starts from the final sum and undoes every step in reverse, so a change to
// one direction needs its mirror in the other.
constexpr std::uint32_t DELTA = 0x9E3779B9u;
constexpr int ROUNDS = 32;
// The product wraps modulo 2^32, just as the sum does when DELTA is added once in each of the 32
// rounds.
constexpr std::uint32_t FINAL_SUM = DELTA * ROUNDS;
static_assert(FINAL_SUM == 0xC6EF3720u);

std::uint32_t rol(std::uint32_t x, std::uint32_t n) {
    n &= 31u;
    // A count of 0 is handled apart because shifting a 32-bit word by 32 is undefined.
    return n == 0 ? x : (x << n) | (x >> (32u - n));
}

std::uint32_t loadWord(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void storeWord(std::uint8_t* p, std::uint32_t w) {
    p[0] = static_cast<std::uint8_t>(w);
    p[1] = static_cast<std::uint8_t>(w >> 8);
    p[2] = static_cast<std::uint8_t>(w >> 16);
    p[3] = static_cast<std::uint8_t>(w >> 24);
}

struct KeyWords {
    std::uint32_t k[8];

    // Byte by byte so the caller's key may be any readable (even volatile) byte array.
    explicit KeyWords(const volatile std::uint8_t* key) {
        std::uint8_t copy[32];
        for (int i = 0; i < 32; ++i) {
            copy[i] = key[i];
        }
        for (int i = 0; i < 8; ++i) {
            k[i] = loadWord(copy + 4 * i);
        }
        // Writing through a volatile pointer keeps the compiler from dropping stores to an array
        // that is about to go out of scope.
        volatile std::uint8_t* wipe = copy;
        for (int i = 0; i < 32; ++i) {
            wipe[i] = 0;
        }
    }

    ~KeyWords() {
        volatile std::uint32_t* wipe = k;
        for (int i = 0; i < 8; ++i) {
            wipe[i] = 0;
        }
    }

    KeyWords(const KeyWords&) = delete;
    KeyWords& operator=(const KeyWords&) = delete;
};

// j is 0 to 3 and picks one word from each half of the key. The rotation counts come from the
// data: the low five bits of x for one, the top five for the other.
std::uint32_t mix(const KeyWords& key, std::uint32_t x, std::uint32_t y, std::uint32_t sum, std::uint32_t j) {
    return ((x << 4) + rol(key.k[4 + j], x)) ^ (y + sum) ^ ((x >> 5) + rol(key.k[j], x >> 27));
}

}  // namespace

void xtea3_crypt(std::uint8_t* block, const volatile std::uint8_t* key) {
    if (block == nullptr || key == nullptr) {
        return;
    }
    const KeyWords kw(key);
    std::uint32_t a = loadWord(block) + kw.k[0];
    std::uint32_t b = loadWord(block + 4) + kw.k[1];
    std::uint32_t c = loadWord(block + 8) + kw.k[2];
    std::uint32_t d = loadWord(block + 12) + kw.k[3];
    std::uint32_t sum = 0;
    for (int round = 0; round < ROUNDS; ++round) {
        // The sum advances between the two updates, so they use different key words: in the first
        // round j is 0 here and 3 for c.
        a += mix(kw, b, d, sum, sum & 3u);
        sum += DELTA;
        c += mix(kw, d, b, sum, (sum >> 11) & 3u);
        const std::uint32_t oldA = a;
        a = b;
        b = c;
        c = d;
        d = oldA;
    }
    storeWord(block, a ^ kw.k[4]);
    storeWord(block + 4, b ^ kw.k[5]);
    storeWord(block + 8, c ^ kw.k[6]);
    storeWord(block + 12, d ^ kw.k[7]);
}

void xtea3_decrypt(std::uint8_t* block, const volatile std::uint8_t* key) {
    if (block == nullptr || key == nullptr) {
        return;
    }
    const KeyWords kw(key);
    std::uint32_t a = loadWord(block) ^ kw.k[4];
    std::uint32_t b = loadWord(block + 4) ^ kw.k[5];
    std::uint32_t c = loadWord(block + 8) ^ kw.k[6];
    std::uint32_t d = loadWord(block + 12) ^ kw.k[7];
    std::uint32_t sum = FINAL_SUM;
    for (int round = 0; round < ROUNDS; ++round) {
        // The rotation is undone first, which puts b and d back where enciphering read them. Then
        // c is restored before a, with the sum stepped back in between.
        const std::uint32_t oldD = d;
        d = c;
        c = b;
        b = a;
        a = oldD;
        c -= mix(kw, d, b, sum, (sum >> 11) & 3u);
        sum -= DELTA;
        a -= mix(kw, b, d, sum, sum & 3u);
    }
    storeWord(block, a - kw.k[0]);
    storeWord(block + 4, b - kw.k[1]);
    storeWord(block + 8, c - kw.k[2]);
    storeWord(block + 12, d - kw.k[3]);
}
