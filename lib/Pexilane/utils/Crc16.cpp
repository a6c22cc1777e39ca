// The CRC-16/MODBUS checksum, from the standard start or continued from a register.
#include "lib/Pexilane/utils/Crc16.h"

#include "lib/Pexilane/utils/CrcTables.h"

namespace Pexilane {

uint16_t CRC16::crc(const uint8_t* data, size_t length) { return crc(0xFFFF, data, length); }

uint16_t CRC16::crc(uint16_t start, const uint8_t* data, size_t length) {
    uint16_t r = start;
    if (data == nullptr) {
        return r;
    }
    for (size_t i = 0; i < length; ++i) {
        r = static_cast<uint16_t>((r >> 8) ^ crc_tables::CRC16_REFLECTED_8005[(r ^ data[i]) & 0xFF]);
    }
    return r;
}

} // namespace Pexilane
