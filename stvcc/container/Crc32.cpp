// CRC-32 over bytes, as ZIP and zlib compute it.
#include "stvcc/container/Crc32.h"

#include <zlib.h>

std::uint32_t crc32(const std::uint8_t* data, std::int32_t length, std::uint32_t polynomial) {
    if (data == nullptr || length <= 0) {
        return 0;
    }
    return ~stvcc::crc32Advance(0xFFFFFFFFu, data, static_cast<std::size_t>(length), polynomial);
}

namespace stvcc {

std::uint32_t crc32Advance(std::uint32_t reg, const std::uint8_t* data, std::size_t length, std::uint32_t polynomial) {
    if (polynomial == CRC32_POLYNOMIAL) {
        // zlib computes the same register but inverts it on the way in and out.
        return length == 0 ? reg : ~static_cast<std::uint32_t>(::crc32_z(~reg, data, length));
    }
    for (std::size_t i = 0; i < length; ++i) {
        reg ^= data[i];
        for (int bit = 0; bit < 8; ++bit) {
            reg = (reg & 1u) != 0 ? (reg >> 1) ^ polynomial : reg >> 1;
        }
    }
    return reg;
}

}  // namespace stvcc
