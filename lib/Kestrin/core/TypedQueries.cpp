// The typed capability queries of a KestrinCore, inputs and their factory defaults included.
#include "lib/Kestrin/core/KestrinCore.h"

namespace kestrin {
namespace {

// n must stay below 32, since shifting a 32-bit value further is undefined; callers pass constants
// or an index they have checked.
bool bit(std::uint32_t value, int n) { return ((value >> n) & 1u) != 0; }

bool anyInput(const CapabilityRecord& r) {
    for (int n = 0; n < kInputCount; ++n) {
        if (r.inputs[n] != 0) return true;
    }
    return false;
}

// Reads input n by value; out-of-range indexes read as "no input".
std::int32_t inputKind(const CapabilityRecord& r, std::uint64_t index) {
    // The comparison is made in 64 bits before the array is touched, so even a huge index reads as
    // kind 0.
    return index < static_cast<std::uint64_t>(kInputCount) ? r.inputs[index] : 0;
}

// Kinds 1 and 2 are both voltage inputs and differ only in their analog defaults; kind 3 is the
// current input.
bool isVoltage(std::int32_t kind) { return kind == 1 || kind == 2; }

}  // namespace

bool KestrinCore::hasThermometer() const { return record_.thermometer != 0; }
bool KestrinCore::hasMems() const { return record_.mems != 0; }
bool KestrinCore::hasAccelerometer() const { return bit(record_.mems, 0); }
bool KestrinCore::hasGyroscope() const { return bit(record_.mems, 1); }

bool KestrinCore::hasGnss() const { return record_.gnss != 0; }
bool KestrinCore::hasGnssIntAnt() const { return record_.gnssAntenna == 1; }
// Codes 2 and 3 are the two external connectors, FAKRA and SMA. Code 4, the combined antenna, is
// not counted here, so a caller that wants it must also ask hasGnssCombinedAnt.
bool KestrinCore::hasGnssExtAnt() const { return record_.gnssAntenna == 2 || record_.gnssAntenna == 3; }
bool KestrinCore::hasGnssExtAntFAKRA() const { return record_.gnssAntenna == 2; }
bool KestrinCore::hasGnssExtAntSMA() const { return record_.gnssAntenna == 3; }
bool KestrinCore::hasGnssCombinedAnt() const { return record_.gnssAntenna == 4; }

bool KestrinCore::hasGnssGalileo() const {
    const std::int32_t t = record_.gnssModuleType;
    // Derived from the module code, not from a stored flag. A new module code answers false until
    // it is added here.
    return t == 1 || t == 2 || t == 4 || t == 13 || t == 14;
}

bool KestrinCore::hasGnssBeidou() const {
    const std::int32_t t = record_.gnssModuleType;
    // The Galileo codes plus 5 and 6, the two SIM868 variants in the GNSS name table.
    return t == 1 || t == 2 || t == 4 || t == 5 || t == 6 || t == 13 || t == 14;
}

bool KestrinCore::hasGnssDefaultReb() const { return record_.gnssModuleType == 13; }

// Any non-zero value counts, while the queries below test one bit each: a gsm value of 5 means 2G
// and 4G without 3G.
bool KestrinCore::hasGsm() const { return record_.gsm != 0; }
bool KestrinCore::hasGsm2G() const { return bit(record_.gsm, 0); }
bool KestrinCore::hasGsm3G() const { return bit(record_.gsm, 1); }
bool KestrinCore::hasGsm4G() const { return bit(record_.gsm, 2); }
bool KestrinCore::hasGsm4GLTE() const { return bit(record_.gsm, 3); }
bool KestrinCore::hasGsmIntAnt() const { return record_.gsmAntenna == 1; }
bool KestrinCore::hasGsmExtAnt() const { return record_.gsmAntenna == 2 || record_.gsmAntenna == 3; }
bool KestrinCore::hasGsmExtAntFAKRA() const { return record_.gsmAntenna == 2; }
bool KestrinCore::hasGsmExtAntSMA() const { return record_.gsmAntenna == 3; }
bool KestrinCore::hasGsmCombinedAnt() const { return record_.gsmAntenna == 4; }

// Any non-zero kind counts as an input, even one that is neither voltage nor current.
bool KestrinCore::hasInput(std::uint64_t index) const { return inputKind(record_, index) != 0; }
bool KestrinCore::hasInputCurrent(std::uint64_t index) const { return inputKind(record_, index) == 3; }
bool KestrinCore::hasInputVoltage(std::uint64_t index) const { return isVoltage(inputKind(record_, index)); }
bool KestrinCore::hasInputs() const { return anyInput(record_); }
// Both inputs of the pair are required; a device with input 0 alone answers false.
bool KestrinCore::hasInputs01() const { return hasInput(0) && hasInput(1); }
bool KestrinCore::hasInputs23() const { return hasInput(2) && hasInput(3); }
bool KestrinCore::hasInputs45() const { return hasInput(4) && hasInput(5); }
bool KestrinCore::hasInputs67() const { return hasInput(6) && hasInput(7); }
bool KestrinCore::hasInputs89() const { return hasInput(8) && hasInput(9); }

// The range check has to come first: it keeps the cast to int and the shift in bit() valid for any
// 64-bit index.
bool KestrinCore::hasOutput(std::uint64_t index) const { return index < 16 && bit(record_.outputs, static_cast<int>(index)); }
bool KestrinCore::hasOutputs() const { return record_.outputs != 0; }
// True when at least one output of the mask exists, not all of them. With outputs 0x5, a mask of
// 0x6 shares bit 2 and answers true; a mask of 0 answers false.
bool KestrinCore::hasOutputs(std::uint16_t mask) const { return (mask & record_.outputs) != 0; }

bool KestrinCore::hasFlash() const { return record_.flash != 0; }
bool KestrinCore::hasInternalMemory() const { return record_.internalMemory != 0; }

bool KestrinCore::hasRS232() const { return record_.rs232 != 0; }
bool KestrinCore::hasRS2320() const { return bit(record_.rs232, 0); }
bool KestrinCore::hasRS2321() const { return bit(record_.rs232, 1); }
bool KestrinCore::hasRS485() const { return record_.rs485 != 0; }
bool KestrinCore::hasRS4850() const { return bit(record_.rs485, 0); }
bool KestrinCore::hasRS4851() const { return bit(record_.rs485, 1); }

bool KestrinCore::hasCAN() const { return hasCAN0() || hasCAN1() || hasCAN2(); }
bool KestrinCore::hasCAN0() const { return record_.can[0] != 0; }
bool KestrinCore::hasCAN1() const { return record_.can[1] != 0; }
bool KestrinCore::hasCAN2() const { return record_.can[2] != 0; }
bool KestrinCore::hasCANFD() const { return hasCANFD0() || hasCANFD1() || hasCANFD2(); }
// The per-port value is a code, not a bit set: 0 is no port, 2 is a port with CAN FD, and any
// other value is plain CAN.
bool KestrinCore::hasCANFD0() const { return record_.can[0] == 2; }
bool KestrinCore::hasCANFD1() const { return record_.can[1] == 2; }
bool KestrinCore::hasCANFD2() const { return record_.can[2] == 2; }

bool KestrinCore::hasBattery() const { return record_.battery != 0; }
bool KestrinCore::hasBattery320() const { return record_.battery == 1; }
bool KestrinCore::hasBattery600() const { return record_.battery == 2; }
bool KestrinCore::hasBattery2000() const { return record_.battery == 3; }
bool KestrinCore::has1Wire() const { return record_.oneWire != 0; }

bool KestrinCore::hasSDEMMC() const { return record_.sdEmmc != 0; }
bool KestrinCore::hasSD() const { return bit(record_.sdEmmc, 3); }
// The low three bits belong to eMMC and bit 3 to the SD card, so 0x8 is a card alone and 0x9 is
// both.
bool KestrinCore::hasEMMC() const { return (record_.sdEmmc & 0x7) != 0; }
// Generation 9 boards always carry a file system, whatever the word says about cards.
bool KestrinCore::hasFilesystem() const { return bootGen_ == 9 || record_.sdEmmc != 0; }

bool KestrinCore::hasVoice() const {
    // An older device's word takes precedence, and there any voice value is enough. With neither
    // word set the answer is false, whatever the record holds.
    if (specV1_.word != 0) {
        return record_.voice != 0;
    }
    // A current device speaks only with both the main board's and the shield's voice parts.
    if (specV2_.main != 0) {
        // Bits 0-1 and bits 2-3 must each have something set: 0x5 passes, while 0x3 or 0xC fails.
        return (record_.voice & 0x03) != 0 && (record_.voice & 0x0C) != 0;
    }
    return false;
}

bool KestrinCore::hasAutoinformer() const { return record_.autoinformer != 0; }

bool KestrinCore::hasWiFi() const { return record_.wifi != 0; }
bool KestrinCore::hasWiFiHub() const { return bit(record_.wifi, 0); }
bool KestrinCore::hasWiFiClient() const { return bit(record_.wifi, 1); }
bool KestrinCore::hasWiFiIntAnt() const { return record_.wifiAntenna == 1; }
bool KestrinCore::hasWiFiExtAnt() const { return record_.wifiAntenna == 2; }

bool KestrinCore::hasBLE() const { return record_.ble != 0; }
bool KestrinCore::hasBLEExtAnt() const { return record_.bleAntenna == 2; }
bool KestrinCore::hasBLEIntAnt() const { return record_.bleAntenna == 1; }

bool KestrinCore::hasIridium() const { return record_.iridium != 0; }
bool KestrinCore::has868() const { return record_.rf868 != 0; }
bool KestrinCore::hasLora() const { return record_.lora != 0; }
bool KestrinCore::hasUsbPower() const { return record_.usbPower != 0; }

bool KestrinCore::hasSIMChip() const { return bit(record_.sim, 0); }
// 0x1E covers bits 1 to 4, the four eSIM bits; bit 0 is the SIM chip and is left out.
bool KestrinCore::hasESIM() const { return (record_.sim & 0x1E) != 0; }
bool KestrinCore::hasESIM1() const { return bit(record_.sim, 1); }
bool KestrinCore::hasESIM2() const { return bit(record_.sim, 2); }
bool KestrinCore::hasESIM3() const { return bit(record_.sim, 3); }
bool KestrinCore::hasESIM4() const { return bit(record_.sim, 4); }

bool KestrinCore::hasCaps() const { return record_.caps != 0; }
bool KestrinCore::hasCapsMetal() const { return record_.caps == 1; }
bool KestrinCore::hasCapsPlastic() const { return record_.caps == 2; }

bool KestrinCore::hasConnector() const { return record_.connector != 0; }
bool KestrinCore::hasConnector0() const { return bit(record_.connector, 0); }
bool KestrinCore::hasConnector1() const { return bit(record_.connector, 1); }
bool KestrinCore::hasSignaling() const { return record_.signaling != 0; }

// Returns an empty string for an index out of range, for a missing input and for a kind that is
// neither voltage nor current.
std::string KestrinCore::dimensionInput(std::uint64_t index) const {
    const std::int32_t kind = inputKind(record_, index);
    if (isVoltage(kind)) return "mV";
    if (kind == 3) return "uA";
    return {};
}

InputDefaults KestrinCore::defaultValueInput(std::uint64_t index, HandleMode mode) const {
    // An index past the last input gets a value-initialised result, unlike a missing input within
    // range, which still gets the numbers below.
    if (index >= static_cast<std::uint64_t>(kInputCount)) {
        return {};
    }
    const std::int32_t kind = record_.inputs[index];
    switch (mode) {
    case HandleMode::Discrete:
        // Discrete thresholds do not depend on the kind of input.
        return {{3000, 3000, 7000, 7000}};
    case HandleMode::Analog:
        if (kind == 3) return {{7000, 25000, 0, 5000}};
        if (kind == 2) return {{4000, 12000, 0, 2000}};
        // Reached for kind 1, and also for kind 0 and any unknown kind.
        return {{9000, 33000, 0, 8000}};
    // Every mode other than Discrete and Analog ends here, where one number fills all four places;
    // only a current input differs.
    default:
        if (kind == 3) return {{12500, 12500, 12500, 12500}};
        return {{6000, 6000, 6000, 6000}};
    }
}

// A shield word of at most 0xFFF has a version but no feature bits. A shield word of 0 passes too,
// as long as the main word is set.
bool KestrinCore::isBoardsConnection() const { return specV2_.main != 0 && specV2_.shield <= kVersionMask; }

bool KestrinCore::isSNPrefixBeforeIMEI() const {
    // Only the version fields are compared: a shield word of 0x1810 matches, because masking
    // leaves 0x810.
    return specV2_.main != 0 && (specV2_.main & kVersionMask) == 2 && (specV2_.shield & kVersionMask) == 0x810;
}

}  // namespace kestrin
