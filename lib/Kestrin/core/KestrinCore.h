// A device's capabilities decoded from its version words, with its trait and typed queries.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib/Kestrin/core/CapabilityRecord.h"
#include "lib/Kestrin/core/InputDefaults.h"
#include "lib/Kestrin/core/SpecWords.h"

namespace kestrin {

// A device's capabilities, decoded once from its version words and never changed afterwards.
// Unknown generations, versions and trait names never fail: they give an empty record or false.
class KestrinCore {
public:
    // One named question the editor can ask about a device.
    struct Trait {
        const char* name;  // lower case
        std::function<bool(const KestrinCore&)> predicate;
    };

    KestrinCore() = default;
    // A current device: two words, decoded by boot generation.
    KestrinCore(std::int32_t bootGen, std::int32_t hardGen, SpecV2 spec);
    // An older device: one word, decoded by boot generation, hardware version and model name.
    KestrinCore(std::int32_t bootGen, std::int32_t hardVer, SpecV1 spec, std::string_view internalName);
    // A core restored from stored state rather than decoded.
    KestrinCore(const CapabilityRecord& record, SpecV1 specV1, SpecV2 specV2, std::int32_t hardVersion,
                std::int32_t bootGen);

    // Decoders of the current words; each adds to the record without clearing it first.
    void initFromSpecV2(SpecV2 spec);
    void initMainV10(SpecV2 spec);
    void initShieldV10(SpecV2 spec);
    void initGen6(SpecV2 spec);
    // Decoder of the legacy word; expects a zeroed record.
    void initFromSpecV1(SpecV1 spec, std::string_view internalName);

    // True when `name` starts with one of `names` (ASCII case ignored) and ends there or
    // continues with a blank.
    static bool checkInternalName(std::string_view name, std::span<const std::string_view> names);

    const CapabilityRecord& record() const { return record_; }
    SpecV1 specV1() const { return specV1_; }
    SpecV2 specV2() const { return specV2_; }
    std::int32_t hardVersion() const { return hardVersion_; }
    std::int32_t bootGen() const { return bootGen_; }

    // False when decoding produced nothing at all.
    bool isValid() const;
    std::string toString() const;
    std::string mainVersion() const;
    std::string shieldVersion() const;

    // The 121 traits in their fixed order, built on first use.
    static const std::vector<Trait>& getTraitsRegistry();
    bool checkTrait(std::string_view name) const;
    std::vector<std::string> getTraitsList() const;

    bool hasThermometer() const;
    bool hasMems() const;
    bool hasAccelerometer() const;
    bool hasGyroscope() const;
    bool hasGnss() const;
    bool hasGnssIntAnt() const;
    bool hasGnssExtAnt() const;
    bool hasGnssExtAntFAKRA() const;
    bool hasGnssExtAntSMA() const;
    bool hasGnssCombinedAnt() const;
    bool hasGnssGalileo() const;
    bool hasGnssBeidou() const;
    bool hasGnssDefaultReb() const;
    bool hasGsm() const;
    bool hasGsm2G() const;
    bool hasGsm3G() const;
    bool hasGsm4G() const;
    bool hasGsm4GLTE() const;
    bool hasGsmIntAnt() const;
    bool hasGsmExtAnt() const;
    bool hasGsmExtAntFAKRA() const;
    bool hasGsmExtAntSMA() const;
    bool hasGsmCombinedAnt() const;
    bool hasInput(std::uint64_t index) const;
    bool hasInputCurrent(std::uint64_t index) const;
    bool hasInputVoltage(std::uint64_t index) const;
    bool hasInputs() const;
    bool hasInputs01() const;
    bool hasInputs23() const;
    bool hasInputs45() const;
    bool hasInputs67() const;
    bool hasInputs89() const;
    bool hasOutput(std::uint64_t index) const;
    bool hasOutputs() const;
    bool hasOutputs(std::uint16_t mask) const;
    bool hasFlash() const;
    bool hasInternalMemory() const;
    bool hasRS232() const;
    bool hasRS2320() const;
    bool hasRS2321() const;
    bool hasRS485() const;
    bool hasRS4850() const;
    bool hasRS4851() const;
    bool hasCAN() const;
    bool hasCAN0() const;
    bool hasCAN1() const;
    bool hasCAN2() const;
    bool hasCANFD() const;
    bool hasCANFD0() const;
    bool hasCANFD1() const;
    bool hasCANFD2() const;
    bool hasBattery() const;
    bool hasBattery320() const;
    bool hasBattery600() const;
    bool hasBattery2000() const;
    bool has1Wire() const;
    bool hasSDEMMC() const;
    bool hasSD() const;
    bool hasEMMC() const;
    bool hasFilesystem() const;
    bool hasVoice() const;
    bool hasAutoinformer() const;
    bool hasWiFi() const;
    bool hasWiFiHub() const;
    bool hasWiFiClient() const;
    bool hasWiFiIntAnt() const;
    bool hasWiFiExtAnt() const;
    bool hasBLE() const;
    bool hasBLEExtAnt() const;
    bool hasBLEIntAnt() const;
    bool hasIridium() const;
    bool has868() const;
    bool hasLora() const;
    bool hasUsbPower() const;
    bool hasSIMChip() const;
    bool hasESIM() const;
    bool hasESIM1() const;
    bool hasESIM2() const;
    bool hasESIM3() const;
    bool hasESIM4() const;
    bool hasCaps() const;
    bool hasCapsMetal() const;
    bool hasCapsPlastic() const;
    bool hasConnector() const;
    bool hasConnector0() const;
    bool hasConnector1() const;
    bool hasSignaling() const;

    // "mV" for a voltage input, "uA" for a current input, "" otherwise.
    std::string dimensionInput(std::uint64_t index) const;
    InputDefaults defaultValueInput(std::uint64_t index, HandleMode mode) const;
    // A main board without shield feature bits.
    bool isBoardsConnection() const;
    bool isSNPrefixBeforeIMEI() const;

    static std::string gnssModuleTypeName(std::int32_t type);
    static std::string gsmModuleTypeName(std::int32_t type);
    static std::string bleModuleTypeName(std::int32_t type);

private:
    CapabilityRecord record_{};
    SpecV1 specV1_{};
    SpecV2 specV2_{};
    std::int32_t hardVersion_ = 0;
    std::int32_t bootGen_ = 0;
};

}  // namespace kestrin
