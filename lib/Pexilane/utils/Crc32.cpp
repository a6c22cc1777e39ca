#include "lib/Pexilane/utils/Crc32.h"

#include "lib/Pexilane/utils/CrcTables.h"

namespace Pexilane {

uint32_t CRC32::crc(const uint8_t* data, size_t length, uint32_t polynomial) {
    return crc(0xFFFFFFFFu, data, length, polynomial);
}

uint32_t CRC32::crc(uint32_t start, const uint8_t* data, size_t length, uint32_t polynomial) {
    uint32_t r = start;
    if (polynomial == POLYNOMIAL) {
        // Table form of the same register; the configuration hash runs it over whole blobs.
        for (size_t i = 0; i < length; ++i) {
            r = (r >> 8) ^ crc_tables::CRC32_REFLECTED_04C11DB7[(r ^ data[i]) & 0xFF];
        }
        return r;
    }
    for (size_t i = 0; i < length; ++i) {
        r ^= data[i];
        for (int bit = 0; bit < 8; ++bit) {
            r = (r & 1) != 0 ? (r >> 1) ^ polynomial : r >> 1;
        }
    }
    return r;
}

} // namespace Pexilane
