// The trait registry: each trait on a hand-set record, registry order, name lookup, decoded cores.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "lib/Kestrin/core/KestrinCore.h"

namespace kestrin {
namespace {

// What a trait predicate may read: the record, the words and the boot generation.
struct CoreState {
    // Each row sets only the fields it needs, so the rest must start at zero. The near miss with
    // an empty setter expects an empty list and would show a default that is not zero.
    CapabilityRecord record;
    SpecV1 specV1;
    SpecV2 specV2;
    // Kept beside the record because one trait reads it directly: the "fs" row sets only this
    // field, to 9, and expects "fs" from an otherwise blank state.
    std::int32_t bootGen = 0;

    // Hands the record over ready-made instead of decoding it from the words, so a row can pair
    // fields and words freely, such as voice 8 with a V1 word of 1. The fourth argument stays 0
    // for these rows.
    KestrinCore core() const { return KestrinCore(record, specV1, specV2, 0, bootGen); }
};

// Turns a list into one string so that a single comparison checks both which names are present and
// their order. An empty list gives "", and there is no leading or trailing space, so expected
// strings must be written the same way.
std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        text += (text.empty() ? "" : " ") + name;
    }
    return text;
}

// A row with a name is counted and looked up through checkTrait; a row without one is checked only
// by its list. A second state for a trait that already has a row therefore goes in with an empty
// name, or the count against the registry no longer matches.
struct TraitCase {
    std::string trait;  // "" for a state that makes no trait true
    std::function<void(CoreState&)> set;
    // The complete list in registry order, separated by single spaces, including traits that the
    // state makes true as a side effect: mems 1 gives "mems acc", not just "acc".
    std::string expectedList;
};

// One row per trait: a hand-set state that makes it true, and the whole list that state
// gives, so a predicate reading the wrong field shows up as a wrong list. Near misses follow.
std::vector<TraitCase> traitCases() {
    // Values are picked to separate neighbouring predicates. Mems 3 has both low bits and gives
    // acc and gyro, while 1 and 2 give one each. Module type 5 gives only gnssbds, 2 adds gnssgal,
    // and 13 adds gnssdefreb. Input kind 7 is non-zero but neither a voltage nor a current kind,
    // so it yields "ins in13" alone.
    std::vector<TraitCase> cases = {
        {"therm", [](CoreState& s) { s.record.thermometer = 1; }, "therm"},
        {"mems", [](CoreState& s) { s.record.mems = 3; }, "mems acc gyro"},
        {"acc", [](CoreState& s) { s.record.mems = 1; }, "mems acc"},
        {"gyro", [](CoreState& s) { s.record.mems = 2; }, "mems gyro"},
        {"gnss", [](CoreState& s) { s.record.gnss = 5; }, "gnss"},
        {"gnssant", [](CoreState& s) { s.record.gnssAntenna = 3; }, "gnssant gnssantext"},
        {"gnssantext", [](CoreState& s) { s.record.gnssAntenna = 2; }, "gnssant gnssantext"},
        {"gnssantint", [](CoreState& s) { s.record.gnssAntenna = 1; }, "gnssant gnssantint"},
        {"gnssgal", [](CoreState& s) { s.record.gnssModuleType = 2; }, "gnssgal gnssbds"},
        {"gnssbds", [](CoreState& s) { s.record.gnssModuleType = 5; }, "gnssbds"},
        {"gnssdefreb", [](CoreState& s) { s.record.gnssModuleType = 13; }, "gnssgal gnssbds gnssdefreb"},
        {"gsm", [](CoreState& s) { s.record.gsm = 0x10; }, "gsm"},
        {"gsm2g", [](CoreState& s) { s.record.gsm = 0x1; }, "gsm gsm2g"},
        {"gsm3g", [](CoreState& s) { s.record.gsm = 0x2; }, "gsm gsm3g"},
        {"gsm4g", [](CoreState& s) { s.record.gsm = 0x4; }, "gsm gsm4g"},
        {"gsm4glte", [](CoreState& s) { s.record.gsm = 0x8; }, "gsm gsm4glte"},
        {"gsmant", [](CoreState& s) { s.record.gsmAntenna = 3; }, "gsmant gsmantext"},
        {"gsmantext", [](CoreState& s) { s.record.gsmAntenna = 2; }, "gsmant gsmantext"},
        {"gsmantin", [](CoreState& s) { s.record.gsmAntenna = 1; }, "gsmant gsmantin"},
        {"ins", [](CoreState& s) { s.record.inputs[13] = 7; }, "ins in13"},
    };
    // Kind 1 counts as a voltage input, so for n = 5 the list is "ins in5 involt5". The lambda
    // captures n by value because it runs long after the loop has ended; a reference would dangle.
    for (int n = 0; n < kInputCount; ++n) {
        const std::string i = std::to_string(n);
        cases.push_back({"in" + i, [n](CoreState& s) { s.record.inputs[n] = 1; }, "ins in" + i + " involt" + i});
    }
    // Kind 3 is the current kind and must not also report a voltage: n = 5 gives "ins in5 incur5".
    for (int n = 0; n < kInputCount; ++n) {
        const std::string i = std::to_string(n);
        cases.push_back({"incur" + i, [n](CoreState& s) { s.record.inputs[n] = 3; }, "ins in" + i + " incur" + i});
    }
    // Kind 2 gives the same list as kind 1, but it needs rows of its own because the involt traits
    // are registered separately and each must be named once.
    for (int n = 0; n < kInputCount; ++n) {
        const std::string i = std::to_string(n);
        cases.push_back({"involt" + i, [n](CoreState& s) { s.record.inputs[n] = 2; }, "ins in" + i + " involt" + i});
    }
    // Bit 15 lies above the numbered output traits, which end at out13. The mask is non-zero, so
    // "outs" holds while no numbered trait does.
    cases.push_back({"outs", [](CoreState& s) { s.record.outputs = 0x8000; }, "outs"});
    // The numbered output traits run over the same range as the inputs, although the mask has 16
    // bits, so kInputCount is the bound here too.
    for (int n = 0; n < kInputCount; ++n) {
        const std::string i = std::to_string(n);
        // One bit per row, from 0x0001 for out0 to 0x2000 for out13. The shift is done in unsigned
        // int and the cast narrows it back to the 16-bit field without losing a bit.
        cases.push_back({"out" + i, [n](CoreState& s) { s.record.outputs = static_cast<std::uint16_t>(1u << n); },
                         "outs out" + i});
    }
    // Several rows show one field feeding several traits. A CAN value of 2 adds canfd and its
    // numbered form, while 1, 3 and 4 give only the plain ones. In sdEmmc, 8 gives sd and 4 gives
    // emmc, and 0x10 gives neither, yet all three also give sdhc and fs. With a V2 main word of 1,
    // voice 0x5 passes, but 0x1 and 0x8 do not.
    const std::vector<TraitCase> rest = {
        {"flash", [](CoreState& s) { s.record.flash = 4; }, "flash"},
        {"archive", [](CoreState& s) { s.record.internalMemory = 7; }, "archive"},
        {"rs485", [](CoreState& s) { s.record.rs485 = 4; }, "rs485"},
        {"rs4850", [](CoreState& s) { s.record.rs485 = 1; }, "rs485 rs4850"},
        {"rs4851", [](CoreState& s) { s.record.rs485 = 2; }, "rs485 rs4851"},
        {"rs232", [](CoreState& s) { s.record.rs232 = 4; }, "rs232"},
        {"rs2320", [](CoreState& s) { s.record.rs232 = 1; }, "rs232 rs2320"},
        {"rs2321", [](CoreState& s) { s.record.rs232 = 2; }, "rs232 rs2321"},
        {"can", [](CoreState& s) { s.record.can[2] = 3; }, "can can2"},
        {"can0", [](CoreState& s) { s.record.can[0] = 1; }, "can can0"},
        {"can1", [](CoreState& s) { s.record.can[1] = 1; }, "can can1"},
        {"can2", [](CoreState& s) { s.record.can[2] = 1; }, "can can2"},
        {"canfd", [](CoreState& s) { s.record.can[1] = 2; }, "can can1 canfd canfd1"},
        {"canfd0", [](CoreState& s) { s.record.can[0] = 2; }, "can can0 canfd canfd0"},
        {"canfd1", [](CoreState& s) { s.record.can[1] = 2; }, "can can1 canfd canfd1"},
        {"canfd2", [](CoreState& s) { s.record.can[2] = 2; }, "can can2 canfd canfd2"},
        {"battery", [](CoreState& s) { s.record.battery = 3; }, "battery"},
        {"1wire", [](CoreState& s) { s.record.oneWire = 1; }, "1wire"},
        {"sdhc", [](CoreState& s) { s.record.sdEmmc = 0x10; }, "sdhc fs"},
        {"sd", [](CoreState& s) { s.record.sdEmmc = 8; }, "sdhc sd fs"},
        {"emmc", [](CoreState& s) { s.record.sdEmmc = 4; }, "sdhc emmc fs"},
        {"fs", [](CoreState& s) { s.bootGen = 9; }, "fs"},
        {"sound", [](CoreState& s) { s.record.autoinformer = 3; }, "sound autoinfo"},
        {"voice", [](CoreState& s) { s.specV1.word = 1; s.record.voice = 8; }, "sound voice"},
        {"autoinfo", [](CoreState& s) { s.record.autoinformer = 1; }, "sound autoinfo"},
        {"wifi", [](CoreState& s) { s.record.wifi = 4; }, "wifi"},
        {"wifihub", [](CoreState& s) { s.record.wifi = 1; }, "wifi wifihub"},
        {"wificlient", [](CoreState& s) { s.record.wifi = 2; }, "wifi wificlient"},
        {"wifiantext", [](CoreState& s) { s.record.wifiAntenna = 2; }, "wifiantext"},
        {"wifiantint", [](CoreState& s) { s.record.wifiAntenna = 1; }, "wifiantint"},
        {"ble", [](CoreState& s) { s.record.ble = 7; }, "ble"},
        {"bleantext", [](CoreState& s) { s.record.bleAntenna = 2; }, "bleantext"},
        {"bleantint", [](CoreState& s) { s.record.bleAntenna = 1; }, "bleantint"},
        {"iridium", [](CoreState& s) { s.record.iridium = 1; }, "iridium"},
        {"usbpower", [](CoreState& s) { s.record.usbPower = 1; }, "usbpower"},
        {"caps", [](CoreState& s) { s.record.caps = 3; }, "caps"},
        {"simchip", [](CoreState& s) { s.record.sim = 1; }, "simchip"},
        {"esim", [](CoreState& s) { s.record.sim = 0x10; }, "esim"},
        {"rf868", [](CoreState& s) { s.record.rf868 = 1; }, "rf868"},
        {"conn", [](CoreState& s) { s.record.connector = 4; }, "conn"},
        {"conn0", [](CoreState& s) { s.record.connector = 1; }, "conn conn0"},
        {"conn1", [](CoreState& s) { s.record.connector = 2; }, "conn conn1"},
        {"sign", [](CoreState& s) { s.record.signaling = 1; }, "sign"},
        {"mesh", [](CoreState& s) { s.record.lora = 1; }, "mesh"},

        // Near misses: states close to a trait that must not make it true.
        {"", [](CoreState&) {}, ""},
        {"", [](CoreState& s) { s.record.mems = 4; }, ""},
        {"", [](CoreState& s) { s.record.gnssAntenna = 5; }, ""},
        {"", [](CoreState& s) { s.record.gsmAntenna = 5; }, ""},
        {"", [](CoreState& s) { s.record.gnssModuleType = 3; }, ""},
        {"", [](CoreState& s) { s.record.wifiAntenna = 3; }, ""},
        {"", [](CoreState& s) { s.record.bleAntenna = 3; }, ""},
        {"", [](CoreState& s) { s.record.sim = 0x20; }, ""},
        {"", [](CoreState& s) { s.record.connector = 0x80; }, "conn"},
        {"", [](CoreState& s) { s.record.can[0] = 4; }, "can can0"},
        {"", [](CoreState& s) { s.record.gnssModuleType = 14; }, "gnssgal gnssbds"},
        {"", [](CoreState& s) { s.record.gnssAntenna = 4; }, "gnssant gnssantext gnssantint"},
        {"", [](CoreState& s) { s.record.gsmAntenna = 4; }, "gsmant gsmantext gsmantin"},
        {"", [](CoreState& s) { s.record.outputs = 0x4000; }, "outs"},
        // Voice on a current device needs both boards' voice parts; without words, never.
        {"", [](CoreState& s) { s.specV2.main = 1; s.record.voice = 0x5; }, "sound voice"},
        {"", [](CoreState& s) { s.specV2.main = 1; s.record.voice = 0x1; }, ""},
        {"", [](CoreState& s) { s.specV2.main = 1; s.record.voice = 0x8; }, ""},
        {"", [](CoreState& s) { s.specV2.shield = 0x5000; s.record.voice = 0xF; }, ""},
        {"", [](CoreState& s) { s.record.voice = 0xF; }, ""},
    };
    // The order of rows does not matter, since each carries its own state and is looked up by
    // name. Only the names inside an expected list must follow the registry.
    cases.insert(cases.end(), rest.begin(), rest.end());
    return cases;
}

// Checks each row in two ways that must agree: the lookup by name says yes, and the full list
// contains exactly the expected names. The list catches a predicate that is true too often, which
// the lookup alone would miss.
TEST(TraitRegistry, EveryTraitOnAHandSetRecord) {
    // Counts only rows that name a trait, because near misses would push the total past the
    // registry size.
    std::size_t traitRows = 0;
    for (const TraitCase& c : traitCases()) {
        // A fresh state for each row keeps fields set by one row from leaking into the next.
        CoreState state;
        c.set(state);
        // Must come after the setter, since the core is built from the field values as they are at
        // this point.
        const KestrinCore core = state.core();
        // Near misses have no name to print, so a failure is identified by the list the row
        // expected.
        const std::string label = c.trait.empty() ? "near miss giving [" + c.expectedList + "]" : c.trait;
        if (!c.trait.empty()) {
            ++traitRows;
            EXPECT_TRUE(core.checkTrait(c.trait)) << label;
        }
        EXPECT_EQ(joined(core.getTraitsList()), c.expectedList) << label;
    }
    // The table above must keep one row for every registered trait.
    EXPECT_EQ(traitRows, KestrinCore::getTraitsRegistry().size());
}

// Pins the whole order, because getTraitsList reports in it and the expected lists of the other
// tests rely on it. Inserting or moving a trait means changing this text as well as the trait
// table.
TEST(TraitRegistry, NamesInRegistryOrder) {
    std::vector<std::string> names;
    for (const KestrinCore::Trait& trait : KestrinCore::getTraitsRegistry()) {
        names.emplace_back(trait.name);
    }
    std::string expected = "therm mems acc gyro gnss gnssant gnssantext gnssantint gnssgal gnssbds gnssdefreb gsm gsm2g "
                           "gsm3g gsm4g gsm4glte gsmant gsmantext gsmantin ins";
    // Each family runs through all its numbers before the next begins: in0 to in13, then incur0 to
    // incur13, then involt0 to involt13. The literal 14 keeps this expectation independent of
    // kInputCount.
    for (const char* family : {"in", "incur", "involt"}) {
        for (int n = 0; n < 14; ++n) expected += " " + std::string(family) + std::to_string(n);
    }
    expected += " outs";
    for (int n = 0; n < 14; ++n) expected += " out" + std::to_string(n);
    expected += " flash archive rs485 rs4850 rs4851 rs232 rs2320 rs2321 can can0 can1 can2 canfd canfd0 canfd1 canfd2 "
                "battery 1wire sdhc sd emmc fs sound voice autoinfo wifi wifihub wificlient wifiantext wifiantint ble "
                "bleantext bleantint iridium usbpower caps simchip esim rf868 conn conn0 conn1 sign mesh";
    EXPECT_EQ(joined(names), expected);
    // The sum is 20 names up to "ins", 42 for the three input families, 1 for "outs", 14 numbered
    // outputs and 44 in the tail. The joined text alone could not tell one name containing a space
    // from two names.
    EXPECT_EQ(names.size(), 121u);
}

// Only letter case is forgiven. Surrounding spaces are not trimmed, and both a prefix ("ther") and
// a longer word ("thermx") fail, so the whole name has to match.
TEST(TraitRegistry, LookupIgnoresAsciiCaseOnly) {
    CoreState state;
    state.record.thermometer = 1;
    // With all 16 bits set, the false answers for out14 and out15 come from there being no such
    // traits, not from clear bits.
    state.record.outputs = 0xFFFF;
    state.record.oneWire = 1;
    const KestrinCore core = state.core();
    struct {
        const char* name;
        bool expected;
    } const cases[] = {
        {"therm", true}, {"THERM", true},   {"tHeRm", true},  {"therm ", false}, {" therm", false},
        {"", false},     {"out13", true},   {"OUT13", true},  {"out14", false},  {"out15", false},
        {"1WIRE", true}, {"outs", true},    {"ther", false},  {"thermx", false}, {"unknown", false},
    };
    // The quotes in the message make the empty name and the ones with a leading or trailing space
    // readable.
    for (const auto& c : cases) {
        EXPECT_EQ(core.checkTrait(c.name), c.expected) << "'" << c.name << "'";
    }
    // The explicit length 6 keeps the NUL as part of the name. Without it the string would end at
    // the NUL and equal "therm", which is true here. A comparison that stops at the first NUL
    // would fail this check.
    EXPECT_FALSE(core.checkTrait(std::string("therm\0", 6)));
}

// These cores go through the decoding constructor, which takes a generation and words, instead of
// receiving a ready record.
TEST(TraitRegistry, DecodedCoresListTheirTraits) {
    // Generation 9 boards report a file system even with an empty record.
    EXPECT_EQ(joined(KestrinCore(9, 0, SpecV2{0x100, 0}).getTraitsList()), "fs");
    // All-zero words are not an empty device: at generation 4 they still decode to three traits.
    EXPECT_EQ(joined(KestrinCore(4, 0, SpecV2{0, 0}).getTraitsList()), "therm usbpower sign");
    // The same words at generation 9 add only "fs", which appears between therm and usbpower
    // because the list follows registry order, not the order of discovery.
    EXPECT_EQ(joined(KestrinCore(9, 0, SpecV2{0, 0}).getTraitsList()), "therm fs usbpower sign");
    // A default-constructed core differs from one decoded from zero words, as it has no traits at
    // all.
    EXPECT_TRUE(KestrinCore().getTraitsList().empty());
}

}  // namespace
}  // namespace kestrin
