// One type per bit layout of the legacy version word, each writing the record fields it defines.
#pragma once

#include <cstdint>
#include <string_view>

#include "lib/Kestrin/core/CapabilityRecord.h"

namespace kestrin {

// One type per bit layout of the legacy word, named after the hardware it first appeared on.
// Each holds the word read under that layout; `setSpec` writes the record fields it defines
// and leaves every other field as it was (the caller hands in a zeroed record).
struct DeviceSpecHw100 { std::uint64_t word; };
struct DeviceSpecHw110 { std::uint64_t word; };
struct DeviceSpecHw116 { std::uint64_t word; };
struct DeviceSpecHw117 { std::uint64_t word; };
struct DeviceSpecHw130 { std::uint64_t word; };
struct DeviceSpecHw131 { std::uint64_t word; };
struct DeviceSpecHw150 { std::uint64_t word; };
struct DeviceSpecHw151 { std::uint64_t word; };
struct DeviceSpecHw152 { std::uint64_t word; };
struct DeviceSpecHw153 { std::uint64_t word; };
struct DeviceSpecHw155 { std::uint64_t word; };
struct DeviceSpecHw156 { std::uint64_t word; };
struct DeviceSpecHw158 { std::uint64_t word; };
struct DeviceSpecHw164 { std::uint64_t word; };
struct DeviceSpecHw170 { std::uint64_t word; };
struct DeviceSpecHw171 { std::uint64_t word; };
struct DeviceSpecHw190 { std::uint64_t word; };
struct DeviceSpecGen6 { std::uint64_t word; };
struct DeviceSpecGen7 { std::uint64_t word; };

void setSpec(CapabilityRecord& record, DeviceSpecHw100 layout);
void setSpec(CapabilityRecord& record, DeviceSpecHw110 layout);
void setSpec(CapabilityRecord& record, DeviceSpecHw116 layout);
void setSpec(CapabilityRecord& record, DeviceSpecHw117 layout);
void setSpec(CapabilityRecord& record, DeviceSpecHw130 layout);
void setSpec(CapabilityRecord& record, DeviceSpecHw131 layout);
void setSpec(CapabilityRecord& record, DeviceSpecHw150 layout);
void setSpec(CapabilityRecord& record, DeviceSpecHw151 layout);
void setSpec(CapabilityRecord& record, DeviceSpecHw152 layout);
void setSpec(CapabilityRecord& record, DeviceSpecHw153 layout);
// Three families tell their module fit apart only by the device's model name.
void setSpec(CapabilityRecord& record, DeviceSpecHw155 layout, std::string_view internalName);
void setSpec(CapabilityRecord& record, DeviceSpecHw156 layout, std::string_view internalName);
void setSpec(CapabilityRecord& record, DeviceSpecHw158 layout, std::string_view internalName);
void setSpec(CapabilityRecord& record, DeviceSpecHw164 layout);
void setSpec(CapabilityRecord& record, DeviceSpecHw170 layout);
void setSpec(CapabilityRecord& record, DeviceSpecHw171 layout);
void setSpec(CapabilityRecord& record, DeviceSpecHw190 layout);
void setSpec(CapabilityRecord& record, DeviceSpecGen6 layout);
void setSpec(CapabilityRecord& record, DeviceSpecGen7 layout);

}  // namespace kestrin
