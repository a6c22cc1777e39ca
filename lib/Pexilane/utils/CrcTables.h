// The CRC lookup tables of the reflected polynomials, plain and sliced, computed at compile time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace Pexilane::crc_tables {

// The standard lookup tables of the reflected polynomials, computed by the compiler
// so that they are constant data and cannot drift from their polynomials.
template <typename Word, Word ReflectedPolynomial>
constexpr std::array<Word, 256> reflectedTable() {
    std::array<Word, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        Word r = static_cast<Word>(i);
        for (int bit = 0; bit < 8; ++bit) {
            r = static_cast<Word>((r & 1) != 0 ? (r >> 1) ^ ReflectedPolynomial : r >> 1);
        }
        table[i] = r;
    }
    return table;
}

// Tables for slicing by `Slices` bytes: table j maps a byte to the register it leaves after
// j further zero bytes, so that one step folds `Slices` bytes with one lookup each.
template <typename Word, Word ReflectedPolynomial, size_t Slices>
constexpr std::array<std::array<Word, 256>, Slices> slicedTables() {
    std::array<std::array<Word, 256>, Slices> tables{};
    tables[0] = reflectedTable<Word, ReflectedPolynomial>();
    for (size_t j = 1; j < Slices; ++j) {
        for (unsigned i = 0; i < 256; ++i) {
            const Word previous = tables[j - 1][i];
            tables[j][i] = static_cast<Word>((previous >> 8) ^ tables[0][previous & 0xFF]);
        }
    }
    return tables;
}

inline constexpr auto CRC8_REFLECTED_07 = reflectedTable<uint8_t, 0xE0>();
inline constexpr auto CRC16_REFLECTED_8005 = reflectedTable<uint16_t, 0xA001>();
inline constexpr auto CRC32_SLICED_04C11DB7 = slicedTables<uint32_t, 0xEDB88320u, 16>();

// One byte into a reflected CRC-32 register.
inline uint32_t crc32Byte(uint32_t r, uint8_t byte) {
    return (r >> 8) ^ CRC32_SLICED_04C11DB7[0][(r ^ byte) & 0xFF];
}

// Four bytes, lowest first, in one step of four independent lookups.
inline uint32_t crc32Word(uint32_t r, uint32_t word) {
    const auto& t = CRC32_SLICED_04C11DB7;
    r ^= word;
    return t[3][r & 0xFF] ^ t[2][(r >> 8) & 0xFF] ^ t[1][(r >> 16) & 0xFF] ^ t[0][r >> 24];
}

} // namespace Pexilane::crc_tables
