#include "lib/Pexilane/utils/Crc32.h"

#include "lib/Pexilane/utils/CrcTables.h"

namespace Pexilane {

namespace {

// The standard polynomial sliced by 16 bytes: as fast as zlib on whole blobs, and the
// bytes are read one by one, so the host's byte order does not matter.
uint32_t crcSliced(uint32_t r, const uint8_t* p, size_t length) {
    const auto& t = crc_tables::CRC32_SLICED_04C11DB7;
    for (; length >= 16; p += 16, length -= 16) {
        r ^= uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
        r = t[15][r & 0xFF] ^ t[14][(r >> 8) & 0xFF] ^ t[13][(r >> 16) & 0xFF] ^ t[12][r >> 24] ^ t[11][p[4]] ^
            t[10][p[5]] ^ t[9][p[6]] ^ t[8][p[7]] ^ t[7][p[8]] ^ t[6][p[9]] ^ t[5][p[10]] ^ t[4][p[11]] ^
            t[3][p[12]] ^ t[2][p[13]] ^ t[1][p[14]] ^ t[0][p[15]];
    }
    for (; length > 0; ++p, --length) {
        r = (r >> 8) ^ t[0][(r ^ *p) & 0xFF];
    }
    return r;
}

} // namespace

uint32_t CRC32::crc(const uint8_t* data, size_t length, uint32_t polynomial) {
    return crc(0xFFFFFFFFu, data, length, polynomial);
}

uint32_t CRC32::crc(uint32_t start, const uint8_t* data, size_t length, uint32_t polynomial) {
    if (polynomial == POLYNOMIAL) {
        return crcSliced(start, data, length);
    }
    uint32_t r = start;
    for (size_t i = 0; i < length; ++i) {
        r ^= data[i];
        for (int bit = 0; bit < 8; ++bit) {
            r = (r & 1) != 0 ? (r >> 1) ^ polynomial : r >> 1;
        }
    }
    return r;
}

} // namespace Pexilane
