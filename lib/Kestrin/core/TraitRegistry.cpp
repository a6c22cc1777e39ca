// The fixed table of trait names the editor asks about, in the order the trait list reports them.

#include "lib/Kestrin/core/KestrinCore.h"

namespace kestrin {
namespace {

using Trait = KestrinCore::Trait;

// Indexed traits keep their names in static storage: the registry holds plain pointers.
constexpr const char* kInputNames[kInputCount] = {
    "in0", "in1", "in2", "in3", "in4", "in5", "in6", "in7", "in8", "in9", "in10", "in11", "in12", "in13"};
// The array size is fixed by kInputCount. If that count grew and a name were not added, the last
// element would be a null pointer, which the strlen in the trait lookup cannot take.
constexpr const char* kCurrentInputNames[kInputCount] = {
    "incur0", "incur1", "incur2", "incur3", "incur4", "incur5", "incur6",
    "incur7", "incur8", "incur9", "incur10", "incur11", "incur12", "incur13"};
constexpr const char* kVoltageInputNames[kInputCount] = {
    "involt0", "involt1", "involt2", "involt3", "involt4", "involt5", "involt6",
    "involt7", "involt8", "involt9", "involt10", "involt11", "involt12", "involt13"};
// Outputs 14 and 15 exist in the record but have no trait of their own.
constexpr const char* kOutputNames[kInputCount] = {
    "out0", "out1", "out2", "out3", "out4", "out5", "out6", "out7", "out8", "out9", "out10", "out11", "out12", "out13"};

// The order of the calls below is the order in which getTraitsList returns names. checkTrait stops
// at the first equal name, so a second entry under the same name would never be asked.
std::vector<Trait> buildRegistry() {
    std::vector<Trait> traits;
    // The sum is 65 single traits plus four indexed groups of 14: 65 + 56 = 121. It is only a
    // reservation, so a further trait still fits.
    traits.reserve(121);
    // Names must be written in lower case: checkTrait folds the query but not the registered name,
    // so an entry with a capital letter could not be found.
    auto add = [&traits](const char* name, bool (*predicate)(const KestrinCore&)) {
        traits.push_back(Trait{name, predicate});
    };
    // Binds one member query to each index, so entry 5 of kInputNames asks hasInput(5). The lambda
    // captures query and n by value because it is called long after this function has returned.
    auto addIndexed = [&traits](const char* const (&names)[kInputCount], bool (KestrinCore::*query)(std::uint64_t) const) {
        for (std::uint64_t n = 0; n < kInputCount; ++n) {
            traits.push_back(Trait{names[n], [query, n](const KestrinCore& c) { return (c.*query)(n); }});
        }
    };
    add("therm", [](const KestrinCore& c) { return c.hasThermometer(); });
    // Tests only the accelerometer and gyroscope bits, so it is narrower than hasMems: a mems
    // value of 4 satisfies hasMems but not this trait.
    add("mems", [](const KestrinCore& c) { return (c.record().mems & 0x3) != 0; });
    add("acc", [](const KestrinCore& c) { return c.hasAccelerometer(); });
    add("gyro", [](const KestrinCore& c) { return c.hasGyroscope(); });
    add("gnss", [](const KestrinCore& c) { return c.hasGnss(); });
    // The antenna field holds one code, and hasGnssExtAnt and hasGnssIntAnt are both false for a
    // combined antenna. Each antenna trait therefore adds the combined case itself, and a combined
    // antenna answers all three.
    add("gnssant", [](const KestrinCore& c) { return c.hasGnssIntAnt() || c.hasGnssExtAnt() || c.hasGnssCombinedAnt(); });
    add("gnssantext", [](const KestrinCore& c) { return c.hasGnssExtAnt() || c.hasGnssCombinedAnt(); });
    add("gnssantint", [](const KestrinCore& c) { return c.hasGnssIntAnt() || c.hasGnssCombinedAnt(); });
    add("gnssgal", [](const KestrinCore& c) { return c.hasGnssGalileo(); });
    add("gnssbds", [](const KestrinCore& c) { return c.hasGnssBeidou(); });
    add("gnssdefreb", [](const KestrinCore& c) { return c.hasGnssDefaultReb(); });
    add("gsm", [](const KestrinCore& c) { return c.hasGsm(); });
    add("gsm2g", [](const KestrinCore& c) { return c.hasGsm2G(); });
    add("gsm3g", [](const KestrinCore& c) { return c.hasGsm3G(); });
    add("gsm4g", [](const KestrinCore& c) { return c.hasGsm4G(); });
    // Reads a different bit from "gsm4g", so neither of the two traits implies the other.
    add("gsm4glte", [](const KestrinCore& c) { return c.hasGsm4GLTE(); });
    add("gsmant", [](const KestrinCore& c) { return c.hasGsmIntAnt() || c.hasGsmExtAnt() || c.hasGsmCombinedAnt(); });
    add("gsmantext", [](const KestrinCore& c) { return c.hasGsmExtAnt() || c.hasGsmCombinedAnt(); });
    add("gsmantin", [](const KestrinCore& c) { return c.hasGsmIntAnt() || c.hasGsmCombinedAnt(); });
    add("ins", [](const KestrinCore& c) { return c.hasInputs(); });
    // Kind 3 answers "in" and "incur", kinds 1 and 2 answer "in" and "involt". An input is thus
    // never reported as both current and voltage.
    addIndexed(kInputNames, &KestrinCore::hasInput);
    addIndexed(kCurrentInputNames, &KestrinCore::hasInputCurrent);
    addIndexed(kVoltageInputNames, &KestrinCore::hasInputVoltage);
    // Looks at the whole output mask, so a device with output 14 alone has "outs" but none of the
    // numbered output traits.
    add("outs", [](const KestrinCore& c) { return c.hasOutputs(); });
    addIndexed(kOutputNames, &KestrinCore::hasOutput);
    add("flash", [](const KestrinCore& c) { return c.hasFlash(); });
    add("archive", [](const KestrinCore& c) { return c.hasInternalMemory(); });
    add("rs485", [](const KestrinCore& c) { return c.hasRS485(); });
    // The last digit is the port number: "rs4850" is port 0 of RS-485, and "rs2321" is port 1 of
    // RS-232.
    add("rs4850", [](const KestrinCore& c) { return c.hasRS4850(); });
    add("rs4851", [](const KestrinCore& c) { return c.hasRS4851(); });
    add("rs232", [](const KestrinCore& c) { return c.hasRS232(); });
    add("rs2320", [](const KestrinCore& c) { return c.hasRS2320(); });
    add("rs2321", [](const KestrinCore& c) { return c.hasRS2321(); });
    add("can", [](const KestrinCore& c) { return c.hasCAN(); });
    add("can0", [](const KestrinCore& c) { return c.hasCAN0(); });
    add("can1", [](const KestrinCore& c) { return c.hasCAN1(); });
    add("can2", [](const KestrinCore& c) { return c.hasCAN2(); });
    // A port with CAN FD also answers the plain trait: a stored 2 gives both "can0" and "canfd0",
    // a stored 1 only "can0".
    add("canfd", [](const KestrinCore& c) { return c.hasCANFD(); });
    add("canfd0", [](const KestrinCore& c) { return c.hasCANFD0(); });
    add("canfd1", [](const KestrinCore& c) { return c.hasCANFD1(); });
    add("canfd2", [](const KestrinCore& c) { return c.hasCANFD2(); });
    add("battery", [](const KestrinCore& c) { return c.hasBattery(); });
    add("1wire", [](const KestrinCore& c) { return c.has1Wire(); });
    // True for either kind of storage; "sd" and "emmc" below tell the two apart and can both hold.
    add("sdhc", [](const KestrinCore& c) { return c.hasSDEMMC(); });
    add("sd", [](const KestrinCore& c) { return c.hasSD(); });
    add("emmc", [](const KestrinCore& c) { return c.hasEMMC(); });
    add("fs", [](const KestrinCore& c) { return c.hasFilesystem(); });
    add("sound", [](const KestrinCore& c) { return c.hasVoice() || c.hasAutoinformer(); });
    add("voice", [](const KestrinCore& c) { return c.hasVoice(); });
    add("autoinfo", [](const KestrinCore& c) { return c.hasAutoinformer(); });
    add("wifi", [](const KestrinCore& c) { return c.hasWiFi(); });
    add("wifihub", [](const KestrinCore& c) { return c.hasWiFiHub(); });
    add("wificlient", [](const KestrinCore& c) { return c.hasWiFiClient(); });
    add("wifiantext", [](const KestrinCore& c) { return c.hasWiFiExtAnt(); });
    add("wifiantint", [](const KestrinCore& c) { return c.hasWiFiIntAnt(); });
    add("ble", [](const KestrinCore& c) { return c.hasBLE(); });
    add("bleantext", [](const KestrinCore& c) { return c.hasBLEExtAnt(); });
    add("bleantint", [](const KestrinCore& c) { return c.hasBLEIntAnt(); });
    add("iridium", [](const KestrinCore& c) { return c.hasIridium(); });
    add("usbpower", [](const KestrinCore& c) { return c.hasUsbPower(); });
    add("caps", [](const KestrinCore& c) { return c.hasCaps(); });
    add("simchip", [](const KestrinCore& c) { return c.hasSIMChip(); });
    add("esim", [](const KestrinCore& c) { return c.hasESIM(); });
    add("rf868", [](const KestrinCore& c) { return c.has868(); });
    add("conn", [](const KestrinCore& c) { return c.hasConnector(); });
    add("conn0", [](const KestrinCore& c) { return c.hasConnector0(); });
    add("conn1", [](const KestrinCore& c) { return c.hasConnector1(); });
    add("sign", [](const KestrinCore& c) { return c.hasSignaling(); });
    add("mesh", [](const KestrinCore& c) { return c.hasLora(); });
    return traits;
}

}  // namespace

const std::vector<KestrinCore::Trait>& KestrinCore::getTraitsRegistry() {
    // Built on the first call, and the language makes that first initialisation safe between
    // threads. The vector is never changed afterwards, so callers may keep the reference or
    // pointers to its entries.
    static const std::vector<Trait> registry = buildRegistry();
    return registry;
}

}  // namespace kestrin
