// The display names of GNSS, GSM and BLE module codes.
#include "lib/Kestrin/core/ModuleTypes.h"

#include <array>
#include <string_view>

namespace kestrin {
namespace {

// Index = module code; index 0 (unknown) has no name.
constexpr std::array<std::string_view, 15> kGnssNames = {
    "",
    "U-blox EVA-M8",
    "U-blox MAX-M8Q",
    "SIM68",
    "Allystar TAU1103",
    "SIM868",
    "SIM868E",
    "Allystar TAU1312",
    "LOCOSYS RTK-1612AD-DR",
    "LOCOSYS MC-1612-DG",
    "LOCOSYS MC-1612-DG",
    "A7681E",
    "TX-M10-001",
    "SIM65M",
    "SIM65M-C",
};

// The position is the code, so a new name goes at the end; inserting one in the middle would
// rename the codes after it.
constexpr std::array<std::string_view, 19> kGsmNames = {
    "",
    "SARA-U201",
    "SARA-U270",
    "LARA-R202",
    "LARA-R211",
    "SARA-R410M",
    "SARA-R412M",
    "SIM7070G",
    "SIM7500E",
    "SIM800",
    "SIM868",
    "SIM868E",
    "NeoWayN15",
    "SIM7600G",
    "A7602E-H",
    "A7608SA-H",
    "A7672E",
    "A7681E",
    "A7682E",
};

constexpr std::array<std::string_view, 4> kBleNames = {
    "",
    "SIM868E",
    "CH5910",
    "DA14585",
};

// N comes from the table itself, so adding a name widens the accepted range with no other change
// here.
template <std::size_t N>
std::string nameOf(const std::array<std::string_view, N>& names, std::int32_t type) {
    // For the four BLE entries, codes 0 to 3 pass; -1 and 4 give an empty string.
    if (type < 0 || static_cast<std::size_t>(type) >= N) {
        return {};
    }
    return std::string(names[static_cast<std::size_t>(type)]);
}

}  // namespace

// Each module kind has its own numbering, so a code means nothing without its kind: "SIM868E" is 6
// for GNSS, 11 for GSM and 1 for BLE.
std::string gnssModuleName(std::int32_t type) { return nameOf(kGnssNames, type); }
std::string gsmModuleName(std::int32_t type) { return nameOf(kGsmNames, type); }
std::string bleModuleName(std::int32_t type) { return nameOf(kBleNames, type); }

}  // namespace kestrin
