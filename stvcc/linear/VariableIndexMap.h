// The device numbers of the names scripts may use.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace stvcc::adapters {

// Device numbers of the names scripts may use, known before the chains are linearized.
struct VariableIndexMap {
    std::map<std::string, std::uint16_t> globals;      // 0xC000 + global-table position
    std::map<std::string, std::uint16_t> consts;       // 0x8000 + constant-table position
    std::map<std::string, std::uint16_t> localConsts;  // 0x4000 + device id

    bool operator==(const VariableIndexMap&) const = default;
};

}  // namespace stvcc::adapters
