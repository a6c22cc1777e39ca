#include "lib/Pexilane/utils/Sha256.h"

#include <algorithm>
#include <cstring>

#include "lib/Pexilane/utils/SafeString.h"

namespace Pexilane {

namespace {

constexpr uint32_t K[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

constexpr uint32_t rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

void compress(uint32_t state[8], const uint8_t block[64]) {
    uint32_t w[64];
    for (int i = 0; i < 16; ++i) {
        w[i] = (uint32_t{block[4 * i]} << 24) | (uint32_t{block[4 * i + 1]} << 16) |
               (uint32_t{block[4 * i + 2]} << 8) | uint32_t{block[4 * i + 3]};
    }
    for (int i = 16; i < 64; ++i) {
        const uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (int i = 0; i < 64; ++i) {
        const uint32_t t1 = h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + K[i] + w[i];
        const uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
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

} // namespace

void sha256_init(Sha256Context* context) {
    if (context == nullptr) {
        return;
    }
    static constexpr uint32_t initial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                            0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    *context = Sha256Context{};
    std::memcpy(context->state, initial, sizeof initial);
}

size_t sha256_hash(Sha256Context* context, const uint8_t* data, size_t length) {
    if (context == nullptr) {
        return 0;
    }
    if (data == nullptr) {
        return context->blockLength;
    }
    context->bitLength += static_cast<uint64_t>(length) * 8;
    while (length > 0) {
        if (context->blockLength == 0 && length >= 64) {
            compress(context->state, data);
            data += 64;
            length -= 64;
            continue;
        }
        const size_t take = std::min<size_t>(64 - context->blockLength, length);
        std::memcpy(context->block + context->blockLength, data, take);
        context->blockLength += take;
        data += take;
        length -= take;
        if (context->blockLength == 64) {
            compress(context->state, context->block);
            context->blockLength = 0;
        }
    }
    return context->blockLength;
}

void sha256_done(Sha256Context* context, uint8_t* out) {
    if (context == nullptr) {
        return;
    }
    const uint64_t bits = context->bitLength;
    context->block[context->blockLength++] = 0x80;
    if (context->blockLength > 56) {
        std::memset(context->block + context->blockLength, 0, 64 - context->blockLength);
        compress(context->state, context->block);
        context->blockLength = 0;
    }
    std::memset(context->block + context->blockLength, 0, 56 - context->blockLength);
    for (int i = 0; i < 8; ++i) {
        context->block[56 + i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
    }
    compress(context->state, context->block);
    context->blockLength = 0;
    if (out != nullptr) {
        for (int i = 0; i < 8; ++i) {
            out[4 * i] = static_cast<uint8_t>(context->state[i] >> 24);
            out[4 * i + 1] = static_cast<uint8_t>(context->state[i] >> 16);
            out[4 * i + 2] = static_cast<uint8_t>(context->state[i] >> 8);
            out[4 * i + 3] = static_cast<uint8_t>(context->state[i]);
        }
    }
}

void sha256(const uint8_t* data, size_t length, uint8_t* out) {
    Sha256Context context;
    sha256_init(&context);
    if (data != nullptr && length > 0) {
        sha256_hash(&context, data, length);
    }
    sha256_done(&context, out);
}

Sha256::Sha256(const uint8_t* data, size_t length) {
    sha256(data, length, digest_.data());
    finished_ = true;
}

Sha256::Sha256(const SafeString& text) : Sha256(reinterpret_cast<const uint8_t*>(text.raw()), text.length()) {}

Sha256::Sha256(const Digest& digest) : digest_(digest), finished_(true) {}

Sha256::Sha256(const Sha256& other) : digest_(other.digest_), finished_(other.finished_) {
    if (other.context_ != nullptr) {
        context_ = new Sha256Context(*other.context_);
    }
}

Sha256& Sha256::operator=(const Sha256& other) {
    if (this != &other) {
        Sha256 copy(other);
        std::swap(context_, copy.context_);
        digest_ = copy.digest_;
        finished_ = copy.finished_;
    }
    return *this;
}

Sha256::~Sha256() { delete context_; }

void Sha256::init() {
    if (context_ == nullptr) {
        context_ = new Sha256Context;
    }
    sha256_init(context_);
    digest_.fill(0);
    finished_ = false;
}

void Sha256::update(const uint8_t* data, size_t length) {
    if (finished_ || context_ == nullptr || data == nullptr || length == 0) {
        return;
    }
    sha256_hash(context_, data, length);
}

void Sha256::update(const SafeString& text) {
    update(reinterpret_cast<const uint8_t*>(text.raw()), text.length());
}

void Sha256::finalize() {
    if (finished_ || context_ == nullptr) {
        return;
    }
    sha256_done(context_, digest_.data());
    finished_ = true;
    delete context_;
    context_ = nullptr;
}

const Sha256::Digest& Sha256::hash() {
    finalize();
    return digest_;
}

Sha256::Digest Sha256::hash() const {
    Sha256 copy(*this);
    return copy.hash();
}

SafeString Sha256::toString() { return toHexString(); }

SafeString Sha256::toHexString() {
    finalize();
    SafeString text(65, false);
    text.appendHex(digest_.data(), digest_.size());
    return text;
}

bool Sha256::isValid() const {
    if (!finished_) {
        return false;
    }
    for (uint8_t b : digest_) {
        if (b != 0) {
            return true;
        }
    }
    return false;
}

void Sha256::clear() {
    digest_.fill(0);
    finished_ = false;
}

Sha256 Sha256::hash(const uint8_t* data, size_t length) { return Sha256(data, length); }

Sha256 Sha256::hash(const SafeString& text) { return Sha256(text); }

bool Sha256::operator==(Sha256& other) {
    finalize();
    other.finalize();
    return digest_ == other.digest_;
}

} // namespace Pexilane
