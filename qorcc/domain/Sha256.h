// Declares the SHA-256 hasher of the project tool and its hexadecimal digest helpers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// SHA-256 (FIPS 180-4) of the project tool: icon hashes, derived identifiers, the rules hash
// and the artifact digest. Pure computation, so it sits with the records.
namespace qorcc::sha256 {

inline constexpr std::size_t kDigestSize = 32;

// Serves one message: feed it in any number of pieces, finish once, then read the digest.
class Hasher {
public:
    Hasher();

    void update(std::span<const std::uint8_t> bytes);
    void update(std::string_view chars);
    void finish();
    void digestBytes(std::span<std::uint8_t, kDigestSize> out) const;

private:
    void compress(const std::uint8_t* block);

    std::array<std::uint32_t, 8> words_;
    std::array<std::uint8_t, 64> pending_{};
    std::size_t pendingSize_ = 0;
    std::uint64_t messageLength_ = 0;  // bytes, modulo 2^64
};

// 64 lower-case hexadecimal digits.
std::string hashHex(std::span<const std::uint8_t> bytes);
std::string hashHex(std::string_view chars);

}  // namespace qorcc::sha256
