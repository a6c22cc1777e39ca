// SHA-256 as C-style context functions and as the Sha256 digest class with its hex text.
#include "lib/Pexilane/utils/Sha256.h"

#include <algorithm>
#include <cstring>

#include "lib/Pexilane/utils/SafeString.h"
#include "lib/Pexilane/utils/Sha256Blocks.h"

namespace Pexilane {

// Hashes a byte stream by gathering input into 64-byte blocks and handing full ones to
// sha256_blocks::compress. A context carries the running state, the bytes of an unfinished block
// and the message length in bits; it must go through sha256_init, then sha256_hash as often as
// needed, then sha256_done. The Sha256 class keeps such a context on the heap between init and
// finalize, and afterwards holds just the digest. Its one-shot constructors skip the context and
// start out finished.
void sha256_init(Sha256Context* context) {
    if (context == nullptr) {
        return;
    }
    static constexpr uint32_t initial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                            0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    *context = Sha256Context{};
    std::memcpy(context->state, initial, sizeof initial);
}

// Between calls fewer than 64 bytes wait in the block buffer. With 60 waiting and 100 arriving, 4
// complete the buffered block, 64 are compressed straight from the input and 32 stay behind, so 32
// is returned.
size_t sha256_hash(Sha256Context* context, const uint8_t* data, size_t length) {
    if (context == nullptr) {
        return 0;
    }
    if (data == nullptr) {
        return context->blockLength;
    }
    context->bitLength += static_cast<uint64_t>(length) * 8;
    if (context->blockLength > 0) {
        const size_t take = std::min<size_t>(64 - context->blockLength, length);
        std::memcpy(context->block + context->blockLength, data, take);
        context->blockLength += take;
        data += take;
        length -= take;
        // The input ran out before the block filled, so nothing can be compressed yet.
        if (context->blockLength < 64) {
            return context->blockLength;
        }
        sha256_blocks::compress(context->state, context->block, 1);
        context->blockLength = 0;
    }
    // Whole blocks straight from the input, all in one call.
    const size_t whole = length / 64;
    sha256_blocks::compress(context->state, data, whole);
    data += whole * 64;
    length -= whole * 64;
    std::memcpy(context->block, data, length);
    context->blockLength = length;
    return context->blockLength;
}

void sha256_done(Sha256Context* context, uint8_t* out) {
    if (context == nullptr) {
        return;
    }
    const uint64_t bits = context->bitLength;
    // The marker byte has room because at most 63 bytes are waiting. The bit count was taken from
    // the context, so padding never adds to it.
    context->block[context->blockLength++] = 0x80;
    // The last 8 bytes of the final block hold the length. 55 waiting bytes become 56 with the
    // marker and still fit; 56 become 57, so this block is zero-filled and compressed and the
    // length goes into another.
    if (context->blockLength > 56) {
        std::memset(context->block + context->blockLength, 0, 64 - context->blockLength);
        sha256_blocks::compress(context->state, context->block, 1);
        context->blockLength = 0;
    }
    std::memset(context->block + context->blockLength, 0, 56 - context->blockLength);
    for (int i = 0; i < 8; ++i) {
        // The length is stored most significant byte first, as SHA-256 requires.
        context->block[56 + i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
    }
    sha256_blocks::compress(context->state, context->block, 1);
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
    // Null or empty input skips the feeding step and yields the digest of the empty message.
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
        // A deep copy lets both objects go on hashing independently, and each destructor frees its
        // own context.
        context_ = new Sha256Context(*other.context_);
    }
}

Sha256& Sha256::operator=(const Sha256& other) {
    if (this != &other) {
        // Copying first means a failed allocation leaves this object unchanged; after the swap,
        // the old context is freed with the temporary.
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
    // Data is dropped silently before init and after finalize.
    if (finished_ || context_ == nullptr || data == nullptr || length == 0) {
        return;
    }
    sha256_hash(context_, data, length);
}

void Sha256::update(const SafeString& text) {
    update(reinterpret_cast<const uint8_t*>(text.raw()), text.length());
}

// Repeated calls are harmless: the first one frees the context, and later ones return early.
// Hashing again needs a new init.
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
    // Finishing a copy leaves this object's context open, so more data can still be added.
    Sha256 copy(*this);
    return copy.hash();
}

SafeString Sha256::toString() { return toHexString(); }

SafeString Sha256::toHexString() {
    finalize();
    // 64 hex digits plus the NUL.
    SafeString text(65, false);
    text.appendHex(digest_.data(), digest_.size());
    return text;
}

// Does not finalize, so a hash still in progress reports false, as does an all-zero digest.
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
    // Comparing finishes both sides, so neither accepts further data without init.
    finalize();
    other.finalize();
    return digest_ == other.digest_;
}

} // namespace Pexilane
