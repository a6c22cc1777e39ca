// The 64-bit string hash of editor node ids, bit for bit as editor documents store it, and the ids from it.
#include "stvcc/UiNodeId.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace stvcc {
namespace {

// Hashes a byte string to 64 bits and writes the low half of that hash as an eight-digit id.
// uiNodeHash64 picks a route by length: up to 16 bytes, 17 to 32, 33 to 64, and a loop over
// 64-byte blocks for longer input. makeUiNodeId joins its three parts with '|' and sends the
// joined text through that hash. Nothing is kept between calls, and the unsigned arithmetic wraps
// by design. Changing a constant, a rotation or the order of the mixing steps changes the ids that
// stored documents already hold.
constexpr std::uint64_t k0 = 0xc3a5c85c97cb3127ULL;
constexpr std::uint64_t k1 = 0xb492b66fbe98f273ULL;
constexpr std::uint64_t k2 = 0x9ae16a3b2f90404fULL;
constexpr std::uint64_t k3 = 0xc949d7c7509e6557ULL;
constexpr std::uint64_t kMul = 0x9ddfea08eb382d69ULL;

// Builds the word lowest byte first, so the result does not depend on the host's byte order or on
// alignment: bytes 01 02 followed by six zeros give 0x0201. Eight bytes must be readable at p.
std::uint64_t fetch64(const unsigned char* p) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

std::uint32_t fetch32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// The zero case is split off because shifting a 64-bit value by 64 is undefined; r must stay
// within 0..63.
std::uint64_t rotate(std::uint64_t v, int r) { return r == 0 ? v : (v >> r) | (v << (64 - r)); }

std::uint64_t shiftMix(std::uint64_t v) { return v ^ (v >> 47); }

// The arguments are not interchangeable: v enters again in the second round, so swapping u and v
// changes the result.
std::uint64_t hashLen16(std::uint64_t u, std::uint64_t v) {
    std::uint64_t a = (u ^ v) * kMul;
    a = shiftMix(a);
    std::uint64_t b = (v ^ a) * kMul;
    b = shiftMix(b);
    return b * kMul;
}

std::uint64_t hashLen0to16(const unsigned char* s, std::uint64_t n) {
    if (n > 8) {
        // For 9 to 16 bytes the two reads overlap but cover everything; with n = 9 they start at
        // offsets 0 and 1.
        const std::uint64_t a = fetch64(s);
        const std::uint64_t b = fetch64(s + n - 8);
        return hashLen16(a, rotate(b + n, static_cast<int>(n))) ^ b;
    }
    if (n >= 4) {
        const std::uint32_t a = fetch32(s);
        const std::uint32_t b = fetch32(s + n - 4);
        // The shift happens in 32 bits and drops the top three bits of a before the sum widens to
        // 64; widening first would give other hashes.
        return hashLen16(n + static_cast<std::uint32_t>(a << 3), b);
    }
    if (n > 0) {
        // First, middle and last byte cover each length from 1 to 3: n = 1 reads s[0] three times,
        // n = 2 reads offsets 0, 1, 1, and n = 3 reads 0, 1, 2.
        const std::uint8_t a = s[0];
        const std::uint8_t b = s[n / 2];
        const std::uint8_t c = s[n - 1];
        const std::uint32_t y = static_cast<std::uint32_t>(a) + (static_cast<std::uint32_t>(b) << 8);
        const std::uint32_t z = static_cast<std::uint32_t>(n) + (static_cast<std::uint32_t>(c) << 2);
        return shiftMix(y * k2 ^ z * k3) * k2;
    }
    // Empty input returns here without reading s, which may then be null.
    return k2;
}

std::uint64_t hashLen17to32(const unsigned char* s, std::uint64_t n) {
    // Two words come from the front and two from the back. With n = 17 the back ones start at
    // offsets 9 and 1, so no byte is missed.
    const std::uint64_t a = fetch64(s) * k1;
    const std::uint64_t b = fetch64(s + 8);
    const std::uint64_t c = fetch64(s + n - 8) * k2;
    const std::uint64_t d = fetch64(s + n - 16) * k0;
    return hashLen16(rotate(a - b, 43) + rotate(c, 30) + d, a + rotate(b ^ k3, 20) - c + n);
}

std::uint64_t hashLen33to64(const unsigned char* s, std::uint64_t n) {
    std::uint64_t z = fetch64(s + 24);
    std::uint64_t a = fetch64(s) + (n + fetch64(s + n - 16)) * k0;
    std::uint64_t b = rotate(a + z, 52);
    std::uint64_t c = rotate(a, 37);
    a += fetch64(s + 8);
    c += rotate(a, 7);
    a += fetch64(s + 16);
    const std::uint64_t vf = a + z;
    const std::uint64_t vs = b + rotate(a, 31) + c;
    // The second half mixes the last 32 bytes. It restarts a but carries z over, so its result
    // depends on the first half too.
    a = fetch64(s + 16) + fetch64(s + n - 32);
    z += fetch64(s + n - 8);
    b = rotate(a + z, 52);
    c = rotate(a, 37);
    a += fetch64(s + n - 24);
    c += rotate(a, 7);
    a += fetch64(s + n - 16);
    const std::uint64_t wf = a + z;
    const std::uint64_t ws = b + rotate(a, 31) + c;
    const std::uint64_t r = shiftMix((vf + ws) * k2 + (wf + vs) * k0);
    return shiftMix(r * k0 + vs) * k2;
}

std::pair<std::uint64_t, std::uint64_t> weakHashLen32WithSeeds(const unsigned char* p, std::uint64_t a,
                                                               std::uint64_t b) {
    const std::uint64_t w = fetch64(p);
    const std::uint64_t x = fetch64(p + 8);
    const std::uint64_t y = fetch64(p + 16);
    const std::uint64_t z = fetch64(p + 24);
    a += w;
    b = rotate(b + a + z, 21);
    const std::uint64_t c = a;
    a += x;
    a += y;
    b += rotate(a, 44);
    return {a + z, b + c};
}

}  // namespace

std::uint64_t uiNodeHash64(std::string_view bytes) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::uint64_t n = bytes.size();
    if (n <= 16) return hashLen0to16(s, n);
    if (n <= 32) return hashLen17to32(s, n);
    if (n <= 64) return hashLen33to64(s, n);

    // The last 64 bytes seed the state before the loop, which is how the tail that the loop leaves
    // out gets into the hash.
    std::uint64_t x = fetch64(s + n - 40);
    std::uint64_t y = fetch64(s + n - 16) + fetch64(s + n - 56);
    std::uint64_t z = hashLen16(fetch64(s + n - 48) + n, fetch64(s + n - 24));
    auto v = weakHashLen32WithSeeds(s + n - 64, n, z);
    auto w = weakHashLen32WithSeeds(s + n - 32, y + k1, x);
    x = x * k1 + fetch64(s);
    // Rounds n - 1 down, not n, so 1 to 64 bytes are left to the tail reads: n = 128 gives 64 and
    // one block, n = 129 gives 128 and two.
    const std::uint64_t end = (n - 1) & ~static_cast<std::uint64_t>(63);
    for (std::uint64_t o = 0; o < end; o += 64) {
        const unsigned char* p = s + o;
        x = rotate(x + y + v.first + fetch64(p + 8), 37) * k1;
        y = rotate(y + v.second + fetch64(p + 48), 42) * k1;
        x ^= w.second;
        y += v.first + fetch64(p + 40);
        z = rotate(z + w.first, 33) * k1;
        // v needs the old w.first, so it has to be replaced before w is.
        v = weakHashLen32WithSeeds(p, v.second * k1, x + w.first);
        w = weakHashLen32WithSeeds(p + 32, z + w.second, y + fetch64(p + 16));
        std::swap(z, x);
    }
    return hashLen16(hashLen16(v.first, w.first) + shiftMix(y) * k1 + z, hashLen16(v.second, w.second) + x);
}

namespace {

std::string uiNodeIdOf(std::string_view joined) {
    constexpr char digits[] = "0123456789abcdef";
    const auto low = static_cast<std::uint32_t>(uiNodeHash64(joined) & 0xffffffffu);
    std::string id(8, '0');
    // Fills from the right, lowest four bits first, so leading zeros stay: 0x1a2 becomes 000001a2.
    for (int i = 0; i < 8; ++i) id[static_cast<std::size_t>(7 - i)] = digits[(low >> (4 * i)) & 0xFu];
    return id;
}

}  // namespace

std::string makeUiNodeId(const std::string& a, const std::string& b, const std::string& c) {
    // The lowering asks for one per step: the joined text is put together on the stack when short.
    char local[256];
    const std::size_t length = a.size() + 1 + b.size() + 1 + c.size();
    // A joined length of exactly 256 still fits, since the view carries its length and no
    // terminator is stored.
    if (length > sizeof local) return uiNodeIdOf(a + "|" + b + "|" + c);
    char* out = local;
    out = std::copy(a.begin(), a.end(), out);
    *out++ = '|';
    out = std::copy(b.begin(), b.end(), out);
    *out++ = '|';
    std::copy(c.begin(), c.end(), out);
    return uiNodeIdOf(std::string_view(local, length));
}

}  // namespace stvcc
