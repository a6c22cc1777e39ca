// mnemonic_key: an instruction mnemonic packed into three words for fast comparison and hashing.
#pragma once
// A mnemonic packed, lower case, into three words: compared and hashed in a few instructions
// where its text would be scanned byte by byte, for look-ups made once per line of code.

#include <cstddef>
#include <cstdint>
#include <cstring>

struct mnemonic_key {
    static constexpr std::size_t kMax = 24;   // characters a key holds
    std::uint64_t words[3] = {0, 0, 0};

    // `length` must not exceed kMax; letters are folded to lower case (the "C" locale's).
    static mnemonic_key of(const char* text, std::size_t length) {
        unsigned char bytes[kMax] = {};
        for (std::size_t i = 0; i < length; ++i) {
            const auto c = static_cast<unsigned char>(text[i]);
            bytes[i] = c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
        }
        mnemonic_key key;
        std::memcpy(key.words, bytes, sizeof bytes);
        return key;
    }
    // A slot of a table of `slots` entries (a power of two).
    std::size_t slot(std::size_t slots) const {
        const std::uint64_t h =
            words[0] * 0x9E3779B97F4A7C15ull ^ words[1] * 0xC2B2AE3D27D4EB4Full ^ words[2] * 0x165667B19E3779F9ull;
        return static_cast<std::size_t>(h >> 40) & (slots - 1);
    }
    bool operator==(const mnemonic_key& other) const {
        return words[0] == other.words[0] && words[1] == other.words[1] && words[2] == other.words[2];
    }
};
