// Declares the display names of GNSS, GSM and BLE module codes.
#pragma once

#include <cstdint>
#include <string>

namespace kestrin {

// Module codes are stored in the capability record as plain 32-bit numbers (0: unknown or
// none) because they are device codes, not a closed set the library reasons about.
// These give their display names; "" for a code outside the tables.
std::string gnssModuleName(std::int32_t type);
std::string gsmModuleName(std::int32_t type);
std::string bleModuleName(std::int32_t type);

}  // namespace kestrin
