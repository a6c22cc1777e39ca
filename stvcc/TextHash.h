// Fast word-at-a-time hashing and comparison of short names for the compile road's look-up tables.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace stvcc {

// A quick hash for the short names and ids the compile road looks up by the million: whole words
// at a time, where a byte-wise hash spends most of a look-up on ids like "node_0_4711_3_then_2".
// The tail is read as one word that may overlap the one before (the length is in the seed), never
// byte by byte into a buffer. Not for anything stored: its values may change between builds.
inline std::uint32_t textHash(std::string_view text) {
    const auto word = [&](std::size_t at) {
        std::uint64_t value = 0;
        std::memcpy(&value, text.data() + at, 8);
        return value;
    };
    const auto half = [&](std::size_t at) {
        std::uint32_t value = 0;
        std::memcpy(&value, text.data() + at, 4);
        return static_cast<std::uint64_t>(value);
    };
    const std::size_t size = text.size();
    std::uint64_t hash = size * 0x9e3779b97f4a7c15ull;
    const auto mix = [&](std::uint64_t value) {
        hash = (hash ^ value) * 0xbf58476d1ce4e5b9ull;
        hash ^= hash >> 31;
    };
    if (size >= 8) {
        for (std::size_t at = 0; at + 8 < size; at += 8) mix(word(at));
        mix(word(size - 8));
    } else if (size >= 4) {
        mix(half(0) << 32 | half(size - 4));
    } else if (size > 0) {
        const auto byte = [&](std::size_t at) { return static_cast<std::uint64_t>(static_cast<unsigned char>(text[at])); };
        mix(byte(0) << 16 | byte(size / 2) << 8 | byte(size - 1));
    }
    hash *= 0x94d049bb133111ebull;
    return static_cast<std::uint32_t>(hash ^ (hash >> 32));
}

// textHash for the standard hashed containers, looking up by any text without a copy.
struct TextHasher {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept { return textHash(text); }
};

// Whether two texts are the same, for the tables above once hashes match: whole words at a time and
// inline, where a library comparison costs more than the short names it compares.
inline bool sameText(std::string_view a, std::string_view b) {
    const std::size_t size = a.size();
    if (b.size() != size) return false;
    const auto word = [](std::string_view text, std::size_t at) {
        std::uint64_t value = 0;
        std::memcpy(&value, text.data() + at, 8);
        return value;
    };
    if (size >= 8) {
        for (std::size_t at = 0; at + 8 < size; at += 8) {
            if (word(a, at) != word(b, at)) return false;
        }
        return word(a, size - 8) == word(b, size - 8);
    }
    for (std::size_t at = 0; at < size; ++at) {
        if (a[at] != b[at]) return false;
    }
    return true;
}

}  // namespace stvcc
