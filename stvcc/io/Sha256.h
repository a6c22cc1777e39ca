// SHA-256, incremental and whole, over the system's libcrypto, and lower-case hex of bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace stvcc::io {

using Sha256Digest = std::array<std::uint8_t, 32>;

// Incremental SHA-256 (FIPS 180-4): feed bytes in any number of pieces, then take the digest once.
// The work is the system's libcrypto, which uses the CPU's SHA instructions where it has them.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(Sha256&&) noexcept;
    Sha256& operator=(Sha256&&) noexcept;

    void update(const std::uint8_t* data, std::size_t length);
    // Pads the message and returns the digest; the object must not be fed afterwards.
    Sha256Digest finish();

private:
    struct Context;
    std::unique_ptr<Context> m_context;
};

Sha256Digest sha256(const std::uint8_t* data, std::size_t length);

// Two lower-case hex digits per byte, high digit first.
std::string toLowerHex(const std::uint8_t* data, std::size_t length);

}  // namespace stvcc::io
