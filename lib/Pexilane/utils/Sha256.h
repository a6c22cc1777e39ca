// Declares SHA-256 as C-style context functions and as a digest class.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace Pexilane {

class SafeString;

struct Sha256Context {
    uint8_t block[64] = {};
    size_t blockLength = 0;
    uint64_t bitLength = 0;
    uint32_t state[8] = {};
};

void sha256_init(Sha256Context* context);
// Feeds bytes and returns how many wait in the block buffer.
size_t sha256_hash(Sha256Context* context, const uint8_t* data, size_t length);
void sha256_done(Sha256Context* context, uint8_t* out);
void sha256(const uint8_t* data, size_t length, uint8_t* out);

// A SHA-256 digest, computed at once or fed piece by piece.
class Sha256 {
public:
    using Digest = std::array<uint8_t, 32>;

    Sha256() = default;
    Sha256(const uint8_t* data, size_t length);
    explicit Sha256(const SafeString& text);
    explicit Sha256(const Digest& digest);
    Sha256(const Sha256& other);
    Sha256& operator=(const Sha256& other);
    ~Sha256();

    void init();
    void update(const uint8_t* data, size_t length);
    void update(const SafeString& text);
    void finalize();
    const Digest& hash();
    Digest hash() const;
    SafeString toString();
    SafeString toHexString();
    bool isValid() const;
    void clear();

    static Sha256 hash(const uint8_t* data, size_t length);
    static Sha256 hash(const SafeString& text);

    bool operator==(Sha256& other);
    bool operator!=(Sha256& other) { return !(*this == other); }

private:
    Sha256Context* context_ = nullptr;
    Digest digest_{};
    bool finished_ = false;
};

} // namespace Pexilane
