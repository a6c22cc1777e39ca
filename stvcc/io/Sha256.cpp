// SHA-256 over the system's libcrypto, and lower-case hex of bytes.
#include "stvcc/io/Sha256.h"

#include <openssl/evp.h>

#include <new>
#include <stdexcept>

namespace stvcc::io {

// Ties a libcrypto digest context to the lifetime of its owner and feeds bytes through it.
// Construction starts the digest, update() adds pieces in order and finish() closes it; sha256()
// runs these steps for one buffer. A libcrypto call that reports failure becomes an exception.
struct Sha256::Context {
    EVP_MD_CTX* digest = nullptr;

    Context() : digest(EVP_MD_CTX_new()) {
        if (digest == nullptr) {
            throw std::bad_alloc();
        }
        if (EVP_DigestInit_ex(digest, EVP_sha256(), nullptr) != 1) {
            // The destructor does not run for an object whose constructor throws, so the context
            // is freed here by hand.
            EVP_MD_CTX_free(digest);
            throw std::runtime_error("libcrypto cannot start a SHA-256 digest");
        }
    }
    ~Context() { EVP_MD_CTX_free(digest); }
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;
};

Sha256::Sha256() : m_context(std::make_unique<Context>()) {}
Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

void Sha256::update(const std::uint8_t* data, std::size_t length) {
    // An empty piece leaves the digest as it was; returning here lets data be null when length is
    // 0.
    if (length == 0) {
        return;
    }
    if (EVP_DigestUpdate(m_context->digest, data, length) != 1) {
        throw std::runtime_error("libcrypto failed to hash data");
    }
}

Sha256Digest Sha256::finish() {
    Sha256Digest digest{};
    unsigned int written = 0;
    if (EVP_DigestFinal_ex(m_context->digest, digest.data(), &written) != 1 || written != digest.size()) {
        throw std::runtime_error("libcrypto failed to finish a SHA-256 digest");
    }
    return digest;
}

Sha256Digest sha256(const std::uint8_t* data, std::size_t length) {
    Sha256 hasher;
    hasher.update(data, length);
    return hasher.finish();
}

std::string toLowerHex(const std::uint8_t* data, std::size_t length) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string text;
    text.reserve(length * 2);
    for (std::size_t i = 0; i < length; ++i) {
        // The byte 0x3F gives '3' here and 'f' on the next line.
        text.push_back(DIGITS[data[i] >> 4]);
        text.push_back(DIGITS[data[i] & 0x0F]);
    }
    return text;
}

}  // namespace stvcc::io
