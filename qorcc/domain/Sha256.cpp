// The SHA-256 hasher of the project tool and its lower-case hexadecimal digests.
#include "qorcc/domain/Sha256.h"

#include <algorithm>
#include <cstring>

namespace qorcc::sha256 {

namespace {

// Indexed by the round number in compress(), so the order matters.
constexpr std::array<std::uint32_t, 64> kRoundConstants = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

constexpr std::array<std::uint32_t, 8> kInitialWords = {
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19,
};

// n must lie in 1 to 31: with 0 the left shift would be by 32, which is undefined. The calls here
// use 2 to 25.
constexpr std::uint32_t rotr(std::uint32_t x, int n) {
    return (x >> n) | (x << (32 - n));
}

}  // namespace

Hasher::Hasher() : words_(kInitialWords) {}

// Tops up a partial block first, compresses whole blocks straight from the input, and keeps the
// rest, so fewer than 64 bytes are pending between calls. For 100 bytes and then 30: the first
// call compresses 64 and keeps 36; the second takes 28 to fill the block and keeps 2.
void Hasher::update(std::span<const std::uint8_t> bytes) {
    messageLength_ += bytes.size();
    std::size_t at = 0;
    if (pendingSize_ > 0) {
        const std::size_t take = std::min(bytes.size(), pending_.size() - pendingSize_);
        std::memcpy(pending_.data() + pendingSize_, bytes.data(), take);
        pendingSize_ += take;
        at = take;
        // The block is still short, and all input has been stored; going on would compress it too
        // early.
        if (pendingSize_ < pending_.size()) return;
        compress(pending_.data());
        pendingSize_ = 0;
    }
    for (; bytes.size() - at >= 64; at += 64) compress(bytes.data() + at);
    if (at < bytes.size()) {
        pendingSize_ = bytes.size() - at;
        std::memcpy(pending_.data(), bytes.data() + at, pendingSize_);
    }
}

void Hasher::update(std::string_view chars) {
    update(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(chars.data()), chars.size()));
}

// Pads the message with 0x80, zeros and its length in bits, then compresses the last block or two.
// The state is not reset, so another message needs a new Hasher.
void Hasher::finish() {
    std::array<std::uint8_t, 64> block{};
    std::memcpy(block.data(), pending_.data(), pendingSize_);
    block[pendingSize_] = 0x80;
    // The length takes bytes 56 to 63. With 55 pending bytes the 0x80 lands at 55 and all fits;
    // with 56 it would lie in the length's place, so this block goes out first and a zeroed one
    // carries the length.
    if (pendingSize_ >= 56) {
        compress(block.data());
        block.fill(0);
    }
    const std::uint64_t bits = messageLength_ * 8;
    // Highest byte first: a 3-byte message has 24 bits, so byte 63 is 24 and the seven before it
    // are 0.
    for (int i = 0; i < 8; ++i) block[56 + i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
    compress(block.data());
    pendingSize_ = 0;
}

// Writes each word highest byte first, whatever the host's byte order. Before finish() the words
// lack the pending bytes and the padding.
void Hasher::digestBytes(std::span<std::uint8_t, kDigestSize> out) const {
    for (std::size_t i = 0; i < words_.size(); ++i) {
        for (int b = 0; b < 4; ++b) out[4 * i + b] = static_cast<std::uint8_t>(words_[i] >> (24 - 8 * b));
    }
}

void Hasher::compress(const std::uint8_t* block) {
    std::array<std::uint32_t, 64> w;
    for (int i = 0; i < 16; ++i) {
        // Joining single bytes works for any alignment and host byte order. Widening to 32 bits
        // before the shift keeps a byte of 0x80 or more out of the sign bit of an int.
        w[i] = (std::uint32_t{block[4 * i]} << 24) | (std::uint32_t{block[4 * i + 1]} << 16) |
               (std::uint32_t{block[4 * i + 2]} << 8) | std::uint32_t{block[4 * i + 3]};
    }
    for (int i = 16; i < 64; ++i) {
        const std::uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const std::uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        // Each entry builds on earlier ones, so the loop must run upwards. Sums wrap modulo 2^32,
        // as the algorithm requires.
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    std::uint32_t a = words_[0], b = words_[1], c = words_[2], d = words_[3];
    std::uint32_t e = words_[4], f = words_[5], g = words_[6], h = words_[7];
    for (int i = 0; i < 64; ++i) {
        const std::uint32_t s1 = rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25);
        const std::uint32_t choice = (e & f) ^ (~e & g);
        const std::uint32_t t1 = h + s1 + choice + kRoundConstants[i] + w[i];
        const std::uint32_t s0 = rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22);
        const std::uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
        const std::uint32_t t2 = s0 + majority;
        // Shifted from h down to a so that each variable takes its neighbour's old value; t1 and
        // t2 were computed before any of them changed.
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    // Adding to the previous state, not replacing it, chains the blocks, so they must be
    // compressed in message order.
    words_[0] += a;
    words_[1] += b;
    words_[2] += c;
    words_[3] += d;
    words_[4] += e;
    words_[5] += f;
    words_[6] += g;
    words_[7] += h;
}

std::string hashHex(std::span<const std::uint8_t> bytes) {
    Hasher hasher;
    hasher.update(bytes);
    hasher.finish();
    std::array<std::uint8_t, kDigestSize> digest;
    hasher.digestBytes(digest);
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * kDigestSize);
    for (std::uint8_t byte : digest) {
        // High half first, so 0x0F gives "0f".
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 0x0F]);
    }
    return text;
}

// Hashes the characters' bytes as they are, without a terminator, so text and equal raw bytes give
// the same digest.
std::string hashHex(std::string_view chars) {
    return hashHex(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(chars.data()), chars.size()));
}

}  // namespace qorcc::sha256
