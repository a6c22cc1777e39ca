// Decoders of the two words a current device reports: the main board word (generations 4, 5
// and 9, and the generation 6/8 single-board word) and the extension-board (shield) word.

#include <cstdint>

#include "lib/Kestrin/core/DecodeHelpers.h"
#include "lib/Kestrin/core/KestrinCore.h"

namespace kestrin {

using namespace decode;

namespace {

using u8 = std::uint8_t;

// Bits 3-10 are laid out the same way by the M0 and M1 main-board layouts.
void decodeMainMemoryAndPower(CapabilityRecord& r, std::uint64_t s) {
    // The two-bit code selects one of the four values that follow it, so code 1 gives flash 2,
    // code 2 gives 4, and code 3 falls back to 0.
    r.flash = pick(bitField(s, 3, 2), 0, 2, 4, 0);
    // Codes 1 and 3 mean accelerometer only; code 2 sets both bits, accelerometer and gyroscope.
    r.mems = pick(bitField(s, 5, 2), 0, 1, 3, 1);
    r.internalMemory = pick(bitField(s, 7, 2), 0, 2, 3, 4);
    r.battery = pick(bitField(s, 9, 2), 0, 2, 3, 0);
}

// This is only half of the CAN FD condition. Each layout also requires its pins 4-5 field to hold
// its CAN code, which is 4 in M1 but 2 in M0 and M48.
bool fdCapable(std::uint64_t s) { return bitSet(s, 1) || bitSet(s, 2); }

// Main versions 1-3.
void decodeLayoutM1(CapabilityRecord& r, std::uint64_t s, std::int32_t bootGen) {
    decodeMainMemoryAndPower(r, s);
    // The two-bit code is stored unchanged, since its values 0-3 are already the record's input
    // kinds.
    setInputs(r, 0, 1, static_cast<std::int32_t>(bitField(s, 11, 2)));
    setInputs(r, 2, 3, static_cast<std::int32_t>(bitField(s, 13, 2)));
    if (bitSet(s, 15)) r.outputs = 0x000F;
    // Each of these three-bit fields says what a pin pair is used for. Values 0-3 are input kinds,
    // while 4 and, for pins 6-7, 5 hand the pair to a bus and leave its inputs at 0.
    const std::uint32_t pins45 = bitField(s, 19, 3);
    const std::uint32_t pins67 = bitField(s, 22, 3);
    const std::uint32_t pins89 = bitField(s, 25, 3);
    const bool canFd = fdCapable(s) && pins45 == 4;
    // Bit 16 decides whether the first CAN exists at all; canFd only raises it from 1 to 2.
    if (bitSet(s, 16)) r.can[0] = canFd ? 2 : 1;
    if (bitSet(s, 17)) r.rs485 = 1;
    r.oneWire = bitValue(s, 18);
    setInputs(r, 4, 5, pins45 <= 3 ? static_cast<std::int32_t>(pins45) : 0);
    setInputs(r, 6, 7, pins67 <= 3 ? static_cast<std::int32_t>(pins67) : 0);
    // The RS-232 ports are OR-ed in because two pin pairs feed one mask: pins 6-7 give port 1 and
    // pins 8-9 port 0, so both together give 0x3.
    if (pins67 == 4) r.rs232 |= 0x2;
    if (pins67 == 5) r.can[1] = 1;
    setInputs(r, 8, 9, pins89 <= 3 ? static_cast<std::int32_t>(pins89) : 0);
    if (pins89 == 4) r.rs232 |= 0x1;
    if (bitSet(s, 28)) r.voice = 1;
    r.autoinformer = static_cast<u8>(bitField(s, 29, 2));
    // Any non-zero code sets both hub and client.
    if (bitField(s, 31, 2) != 0) r.wifi = 3;
    r.wifiAntenna = pick(bitField(s, 33, 2), 0, 1, 2, 0);
    // Code 1 means an SD slot (bit 3, value 8); codes 2 and 3 are stored as eMMC codes in the low
    // bits.
    r.sdEmmc = pick(bitField(s, 35, 2), 0, 8, 2, 3);
    r.lora = bitValue(s, 37);
    // The third CAN depends on boot generation 5 and canFd, but not on bit 16, so it can be
    // present while the first CAN is absent.
    if (bootGen == 5 && canFd) r.can[2] = 1;
}

// Pin pairs of the M0 and M48 layouts: what pins 4-9 are used for.
void decodePinPair45(CapabilityRecord& r, std::uint32_t pair) {
    // Code 2 is not handled here because the callers read it themselves as the CAN half of their
    // CAN FD test.
    if (pair == 1) setInputs(r, 4, 5, 1);
}

void decodePinPair67(CapabilityRecord& r, std::uint32_t pair) {
    if (pair == 1) setInputs(r, 6, 7, 1);
    if (pair == 2) r.rs232 |= 0x2;
    if (pair == 3) r.can[1] = 1;
}

void decodePinPair89(CapabilityRecord& r, std::uint32_t pair) {
    if (pair == 1) setInputs(r, 8, 9, 1);
    if (pair == 2) r.rs232 |= 0x1;
}

// Main versions 0 and 4.
void decodeLayoutM0(CapabilityRecord& r, std::uint64_t s, std::int32_t bootGen) {
    decodeMainMemoryAndPower(r, s);
    // One bit switches inputs 0-3 together, always as kind 1, where M1 has a separate two-bit kind
    // for each pair. The later fields therefore sit at lower positions than in M1.
    if (bitSet(s, 11)) setInputs(r, 0, 3, 1);
    if (bitSet(s, 12)) r.outputs = 0x000F;
    const std::uint32_t pins45 = bitField(s, 16, 2);
    const bool canFd = fdCapable(s) && pins45 == 2;
    if (bitSet(s, 13)) r.can[0] = canFd ? 2 : 1;
    if (bitSet(s, 14)) r.rs485 = 1;
    r.oneWire = bitValue(s, 15);
    decodePinPair45(r, pins45);
    decodePinPair67(r, bitField(s, 18, 2));
    decodePinPair89(r, bitField(s, 20, 2));
    if (bitSet(s, 22)) r.voice = 1;
    r.autoinformer = static_cast<u8>(bitField(s, 23, 2));
    if (bitField(s, 25, 2) != 0) r.wifi = 3;
    r.wifiAntenna = pick(bitField(s, 27, 2), 0, 1, 2, 0);
    r.sdEmmc = pick(bitField(s, 29, 2), 0, 8, 2, 3);
    if (bootGen == 5 && canFd) r.can[2] = 1;
}

// Main versions 48 and 49.
void decodeLayoutM48(CapabilityRecord& r, std::uint64_t s, std::int32_t bootGen) {
    // These four values are fixed for the layout and are written even when every feature bit is
    // zero. 0x7 stands for 2G, 3G and 4G; antenna code 3 is SMA.
    r.gnssAntenna = 3;
    r.gsm = 0x7;
    r.gsmAntenna = 3;
    r.flash = 3;
    // Any non-zero code means accelerometer only; this layout does not report a gyroscope.
    if (bitField(s, 3, 2) != 0) r.mems = 1;
    const std::uint32_t gnss = bitField(s, 5, 2);
    r.gnss = static_cast<u8>(gnss);
    r.gnssModuleType = pick(gnss, 0, 4, 7, 8);
    // Only code 1 names a module; 2 and 3 are treated like 0.
    r.gsmModuleType = bitField(s, 7, 2) == 1 ? 13 : 0;
    r.iridium = bitValue(s, 9);
    if (bitSet(s, 10)) setInputs(r, 0, 3, 1);
    if (bitSet(s, 11)) r.outputs = 0x000F;
    r.internalMemory = bitField(s, 12, 2) == 1 ? 3 : 0;
    if (bitSet(s, 14)) r.rs485 = 1;
    const std::uint32_t pins45 = bitField(s, 15, 2);
    decodePinPair45(r, pins45);
    decodePinPair67(r, bitField(s, 17, 2));
    decodePinPair89(r, bitField(s, 19, 2));
    const bool canFd = fdCapable(s) && pins45 == 2;
    if (bitSet(s, 21)) r.can[0] = canFd ? 2 : 1;
    r.battery = pick(bitField(s, 22, 2), 0, 2, 3, 0);
    r.oneWire = bitValue(s, 24);
    // Code 3 gives nothing here, whereas M0 and M1 map it to eMMC code 3.
    r.sdEmmc = pick(bitField(s, 25, 2), 0, 8, 2, 0);
    if (bitSet(s, 27)) r.voice = 1;
    r.autoinformer = bitValue(s, 28);
    if (bitField(s, 29, 2) != 0) r.wifi = 3;
    if (bitSet(s, 31)) {
        r.ble = 1;
        r.bleAntenna = 1;
    }
    if (bitSet(s, 32)) r.sim = 1;
    if (bootGen == 5 && canFd) r.can[2] = 1;
}

// Where the shield layouts S and S2 differ: S2 widens the voice field by one bit, moving the
// fields above it up by one.
struct ShieldLayout {
    // Either 1 or 2; decodeShield treats anything other than 1 as the two-bit form.
    int voiceBits;
};

// Indexed by a three-bit field, so eight entries cover every possible code. Codes 2 and 7 share
// module 6.
constexpr std::int32_t kShieldGnssModules[8] = {0, 4, 6, 2, 13, 14, 9, 6};

struct GsmChoice {
    u8 gsm;
    std::int32_t module;
};

// Indexed by a four-bit field. Code 2, for example, gives 0x9 (2G and 4G LTE) with module 7. The
// empty entries from 10 on keep unassigned codes inside the table and report no modem.
constexpr GsmChoice kShieldGsm[16] = {
    {0x0, 0}, {0x1, 11}, {0x9, 7}, {0x7, 8}, {0x7, 13}, {0x7, 14}, {0x1, 9}, {0x9, 15},
    {0x9, 16}, {0x9, 18}, {0x0, 0}, {0x0, 0}, {0x0, 0}, {0x0, 0}, {0x0, 0}, {0x0, 0},
};

// Apart from voice, each field written here is replaced outright, even by zero. A recognised
// shield therefore overrides the GNSS, GSM, BLE and SIM values that decodeLayoutM48 may have set.
void decodeShield(CapabilityRecord& r, std::uint64_t s, ShieldLayout layout) {
    const std::uint32_t gnss = bitField(s, 0, 3);
    r.gnss = static_cast<u8>(gnss);
    r.gnssModuleType = kShieldGnssModules[gnss];
    r.gnssAntenna = pick(bitField(s, 3, 2), 0, 1, 3, 0);
    const GsmChoice gsm = kShieldGsm[bitField(s, 5, 4)];
    r.gsm = gsm.gsm;
    r.gsmModuleType = gsm.module;
    r.gsmAntenna = pick(bitField(s, 9, 2), 0, 1, 3, 0);

    u8 shieldVoice = 0;
    if (layout.voiceBits == 1) {
        shieldVoice = bitSet(s, 11) ? 0x4 : 0;
    } else {
        shieldVoice = pick(bitField(s, 11, 2), 0, 0x4, 0x8, 0);
    }
    // The low two bits belong to the main board and must survive. With main voice 1 and a two-bit
    // shield code of 2, the result is 1 | 8 = 9.
    r.voice = static_cast<u8>((r.voice & 0x3) | shieldVoice);

    // Everything above the voice field is placed relative to this: BLE starts at bit 12 with one
    // voice bit and at 13 with two, and the SIM field at 17 or 18.
    const int bleAt = 11 + layout.voiceBits;
    const std::uint32_t ble = bitField(s, bleAt, 3);
    r.ble = static_cast<u8>(ble);
    // Module numbers do not follow the codes: 2 maps to 3 and 3 to 2. Codes 4-7 get module 0,
    // although r.ble still holds the non-zero code.
    r.bleModuleType = ble == 1 ? 1 : ble == 2 ? 3 : ble == 3 ? 2 : 0;
    r.bleAntenna = pick(bitField(s, bleAt + 3, 2), 0, 1, 2, 0);
    r.sim = pick(bitField(s, bleAt + 5, 2), 0, 1, 2, 4);
}

bool inRange(std::uint64_t v, std::uint64_t low, std::uint64_t high) { return v >= low && v <= high; }

void setGen6Pins(CapabilityRecord& r, std::uint64_t s, std::uint64_t version) {
    // Outside version 514, inputs and outputs have separate fields. The code for pins 2-3 also
    // sets inputs 12-13, and the outputs come in two groups, 0-3 and 12-13 (0x3000).
    if (version != 514) {
        const auto pins01 = static_cast<std::int32_t>(bitField(s, 15, 2));
        const auto pins23 = static_cast<std::int32_t>(bitField(s, 17, 2));
        setInputs(r, 0, 1, pins01);
        setInputs(r, 2, 3, pins23);
        setInputs(r, 12, 13, pins23);
        r.outputs = static_cast<std::uint16_t>((bitField(s, 19, 2) != 0 ? 0x000F : 0) |
                                               (bitField(s, 21, 2) != 0 ? 0x3000 : 0));
        return;
    }
    // Version 514 shares its pins between inputs and outputs: P is the set of wired pins.
    static constexpr std::uint16_t kPinsBySize[4] = {0x0003, 0x000F, 0x003F, 0x0C3F};
    // The size code always wires at least pins 0-1. Code 3 adds pins 10-11 to 0-5, and the next
    // three lines add pairs 12-13, 6-7 and 8-9.
    std::uint16_t pins = kPinsBySize[bitField(s, 17, 2)];
    if (bitField(s, 15, 2) == 1) pins |= 0x3000;
    if (bitField(s, 23, 2) == 1) pins |= 0x00C0;
    if (bitField(s, 25, 2) == 1) pins |= 0x0300;
    for (int n = 0; n < kInputCount; ++n) {
        r.inputs[n] = (pins >> n) & 1;
    }
    // The two masks split the 14 pins without overlap: 0x3F40 is pins 6 and 8-13, 0x00BF is pins
    // 0-5 and 7. With pins 0x300F and only the first field set, the outputs are 0x3000. Such pins
    // remain listed as inputs too.
    const std::uint16_t outputCapable = static_cast<std::uint16_t>((bitField(s, 19, 2) != 0 ? 0x3F40 : 0) |
                                                                   (bitField(s, 21, 2) != 0 ? 0x00BF : 0));
    r.outputs = static_cast<std::uint16_t>(pins & outputCapable);
}

}  // namespace

// The version in the low bits selects the layout, and shifting it away makes feature bit 0 the
// lowest bit of s, which is how the layouts number their bits.
void KestrinCore::initMainV10(SpecV2 spec) {
    const std::uint64_t version = spec.main & kVersionMask;
    const std::uint64_t s = spec.main >> kVersionBits;
    if (version >= 1 && version <= 3) {
        decodeLayoutM1(record_, s, bootGen_);
    } else if (version == 0 || version == 4) {
        decodeLayoutM0(record_, s, bootGen_);
    } else if (version == 48 || version == 49) {
        decodeLayoutM48(record_, s, bootGen_);
    } else {
        // An unknown version leaves the record untouched, including the three common flags below.
        return;
    }
    record_.thermometer = 1;
    record_.usbPower = 1;
    record_.signaling = 1;
}

void KestrinCore::initShieldV10(SpecV2 spec) {
    const std::uint64_t version = spec.shield & kVersionMask;
    const std::uint64_t s = spec.shield >> kVersionBits;
    // These two versions use the wide voice field and are left out of the ranges below. The ranges
    // also have gaps, 2073-2082 and 2106-2111, whose versions decode nothing.
    if (version == 2052 || version == 2064) {
        decodeShield(record_, s, ShieldLayout{2});
    } else if (inRange(version, 2048, 2051) || inRange(version, 2053, 2063) || inRange(version, 2065, 2072) ||
               inRange(version, 2083, 2105) || version == 2112) {
        decodeShield(record_, s, ShieldLayout{1});
    }
    // Any other shield version leaves what the main board decoder wrote.
}

// Reads only the main word, since main board and radio features share it on these devices. The
// version is checked before the first write, so an unsupported one changes nothing.
void KestrinCore::initGen6(SpecV2 spec) {
    const std::uint64_t version = spec.main & kVersionMask;
    const std::uint64_t s = spec.main >> kVersionBits;
    if (!inRange(version, 336, 339) && !inRange(version, 512, 514)) {
        return;
    }
    CapabilityRecord& r = record_;
    r.thermometer = 1;
    r.bleAntenna = 1;
    r.usbPower = 1;
    r.rf868 = 0;
    r.signaling = 0;

    // Flash is never 0 here: code 1 gives 2 and every other code gives 1.
    r.flash = bitField(s, 0, 2) == 1 ? 2 : 1;
    r.internalMemory = pick(bitField(s, 2, 2), 0, 2, 4, 7);
    if (bitField(s, 4, 2) != 0) r.mems = 1;
    const std::uint32_t gnss = bitField(s, 6, 2);
    r.gnss = static_cast<u8>(gnss);
    // GNSS code 3 means module 14 for versions 336-338, but 13 for 339 and 512-514.
    const u8 newestGnssModule = version <= 338 ? 14 : 13;
    r.gnssModuleType = pick(gnss, 0, 6, 12, newestGnssModule);
    r.gnssAntenna = pick(bitField(s, 8, 2), 0, 1, 3, 0);
    // Codes 3 and 5 mean the same modem, 2G with 4G and module 18; 6 and 7 report none.
    static constexpr GsmChoice kGen6Gsm[8] = {{0, 0}, {0x1, 11}, {0x4, 17}, {0x5, 18},
                                              {0x1, 9}, {0x5, 18}, {0, 0},   {0, 0}};
    const GsmChoice gsm = kGen6Gsm[bitField(s, 10, 3)];
    r.gsm = gsm.gsm;
    r.gsmModuleType = gsm.module;
    r.gsmAntenna = pick(bitField(s, 13, 2), 0, 1, 3, 0);

    setGen6Pins(r, s, version);

    // Version 514 uses these two fields twice: code 1 wires pins 6-7 or 8-9 in setGen6Pins, while
    // the other codes select serial or CAN here. For the other versions code 1 has no effect.
    const std::uint32_t pair2324 = bitField(s, 23, 2);
    const std::uint32_t pair2526 = bitField(s, 25, 2);
    if (pair2324 == 2) r.rs232 |= 0x2;
    if (pair2324 == 3) r.can[1] = 1;
    if (pair2526 == 2) r.rs232 |= 0x1;
    if (bitSet(s, 27)) r.rs485 = 1;
    // On version 514, code 1 in bits 25-26 has already made pins 8-9 inputs, and the first CAN is
    // then not reported even if bit 28 is set.
    if (bitSet(s, 28) && (version != 514 || pair2526 != 1)) r.can[0] = 1;
    r.oneWire = bitValue(s, 29);
    const std::uint32_t ble = bitField(s, 30, 2);
    r.ble = static_cast<u8>(ble);
    r.bleModuleType = pick(ble, 0, 1, 2, 0);
    if (bitSet(s, 32)) r.wifi = 3;
    r.battery = pick(bitField(s, 33, 2), 0, 2, 3, 0);
    if (bitSet(s, 35)) r.voice = 1;
    r.autoinformer = bitValue(s, 36);
    r.sdEmmc = pick(bitField(s, 37, 2), 0, 8, 2, 0);
    // Code 3 reports no SIM here, while the shield decoder maps it to 4, the second eSIM.
    r.sim = pick(bitField(s, 39, 2), 0, 1, 2, 0);
}

}  // namespace kestrin
