// The packed 100-byte capability record of one device and its byte-wise equality.
#pragma once

#include <cstdint>

namespace kestrin {

inline constexpr int kInputCount = 14;
inline constexpr int kCanBusCount = 3;

// What one device has, as decoded from its version words. The layout is packed and exactly
// 100 bytes because validity is judged on the raw bytes; the 32-bit fields are unaligned, so
// read and write them by value and never take their address.
#pragma pack(push, 1)
struct CapabilityRecord {
    std::uint8_t thermometer = 0;
    std::uint8_t mems = 0;         // bit 0 accelerometer, bit 1 gyroscope
    std::uint8_t gnss = 0;         // receiver code; non-zero: present
    std::uint8_t gnssAntenna = 0;  // 0 none, 1 internal, 2 FAKRA, 3 SMA, 4 combined
    std::uint8_t gsm = 0;          // bit 0 2G, bit 1 3G, bit 2 4G, bit 3 4G LTE
    std::uint8_t gsmAntenna = 0;   // codes as gnssAntenna
    std::int32_t inputs[kInputCount] = {};  // 0 none, 1 voltage, 2 voltage (second kind), 3 current
    std::uint16_t outputs = 0;     // bit n: output n
    std::uint8_t flash = 0;
    std::uint8_t internalMemory = 0;
    std::uint8_t rs485 = 0;        // bit n: port n
    std::uint8_t rs232 = 0;        // bit n: port n
    std::uint8_t can[kCanBusCount] = {};  // 0 none, 1 CAN, 2 CAN FD
    std::uint8_t battery = 0;      // 1, 2, 3: the 320, 600 and 2000 batteries
    std::uint8_t oneWire = 0;
    std::uint8_t sdEmmc = 0;       // bits 0-2 eMMC code, bit 3 SD slot
    std::uint8_t voice = 0;        // bits 0-1 main board, bits 2-3 shield
    std::uint8_t autoinformer = 0;
    std::uint8_t wifi = 0;         // bit 0 hub, bit 1 client
    std::uint8_t wifiAntenna = 0;  // 1 internal, 2 external
    std::uint8_t ble = 0;
    std::uint8_t bleAntenna = 0;   // 1 internal, 2 external
    std::uint8_t iridium = 0;
    std::uint8_t usbPower = 0;
    std::uint8_t caps = 0;         // 1 metal, 2 plastic
    std::uint8_t sim = 0;          // bit 0 SIM chip, bits 1-4 eSIM 1-4
    std::uint8_t rf868 = 0;
    std::uint8_t connector = 0;    // bit n: connector n
    std::uint8_t signaling = 0;
    std::uint8_t lora = 0;
    std::int32_t gsmModuleType = 0;   // a GsmModuleType
    std::int32_t gnssModuleType = 0;  // a GnssModuleType
    std::int32_t bleModuleType = 0;   // a BleModuleType
};
#pragma pack(pop)

static_assert(sizeof(CapabilityRecord) == 100, "the capability record is exactly 100 packed bytes");

// Byte-wise comparison: the record has no padding, so its bytes are its value.
bool operator==(const CapabilityRecord& a, const CapabilityRecord& b);

}  // namespace kestrin
