// Decodes the legacy version word under each hardware's bit layout into the capability record.
#include "lib/Kestrin/core/LegacyLayouts.h"

#include "lib/Kestrin/core/DecodeHelpers.h"
#include "lib/Kestrin/core/LegacyModelNames.h"
#include "lib/Kestrin/core/ModelNameMatch.h"

namespace kestrin {

using namespace decode;

namespace {

using u8 = std::uint8_t;

// Negative because 0 is a real input index; it tells the pair decoders that code 1 has no inputs
// to set.
constexpr int kNoInputs = -1;

// Pair A: two pins used as inputs, as the second CAN bus, or as an RS-232 port.
void decodePairA(CapabilityRecord& r, std::uint32_t code, int firstInput, u8 rs232Bit, u8 canValue = 1) {
    // setInputs includes both ends, so firstInput 6 sets inputs 6 and 7. Code 0 matches none of
    // the three tests and leaves the record alone.
    if (code == 1 && firstInput != kNoInputs) setInputs(r, firstInput, firstInput + 1, 1);
    if (code == 2) r.can[1] = canValue;
    // Combined with OR because pair B may add its own port to the same field: with both pairs on
    // RS-232, 0x2 and 0x1 give 3. A plain assignment would drop the other port.
    if (code == 3) r.rs232 |= rs232Bit;
}

// Pair B: two pins used as inputs or as an RS-232 port.
void decodePairB(CapabilityRecord& r, std::uint32_t code, int firstInput, u8 rs232Bit) {
    // The codes differ from pair A: here 2 means RS-232 and there is no CAN choice, so code 3
    // changes nothing.
    if (code == 1 && firstInput != kNoInputs) setInputs(r, firstInput, firstInput + 1, 1);
    if (code == 2) r.rs232 |= rs232Bit;
}

// The board every generation-3, 6 and 7 device has (hardware 164 excepted).
void setGen3Constants(CapabilityRecord& r) {
    // These values do not depend on the word, so even a zero word gives a record that differs from
    // an empty one.
    r.thermometer = 1;
    r.flash = 2;
    r.usbPower = 1;
    r.signaling = 1;
}

// Codes 1, 2 and 3 give 2, 4 and 7; the result is a stored value, not the code itself.
u8 internalMemory2(std::uint32_t code) { return pick(code, 0, 2, 4, 7); }
// Code 3 is not assigned in this table or the antenna one, and reads as 0, the same as absent.
u8 battery2(std::uint32_t code) { return pick(code, 0, 2, 3, 0); }
u8 antenna2(std::uint32_t code) { return pick(code, 0, 1, 3, 0); }
// For fields where any non-zero code means the same thing; the code itself is lost, so callers
// that need it keep it in a local.
u8 nonZero(std::uint32_t code, u8 value) { return code != 0 ? value : 0; }

// Hardware 110 and 130 lay out inputs to voice alike, from bit 11 and from bit 4.
void decodeGen2Peripherals(CapabilityRecord& r, std::uint64_t w, int first) {
    // One bit covers all six inputs, 0 to 5, and gives them the same value.
    setInputs(r, 0, 5, bitValue(w, first));
    if (bitSet(w, first + 1)) r.outputs = 0x000F;
    // Three bits wide, so codes 4 to 7 are possible; they fall through to 0. With first = 11 this
    // field is bits 13-15.
    const std::uint32_t memory = bitField(w, first + 2, 3);
    r.internalMemory = memory == 1 ? 1 : memory == 2 ? 4 : memory == 3 ? 7 : 0;
    r.rs485 = bitValue(w, first + 5);
    // Sets both port bits at once, the two that the pin pair decoders set separately.
    if (bitSet(w, first + 6)) r.rs232 = 3;
    r.can[0] = bitValue(w, first + 7);
    const std::uint32_t battery = bitField(w, first + 8, 3);
    r.battery = battery == 1 ? 2 : battery == 2 ? 3 : 0;
    r.oneWire = bitValue(w, first + 11);
    if (bitSet(w, first + 12)) r.sdEmmc = 8;
    // The last bit read is first + 13: bit 24 for hardware 110 and bit 17 for 130. The callers'
    // own fields must allow for that span.
    r.voice = bitValue(w, first + 13);
}

// Hardware 116 and 117 share bits 0-25 but for their module tables.
void decodeHw116Common(CapabilityRecord& r, std::uint64_t w) {
    // Bits 9-11 are not read here. Each caller decodes them itself, and also derives the gnss
    // module type from bits 7-8, because the two hardware versions give those codes different
    // meanings.
    r.flash = 2;
    r.signaling = 1;
    r.gsmAntenna = pick(bitField(w, 0, 2), 0, 2, 3, 0);
    r.gnssAntenna = pick(bitField(w, 2, 2), 0, 2, 3, 0);
    r.usbPower = bitValue(w, 4);
    r.thermometer = bitValue(w, 5);
    r.mems = bitValue(w, 6);
    r.gnss = static_cast<u8>(bitField(w, 7, 2));
    // Four inputs here, 0 to 3, not the six that other layouts switch with one bit.
    if (bitSet(w, 12)) setInputs(r, 0, 3, 1);
    if (bitSet(w, 13)) r.outputs = 0x000F;
    const std::uint32_t memory = bitField(w, 14, 3);
    // Unlike the hardware 110 and 130 decoder, code 3 is not mapped to 7 here and gives 0.
    r.internalMemory = memory == 1 ? 1 : memory == 2 ? 4 : 0;
    r.rs485 = bitValue(w, 17);
    if (bitSet(w, 18)) r.rs232 = 3;
    r.can[0] = bitValue(w, 19);
    const std::uint32_t battery = bitField(w, 20, 3);
    r.battery = battery == 1 ? 2 : battery == 2 ? 3 : 0;
    r.oneWire = bitValue(w, 23);
    if (bitSet(w, 24)) r.sdEmmc = 8;
    r.voice = bitValue(w, 25);
}

// Hardware 150-155 share the peripheral bits; they start at bit 5 on 150 and 153 and at
// bit 9 on 151, 152 and 155. Half of the family swaps the two pin pairs.
void decodeHw150Peripherals(CapabilityRecord& r, std::uint64_t w, int first, bool pairAOnInputs89) {
    // All positions are relative to first and run to first + 20, so the block ends at bit 25 when
    // it starts at 5, and at bit 29 when it starts at 9.
    if (bitSet(w, first)) setInputs(r, 0, 5, 1);
    if (bitSet(w, first + 1)) r.outputs = 0x000F;
    r.internalMemory = internalMemory2(bitField(w, first + 2, 2));
    r.rs485 = bitValue(w, first + 4);
    // Inputs 8-9 go with RS-232 bit 0x1 and inputs 6-7 with 0x2 in both branches. Only the code
    // field that controls each pair changes, so an input number and its port bit must be swapped
    // together.
    if (pairAOnInputs89) {
        decodePairA(r, bitField(w, first + 5, 2), 8, 0x1);
        decodePairB(r, bitField(w, first + 7, 2), 6, 0x2);
    } else {
        decodePairA(r, bitField(w, first + 5, 2), 6, 0x2);
        decodePairB(r, bitField(w, first + 7, 2), 8, 0x1);
    }
    r.can[0] = bitValue(w, first + 9);
    r.battery = battery2(bitField(w, first + 10, 2));
    r.oneWire = bitValue(w, first + 12);
    if (bitSet(w, first + 13)) r.sdEmmc = 8;
    r.voice = bitValue(w, first + 14);
    r.autoinformer = bitValue(w, first + 15);
    const std::uint32_t wifi = bitField(w, first + 16, 2);
    // Any non-zero code gives both low bits of wifi and antenna value 1; the code's exact value is
    // not kept.
    r.wifi = nonZero(wifi, 3);
    r.wifiAntenna = nonZero(wifi, 1);
    r.ble = r.bleAntenna = bitValue(w, first + 18);
    r.rf868 = bitValue(w, first + 19);
    r.sim = bitValue(w, first + 20);
}

// The two members decode alike except for which inputs pair A uses.
enum class Hw150Family { Hw150, Hw153 };

void decodeHw150Family(CapabilityRecord& r, std::uint64_t w, Hw150Family family) {
    setGen3Constants(r);
    r.mems = bitValue(w, 0);
    const std::uint32_t gnss = bitField(w, 1, 2);
    r.gnss = static_cast<u8>(gnss);
    // Bits 0-4 have no room for antenna or module type, so both follow from the presence of a
    // module code. Code 2, for example, gives gnss 2 with antenna 1 and type 1.
    r.gnssAntenna = nonZero(gnss, 1);
    r.gnssModuleType = nonZero(gnss, 1);
    const std::uint32_t gsm = bitField(w, 3, 2);
    r.gsm = nonZero(gsm, 1);
    r.gsmAntenna = nonZero(gsm, 1);
    r.gsmModuleType = nonZero(gsm, 9);
    decodeHw150Peripherals(r, w, 5, family == Hw150Family::Hw150);
}

enum class Hw151Family { Hw151, Hw152, Hw155 };

void decodeHw151Family(CapabilityRecord& r, std::uint64_t w, Hw151Family family, std::string_view internalName) {
    setGen3Constants(r);
    r.mems = bitValue(w, 0);
    r.gnss = bitValue(w, 1);
    if (bitSet(w, 1)) {
        // The name must equal the constant exactly, letter case included. Any other name, and any
        // other family, gets type 1.
        const bool type4Model =
            family == Hw151Family::Hw155 && internalName == legacy_models::kHw155GnssType4Model;
        r.gnssModuleType = type4Model ? 4 : 1;
    }
    r.gnssAntenna = antenna2(bitField(w, 2, 2));
    const std::uint32_t gsm = bitField(w, 4, 3);
    // Here every non-zero code gives gsm 1, but only codes 1 and 2 name a module type; 3 to 7
    // leave it 0.
    if (family == Hw151Family::Hw152) {
        r.gsm = nonZero(gsm, 1);
        r.gsmModuleType = gsm == 1 ? 9 : gsm == 2 ? 12 : 0;
    } else {
        // Eight entries cover every value of the three-bit field, so the index cannot run past the
        // table. Code 3 gives gsm 6 and module type 3; code 7 gives 0 for both.
        static constexpr u8 kGsmByCode[8] = {0, 3, 3, 6, 5, 4, 9, 0};
        r.gsm = kGsmByCode[gsm];
        r.gsmModuleType = gsm <= 6 ? static_cast<std::int32_t>(gsm) : 0;
    }
    r.gsmAntenna = antenna2(bitField(w, 7, 2));
    // Only hardware 151 puts pair A on inputs 8-9; 152 and 155 put it on 6-7.
    decodeHw150Peripherals(r, w, 9, family == Hw151Family::Hw151);
}

enum class Hw156Family { Hw156, Gen6, Gen7 };

// gsmForCode1 applies only when the gsm code is 1; the caller maps code 2 to 12 whatever the name.
struct ModuleChoice {
    std::int32_t gnss;
    std::int32_t gsmForCode1;
};

// Hardware 156 tells its modules apart only by model name.
ModuleChoice hw156Modules(std::string_view name) {
    using namespace legacy_models;
    // The tests run in order and the first match wins, so a name found in two lists takes the
    // earlier row.
    if (matchesModelName(name, kHw156EarlyModels)) return {1, 9};
    if (matchesModelName(name, kHw156LaterModels)) return {6, 11};
    // This name is itself an entry of the list tested next, so the exact test has to come first
    // for it to get gnss type 4 instead of 0.
    if (name == kHw156GnssType4Models[0]) return {4, 9};
    if (matchesModelName(name, kHw156GnssType4Models)) return {0, 9};
    // An unknown name leaves the gnss type at 0, and the gsm type too for code 1; the feature
    // fields are still decoded from the word.
    return {0, 0};
}

// The families differ mainly in bits 1-8, which the switch handles. From bit 9 on the positions
// are shared, and the remaining differences are chosen by family line by line.
void decodeHw156Family(CapabilityRecord& r, std::uint64_t w, Hw156Family family, std::string_view internalName) {
    setGen3Constants(r);
    r.sim = bitValue(w, 0);
    const std::uint32_t gsm = bitField(w, 4, 3);
    switch (family) {
    case Hw156Family::Gen7: {
        // Two bits wide here, so bit 2 belongs to this code and the antenna is left with bit 3
        // alone. In the other two families bit 1 stands alone and bits 2-3 are the antenna code.
        const std::uint32_t gnss = bitField(w, 1, 2);
        r.gnss = static_cast<u8>(gnss);
        r.gnssModuleType = pick(gnss, 0, 6, 2, 0);
        if (bitSet(w, 3)) r.gnssAntenna = 4;
        r.gsm = gsm == 1 || gsm == 2 ? 1 : gsm == 3 ? 5 : 0;
        r.gsmModuleType = gsm == 1 ? 11 : gsm == 2 ? 9 : gsm == 3 ? 16 : 0;
        r.gsmAntenna = nonZero(bitField(w, 7, 2), 4);
        break;
    }
    case Hw156Family::Gen6:
    case Hw156Family::Hw156: {
        r.gnss = bitValue(w, 1);
        r.gnssAntenna = antenna2(bitField(w, 2, 2));
        r.gsm = nonZero(gsm, 1);
        r.gsmAntenna = antenna2(bitField(w, 7, 2));
        if (family == Hw156Family::Gen6) {
            if (bitSet(w, 1)) r.gnssModuleType = 6;
            r.gsmModuleType = gsm == 1 ? 11 : gsm == 2 ? 12 : 0;
        } else {
            // The name chooses only module types; whether a module is present still comes from the
            // word.
            const ModuleChoice modules = hw156Modules(internalName);
            if (bitSet(w, 1)) r.gnssModuleType = modules.gnss;
            r.gsmModuleType = gsm == 1 ? modules.gsmForCode1 : gsm == 2 ? 12 : 0;
        }
        break;
    }
    }
    const bool gen6 = family == Hw156Family::Gen6;
    // Gen6 has four inputs and two outputs under these bits, where the others have six and four.
    if (bitSet(w, 9)) setInputs(r, 0, gen6 ? 3 : 5, 1);
    if (bitSet(w, 10)) r.outputs = gen6 ? 0x0003 : 0x000F;
    r.internalMemory = internalMemory2(bitField(w, 11, 2));
    r.rs485 = bitValue(w, 13);
    // With kNoInputs code 1 does nothing for Gen6, while the CAN and RS-232 codes still take
    // effect.
    decodePairA(r, bitField(w, 14, 2), gen6 ? kNoInputs : 6, 0x2);
    decodePairB(r, bitField(w, 16, 2), gen6 ? kNoInputs : 8, 0x1);
    r.can[0] = bitValue(w, 18);
    r.battery = battery2(bitField(w, 19, 2));
    r.oneWire = bitValue(w, 21);
    r.rf868 = bitValue(w, 22);
    r.voice = bitValue(w, 23);
    r.autoinformer = bitValue(w, 24);
    const std::uint32_t wifi = bitField(w, 25, 2);
    // Gen7 keeps the two wifi bits apart: codes 1, 2 and 3 give 3, 2 and 1. The other families
    // store 3 for any non-zero code.
    r.wifi = family == Hw156Family::Gen7 ? pick(wifi, 0, 3, 2, 1) : nonZero(wifi, 3);
    r.ble = r.bleAntenna = bitValue(w, 27);
    r.mems = nonZero(bitField(w, 28, 2), 1);
    r.sdEmmc = pick(bitField(w, 30, 2), 0, 8, 2, 0);
}

// Hardware 170 and 171: a two-bit module code and three single inputs, then a mode bit M that
// widens the outputs, enables CAN and moves RS-485 to its second port.
void decodeHw170Common(CapabilityRecord& r, std::uint64_t w) {
    setGen3Constants(r);
    r.mems = bitValue(w, 0);
    const std::uint32_t module = bitField(w, 1, 2);
    // The code is stored unchanged in both fields, while the fields on the next line only record
    // that it is non-zero. Code 3 therefore gives gnss and ble 3, with both module types 0.
    r.gnss = r.ble = static_cast<u8>(module);
    r.gnssAntenna = r.gsm = r.gsmAntenna = r.bleAntenna = nonZero(module, 1);
    r.gnssModuleType = module == 1 ? 6 : module == 2 ? 5 : 0;
    r.gsmModuleType = module == 1 ? 11 : module == 2 ? 10 : 0;
    for (int n = 0; n < 3; ++n) {
        // Each input has its own bit, 3 to 5, so they can be fitted separately.
        r.inputs[n] = bitValue(w, 3 + n);
    }
}

}  // namespace

void setSpec(CapabilityRecord& r, DeviceSpecHw100 layout) {
    const std::uint64_t w = layout.word;
    r.signaling = 1;
    r.oneWire = bitValue(w, 0);
    r.gsm = r.gsmAntenna = bitValue(w, 1);
    r.gnss = r.gnssAntenna = bitValue(w, 2);
    r.mems = bitValue(w, 3);
    r.iridium = bitValue(w, 4);
    // Bit 6 is shared by both tests: 0x60 sets only input 0, 0xC0 only the output, and 0xE0 both.
    if (bitSet(w, 5) && bitSet(w, 6)) r.inputs[0] = 1;
    if (bitSet(w, 6) && bitSet(w, 7)) r.outputs = 0x0001;
}

void setSpec(CapabilityRecord& r, DeviceSpecHw110 layout) {
    const std::uint64_t w = layout.word;
    r.signaling = 1;
    const std::uint32_t gsm = bitField(w, 8, 3);
    // Antenna code 0 means value 1 when a module is present, so the module code must be checked
    // first; without it a device with no module would appear to have an antenna.
    r.gsmAntenna = gsm != 0 ? pick(bitField(w, 0, 2), 1, 2, 3, 1) : 0;
    r.gnssAntenna = bitSet(w, 7) ? pick(bitField(w, 2, 2), 1, 2, 3, 1) : 0;
    r.usbPower = bitValue(w, 4);
    r.thermometer = bitValue(w, 5);
    r.mems = bitValue(w, 6);
    r.gnss = bitValue(w, 7);
    r.gsm = gsm == 1 || gsm == 2 ? 1 : gsm == 3 || gsm == 4 ? 3 : 0;
    decodeGen2Peripherals(r, w, 11);
    // These two bits were already read as sdEmmc and voice by the peripheral decoder, so the
    // autoinformer has no bit of its own and follows from having both.
    if (bitSet(w, 23) && bitSet(w, 24)) r.autoinformer = 1;
    if (bitSet(w, 25)) r.wifi = r.wifiAntenna = 2;
    r.sim = bitValue(w, 26);
    r.caps = static_cast<u8>(bitField(w, 27, 2));
    r.rf868 = bitValue(w, 29);
}

void setSpec(CapabilityRecord& r, DeviceSpecHw116 layout) {
    const std::uint64_t w = layout.word;
    decodeHw116Common(r, w);
    const std::uint32_t gnss = bitField(w, 7, 2);
    // Only codes 1 and 3 name a type; with code 2 gnss is 2 and the type stays 0.
    r.gnssModuleType = gnss == 1 ? 2 : gnss == 3 ? 4 : 0;
    const std::uint32_t gsm = bitField(w, 9, 3);
    r.gsm = gsm == 1 || gsm == 2 ? 1 : gsm == 3 ? 3 : 0;
    r.gsmModuleType = gsm == 0 ? 0 : gsm == 3 ? 1 : 9;
    r.wifi = r.wifiAntenna = bitValue(w, 26);
    r.iridium = bitValue(w, 27);
    r.sim = bitValue(w, 28);
    r.caps = static_cast<u8>(bitField(w, 29, 2));
    r.rf868 = bitValue(w, 31);
}

void setSpec(CapabilityRecord& r, DeviceSpecHw117 layout) {
    const std::uint64_t w = layout.word;
    decodeHw116Common(r, w);
    r.gnssModuleType = bitField(w, 7, 2) == 1 ? 2 : 0;
    const std::uint32_t gsm = bitField(w, 9, 3);
    // The codes are packed differently from hardware 116: gsm 3 with module type 1 is code 2 here
    // and code 3 there.
    r.gsm = gsm == 1 ? 1 : gsm == 2 ? 3 : 0;
    r.gsmModuleType = gsm == 1 ? 9 : gsm == 2 ? 1 : 0;
    // This field takes two bits where hardware 116 uses one, so every later field sits one bit
    // higher: iridium moves from 27 to 28, and rf868 from 31 to 32. That last bit needs the full
    // 64-bit word.
    const std::uint32_t wifi = bitField(w, 26, 2);
    r.wifi = pick(wifi, 0, 3, 1, 0);
    r.wifiAntenna = nonZero(wifi, 1);
    r.iridium = bitValue(w, 28);
    r.sim = bitValue(w, 29);
    r.caps = static_cast<u8>(bitField(w, 30, 2));
    r.rf868 = bitValue(w, 32);
}

void setSpec(CapabilityRecord& r, DeviceSpecHw130 layout) {
    const std::uint64_t w = layout.word;
    r.signaling = 1;
    r.thermometer = bitValue(w, 0);
    r.mems = bitValue(w, 1);
    r.gnss = r.gnssAntenna = bitValue(w, 2);
    r.gsm = r.gsmAntenna = bitValue(w, 3);
    // Covers bits 4-17, so the fields below start at bit 18.
    decodeGen2Peripherals(r, w, 4);
    r.autoinformer = bitValue(w, 18);
    if (bitSet(w, 19)) r.wifi = 2;
    r.wifiAntenna = bitValue(w, 19);
    r.ble = r.bleAntenna = bitValue(w, 20);
    r.rf868 = bitValue(w, 21);
    r.usbPower = bitValue(w, 22);
    r.sim = bitValue(w, 23);
}

void setSpec(CapabilityRecord& r, DeviceSpecHw131 layout) {
    const std::uint64_t w = layout.word;
    // Both types are fixed for this layout and are set even when the gnss and gsm bits are clear,
    // so check those fields for presence, not the types.
    r.gnssModuleType = 1;
    r.gsmModuleType = 9;
    r.thermometer = bitValue(w, 0);
    r.mems = bitValue(w, 1);
    r.gnss = bitValue(w, 2);
    r.gsm = bitValue(w, 3);
    r.flash = bitValue(w, 4);
    r.can[0] = bitValue(w, 5);
    r.battery = bitValue(w, 6);
    r.usbPower = bitValue(w, 7);
}

void setSpec(CapabilityRecord& r, DeviceSpecHw150 layout) { decodeHw150Family(r, layout.word, Hw150Family::Hw150); }
void setSpec(CapabilityRecord& r, DeviceSpecHw153 layout) { decodeHw150Family(r, layout.word, Hw150Family::Hw153); }

void setSpec(CapabilityRecord& r, DeviceSpecHw151 layout) {
    // The name is read only for Hw155, so an empty one changes nothing here.
    decodeHw151Family(r, layout.word, Hw151Family::Hw151, {});
}

void setSpec(CapabilityRecord& r, DeviceSpecHw152 layout) {
    decodeHw151Family(r, layout.word, Hw151Family::Hw152, {});
}

void setSpec(CapabilityRecord& r, DeviceSpecHw155 layout, std::string_view internalName) {
    decodeHw151Family(r, layout.word, Hw151Family::Hw155, internalName);
}

void setSpec(CapabilityRecord& r, DeviceSpecHw156 layout, std::string_view internalName) {
    decodeHw156Family(r, layout.word, Hw156Family::Hw156, internalName);
}

// Only the Hw156 branch looks at the name; Gen6 and Gen7 take their module types from the word.
void setSpec(CapabilityRecord& r, DeviceSpecGen6 layout) { decodeHw156Family(r, layout.word, Hw156Family::Gen6, {}); }
void setSpec(CapabilityRecord& r, DeviceSpecGen7 layout) { decodeHw156Family(r, layout.word, Hw156Family::Gen7, {}); }

void setSpec(CapabilityRecord& r, DeviceSpecHw158 layout, std::string_view internalName) {
    using namespace legacy_models;
    const std::uint64_t w = layout.word;
    setGen3Constants(r);
    r.mems = nonZero(bitField(w, 0, 2), 1);
    r.gnss = bitValue(w, 2);
    if (bitSet(w, 2)) r.gnssModuleType = matchesModelName(internalName, kHw158GnssType4Models) ? 4 : 1;
    r.gnssAntenna = antenna2(bitField(w, 3, 2));
    // The code only says that a module is present; the model name decides which one. The
    // kHw158CatMModels list is tested first and so wins for a name in both lists.
    if (bitField(w, 5, 3) != 0) {
        if (matchesModelName(internalName, kHw158CatMModels)) {
            r.gsm = 0x0D;
            r.gsmModuleType = 7;
        } else if (matchesModelName(internalName, kHw158LteModels)) {
            r.gsm = 0x07;
            r.gsmModuleType = 8;
        } else {
            // For a name in neither list the module type stays 0.
            r.gsm = 0x01;
        }
    }
    r.gsmAntenna = antenna2(bitField(w, 8, 2));
    if (bitSet(w, 10)) setInputs(r, 0, 5, 1);
    if (bitSet(w, 11)) r.outputs = 0x000F;
    r.internalMemory = internalMemory2(bitField(w, 12, 2));
    r.rs485 = bitValue(w, 14);
    // Bits 31-32 say which CAN bus is FD capable.
    const std::uint32_t fdBus = bitField(w, 31, 2);
    decodePairA(r, bitField(w, 15, 2), 6, 0x2, fdBus == 2 ? 2 : 1);
    decodePairB(r, bitField(w, 17, 2), 8, 0x1);
    if (bitSet(w, 19)) r.can[0] = fdBus == 1 ? 2 : 1;
    r.battery = battery2(bitField(w, 20, 2));
    r.oneWire = bitValue(w, 22);
    r.sdEmmc = pick(bitField(w, 23, 2), 0, 8, 2, 0);
    r.voice = bitValue(w, 25);
    r.autoinformer = bitValue(w, 26);
    r.wifi = nonZero(bitField(w, 27, 2), 3);
    r.ble = r.bleAntenna = bitValue(w, 29);
    r.sim = bitValue(w, 30);
}

void setSpec(CapabilityRecord& r, DeviceSpecHw164 layout) {
    const std::uint64_t w = layout.word;
    // Set one by one instead of through setGen3Constants, because this layout reads flash from the
    // word and leaves signaling untouched.
    r.thermometer = 1;
    r.usbPower = 1;
    // Codes 1 to 5 each become a single bit, so code 4 gives 8; codes 6 and 7 give 0.
    static constexpr u8 kSimByCode[8] = {0, 1, 2, 4, 8, 16, 0, 0};
    r.sim = kSimByCode[bitField(w, 0, 3)];
    r.gnss = bitValue(w, 3);
    r.gnssAntenna = static_cast<u8>(bitField(w, 4, 2));
    // This and several other fields here are stored as read, with no table between, so the word's
    // codes are the record's values.
    r.gsm = static_cast<u8>(bitField(w, 6, 3));
    r.gsmAntenna = static_cast<u8>(bitField(w, 9, 2));
    if (bitSet(w, 11)) setInputs(r, 0, 5, 1);
    if (bitSet(w, 12)) r.outputs = 0x000F;
    r.flash = static_cast<u8>(bitField(w, 13, 2));
    r.rs485 = bitValue(w, 15);
    decodePairA(r, bitField(w, 16, 2), 6, 0x2);
    decodePairB(r, bitField(w, 18, 2), 8, 0x1);
    r.can[0] = bitValue(w, 20);
    r.battery = static_cast<u8>(bitField(w, 21, 2));
    r.oneWire = bitValue(w, 23);
    r.rf868 = bitValue(w, 24);
    r.voice = bitValue(w, 25);
    r.autoinformer = bitValue(w, 26);
    r.wifi = static_cast<u8>(bitField(w, 27, 2));
    r.ble = bitValue(w, 29);
    r.mems = static_cast<u8>(bitField(w, 30, 2));
    // Codes 1 to 4 give 8, 2, 3 and 4. The field occupies bits 32-34, above the low half of the
    // word.
    static constexpr u8 kSdEmmcByCode[8] = {0, 8, 2, 3, 4, 0, 0, 0};
    r.sdEmmc = kSdEmmcByCode[bitField(w, 32, 3)];
}

void setSpec(CapabilityRecord& r, DeviceSpecHw170 layout) {
    const std::uint64_t w = layout.word;
    decodeHw170Common(r, w);
    // Read before the fields that depend on it. With bits 8, 12 and 13 set rs485 is 2; clear bit
    // 12 and it is 1 whatever bit 13 says. CAN needs both its own bit and this one.
    const bool mode = bitSet(w, 12);
    if (bitSet(w, 6)) r.outputs = mode && bitSet(w, 14) ? 0x0003 : 0x0001;
    if (bitSet(w, 7)) r.internalMemory = 2;
    if (bitSet(w, 8)) r.rs485 = mode && bitSet(w, 13) ? 2 : 1;
    if (bitSet(w, 9) && mode) r.can[0] = 1;
    r.battery = bitValue(w, 10);
    r.oneWire = bitValue(w, 11);
    r.sim = bitValue(w, 15);
}

void setSpec(CapabilityRecord& r, DeviceSpecHw171 layout) {
    const std::uint64_t w = layout.word;
    decodeHw170Common(r, w);
    // Memory takes two bits here, which pushes the mode bit up from 12 to 13. The mode alone now
    // widens the outputs, and bit 14 selects the second RS-485 port instead.
    const bool mode = bitSet(w, 13);
    if (bitSet(w, 6)) r.outputs = mode ? 0x0003 : 0x0001;
    r.internalMemory = internalMemory2(bitField(w, 7, 2));
    if (bitSet(w, 9)) r.rs485 = mode && bitSet(w, 14) ? 2 : 1;
    if (bitSet(w, 10) && mode) r.can[0] = 1;
    r.battery = bitValue(w, 11);
    r.oneWire = bitValue(w, 12);
    r.sim = bitValue(w, 15);
}

void setSpec(CapabilityRecord& r, DeviceSpecHw190 layout) {
    const std::uint64_t w = layout.word;
    setGen3Constants(r);
    r.mems = bitValue(w, 0);
    r.gnss = r.gnssAntenna = r.ble = r.bleAntenna = bitValue(w, 1);
    // Overlaps bit 1, read just above, so an odd value means that bit is set and selects gsm 1
    // with type 11. Value 2 gives gsm 8 with type 7, while 4 and 6 give gsm 8 with no type.
    const std::uint32_t module = bitField(w, 1, 3);
    const bool odd = (module & 1u) != 0;
    r.gsm = odd ? 1 : module != 0 ? 8 : 0;
    r.gsmAntenna = nonZero(module, 1);
    r.gsmModuleType = odd ? 11 : module == 2 ? 7 : 0;
    r.gnssModuleType = odd ? 6 : module == 2 ? 1 : 0;
    for (int n = 0; n < 3; ++n) {
        r.inputs[n] = bitValue(w, 4 + n);
    }
    // Same scheme as hardware 171 with the bits moved: 15 is the mode, and 16 selects the second
    // RS-485 port only while the mode is on.
    const bool mode = bitSet(w, 15);
    if (bitSet(w, 7)) r.outputs = mode ? 0x0003 : 0x0001;
    r.internalMemory = internalMemory2(bitField(w, 8, 2));
    if (bitSet(w, 10)) r.rs485 = mode && bitSet(w, 16) ? 2 : 1;
    if (bitSet(w, 11) && mode) r.can[0] = 1;
    r.battery = bitValue(w, 12);
    r.oneWire = bitValue(w, 13);
    r.sim = bitValue(w, 17);
}

}  // namespace kestrin
