// Builds a KestrinCore from its version words or stored state, and gives its versions and module names.
#include "lib/Kestrin/core/KestrinCore.h"

#include <cstdio>

#include "lib/Kestrin/core/ModuleTypes.h"

namespace kestrin {

KestrinCore::KestrinCore(std::int32_t bootGen, std::int32_t hardGen, SpecV2 spec)
    : specV2_(spec), hardVersion_(hardGen), bootGen_(bootGen) {
    // The decoder switches on bootGen_, so the initializer list must have set it by now; record_
    // is still zeroed by its default initializer.
    initFromSpecV2(spec);
}

KestrinCore::KestrinCore(std::int32_t bootGen, std::int32_t hardVer, SpecV1 spec, std::string_view internalName)
    : specV1_(spec), hardVersion_(hardVer), bootGen_(bootGen) {
    initFromSpecV1(spec, internalName);
}

KestrinCore::KestrinCore(const CapabilityRecord& record, SpecV1 specV1, SpecV2 specV2, std::int32_t hardVersion,
                         std::int32_t bootGen)
    : record_(record), specV1_(specV1), specV2_(specV2), hardVersion_(hardVersion), bootGen_(bootGen) {}

void KestrinCore::initFromSpecV2(SpecV2 spec) {
    switch (bootGen_) {
    // Both decoders add to the same record, one for each word.
    case 4:
    case 5:
        initMainV10(spec);
        initShieldV10(spec);
        break;
    case 6:
    case 8:
        initGen6(spec);
        break;
    case 9:
        // Generation 9 boards share the generation 4 words but have no card slot, no
        // autoinformer and no Wi-Fi hub.
        initMainV10(spec);
        initShieldV10(spec);
        // These lines must follow both decoders, which could otherwise set the fields again. Only
        // bit 0 of wifi is cleared, so a value of 3 becomes 2.
        record_.sdEmmc = 0;
        record_.autoinformer = 0;
        record_.wifi = static_cast<std::uint8_t>(record_.wifi & ~1u);
        break;
    // An unlisted generation leaves the record as it was, so a newly built core reports isValid()
    // as false.
    default:
        break;
    }
}

// Fields set as layout constants count too, so a zero version word can still give a valid core.
bool KestrinCore::isValid() const { return !(record_ == CapabilityRecord{}); }

namespace {

std::string fourHexDigits(std::uint64_t version) {
    // Pads with zeros to at least four digits: a masked value of 0x2A gives "002A".
    char text[8];
    std::snprintf(text, sizeof text, "%04llX", static_cast<unsigned long long>(version & kVersionMask));
    return text;
}

}  // namespace

std::string KestrinCore::toString() const {
    // A non-zero legacy word wins over the current words. It prints unpadded, at most 16 digits,
    // which fits the buffer.
    if (specV1_.word != 0) {
        char text[24];
        std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(specV1_.word));
        return text;
    }
    if (specV2_.main != 0) {
        return specV2_.toString();
    }
    return "0";
}

std::string KestrinCore::mainVersion() const { return fourHexDigits(specV2_.main); }

std::string KestrinCore::shieldVersion() const {
    // No shield gives an empty string, whereas mainVersion() gives "0000" for a zero word.
    if ((specV2_.shield & kVersionMask) == 0) {
        return {};
    }
    return fourHexDigits(specV2_.shield);
}

std::string KestrinCore::gnssModuleTypeName(std::int32_t type) { return gnssModuleName(type); }
std::string KestrinCore::gsmModuleTypeName(std::int32_t type) { return gsmModuleName(type); }
std::string KestrinCore::bleModuleTypeName(std::int32_t type) { return bleModuleName(type); }

}  // namespace kestrin
