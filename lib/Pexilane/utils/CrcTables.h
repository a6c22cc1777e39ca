#pragma once

#include <array>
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

inline constexpr auto CRC8_REFLECTED_07 = reflectedTable<uint8_t, 0xE0>();
inline constexpr auto CRC16_REFLECTED_8005 = reflectedTable<uint16_t, 0xA001>();
inline constexpr auto CRC32_REFLECTED_04C11DB7 = reflectedTable<uint32_t, 0xEDB88320u>();

} // namespace Pexilane::crc_tables
