// The typed capability queries where they differ from traits, and input units and defaults.
#include <gtest/gtest.h>

#include <functional>

#include "lib/Kestrin/core/KestrinCore.h"

namespace kestrin {
namespace {

// Builds a core from a blank record changed by the setter. The words are separate and default to
// zero, so a query that reads the words can be tested with an empty setter, and one that reads the
// record without any words.
KestrinCore withRecord(const std::function<void(CapabilityRecord&)>& set, SpecV2 words = {}) {
    // Must start out zeroed, since the setters touch only the fields under test.
    CapabilityRecord record;
    set(record);
    // The V1 word and the boot generation stay zero, so an answer can depend only on the record
    // and the given V2 words.
    return KestrinCore(record, SpecV1{}, words, 0, 0);
}

// The typed queries that answer differently from the trait of the same subject.
TEST(TypedQueries, WhereTheyDifferFromTraits) {
    // The antenna rows show the main difference: code 4 makes both the internal and the external
    // trait true, while the typed queries deny both and only the combined one agrees. Mems 4
    // satisfies hasMems but gives no trait. Output 15 answers here though it has no numbered
    // trait. For a mask one shared bit is enough: 0x0300 matches outputs 0x0100, and 0x0200 does
    // not.
    struct {
        const char* label;
        KestrinCore core;
        // Holds either a pointer to a member function, which std::function calls on the core
        // passed in, or a lambda where the query needs an argument or several queries are
        // combined.
        std::function<bool(const KestrinCore&)> query;
        bool expected;
    } const cases[] = {
        {"hasMems counts any bit", withRecord([](auto& r) { r.mems = 4; }), &KestrinCore::hasMems, true},
        {"combined antenna is not internal", withRecord([](auto& r) { r.gnssAntenna = 4; }),
         &KestrinCore::hasGnssIntAnt, false},
        {"combined antenna is not external", withRecord([](auto& r) { r.gnssAntenna = 4; }),
         &KestrinCore::hasGnssExtAnt, false},
        {"combined antenna", withRecord([](auto& r) { r.gnssAntenna = 4; }), &KestrinCore::hasGnssCombinedAnt, true},
        {"FAKRA", withRecord([](auto& r) { r.gnssAntenna = 2; }), &KestrinCore::hasGnssExtAntFAKRA, true},
        {"SMA", withRecord([](auto& r) { r.gnssAntenna = 3; }), &KestrinCore::hasGnssExtAntSMA, true},
        {"gsm SMA", withRecord([](auto& r) { r.gsmAntenna = 3; }), &KestrinCore::hasGsmExtAntSMA, true},
        {"gsm combined not internal", withRecord([](auto& r) { r.gsmAntenna = 4; }), &KestrinCore::hasGsmIntAnt,
         false},
        {"input pair needs both", withRecord([](auto& r) { r.inputs[8] = 1; }), &KestrinCore::hasInputs89, false},
        {"input pair", withRecord([](auto& r) { r.inputs[8] = r.inputs[9] = 3; }), &KestrinCore::hasInputs89, true},
        {"output 15", withRecord([](auto& r) { r.outputs = 0x8000; }),
         [](const KestrinCore& c) { return c.hasOutput(15); }, true},
        {"output 16 does not exist", withRecord([](auto& r) { r.outputs = 0xFFFF; }),
         [](const KestrinCore& c) { return c.hasOutput(16); }, false},
        {"output mask", withRecord([](auto& r) { r.outputs = 0x0100; }),
         [](const KestrinCore& c) { return c.hasOutputs(std::uint16_t{0x0300}); }, true},
        {"output mask miss", withRecord([](auto& r) { r.outputs = 0x0100; }),
         [](const KestrinCore& c) { return c.hasOutputs(std::uint16_t{0x0200}); }, false},
        {"input 14 does not exist", withRecord([](auto& r) { r.inputs[13] = 1; }),
         [](const KestrinCore& c) { return c.hasInput(14) || c.hasInputCurrent(14) || c.hasInputVoltage(14); },
         false},
        {"huge input index", withRecord([](auto& r) { r.inputs[0] = 1; }),
         [](const KestrinCore& c) { return c.hasInput(~0ULL); }, false},
        {"battery 320", withRecord([](auto& r) { r.battery = 1; }), &KestrinCore::hasBattery320, true},
        {"battery 2000", withRecord([](auto& r) { r.battery = 3; }), &KestrinCore::hasBattery2000, true},
        {"eSIM 3", withRecord([](auto& r) { r.sim = 0x8; }), &KestrinCore::hasESIM3, true},
        {"eSIM 4", withRecord([](auto& r) { r.sim = 0x10; }), &KestrinCore::hasESIM4, true},
        {"metal caps", withRecord([](auto& r) { r.caps = 1; }), &KestrinCore::hasCapsMetal, true},
        {"caps code 3 is neither", withRecord([](auto& r) { r.caps = 3; }),
         [](const KestrinCore& c) { return c.hasCapsMetal() || c.hasCapsPlastic(); }, false},
        {"boards connection", withRecord([](auto&) {}, SpecV2{0x1001, 0x802}), &KestrinCore::isBoardsConnection, true},
        {"shield feature bits", withRecord([](auto&) {}, SpecV2{0x1001, 0x1802}), &KestrinCore::isBoardsConnection,
         false},
        {"serial prefix", withRecord([](auto&) {}, SpecV2{0x5002, 0x810}), &KestrinCore::isSNPrefixBeforeIMEI, true},
        {"serial prefix needs version 2", withRecord([](auto&) {}, SpecV2{0x5003, 0x810}),
         &KestrinCore::isSNPrefixBeforeIMEI, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.query(c.core), c.expected) << c.label;
    }
}

// Unit and defaults both follow from the kind stored for an input, so three inputs with kinds 1, 2
// and 3 cover them. The remaining inputs stay at kind 0.
TEST(TypedQueries, InputUnitsAndDefaults) {
    const KestrinCore core = withRecord([](CapabilityRecord& r) {
        r.inputs[0] = 1;
        r.inputs[1] = 2;
        r.inputs[2] = 3;
    });
    // Kinds 1 and 2 share the millivolt unit although their analog defaults differ, 9000 against
    // 4000 in the first value.
    EXPECT_EQ(core.dimensionInput(0), "mV");
    EXPECT_EQ(core.dimensionInput(1), "mV");
    EXPECT_EQ(core.dimensionInput(2), "uA");
    // An input of kind 0 has no unit. Index 14, one past the last input, gives the same empty
    // answer instead of reading beyond the array.
    EXPECT_EQ(core.dimensionInput(3), "");
    EXPECT_EQ(core.dimensionInput(14), "");

    // Kind and mode together choose the row. Input 2 has kind 3 and gives 3000 and 7000 pairs in
    // Discrete mode, four distinct values in Analog, and 12500 four times in Other. An index out
    // of range gives zeros, and a mode value of 7 gives the same result as Other.
    struct {
        std::uint64_t index;
        HandleMode mode;
        InputDefaults expected;
    } const cases[] = {
        {14, HandleMode::Discrete, {{0, 0, 0, 0}}},
        {2, HandleMode::Discrete, {{3000, 3000, 7000, 7000}}},
        {2, HandleMode::Analog, {{7000, 25000, 0, 5000}}},
        {1, HandleMode::Analog, {{4000, 12000, 0, 2000}}},
        {0, HandleMode::Analog, {{9000, 33000, 0, 8000}}},
        {2, HandleMode::Other, {{12500, 12500, 12500, 12500}}},
        {0, HandleMode::Other, {{6000, 6000, 6000, 6000}}},
        {0, static_cast<HandleMode>(7), {{6000, 6000, 6000, 6000}}},
    };
    for (const auto& c : cases) {
        const InputDefaults got = core.defaultValueInput(c.index, c.mode);
        // HandleMode is a scoped enum with no implicit conversion to a number, so the message
        // needs the cast.
        EXPECT_EQ(got, c.expected) << "input " << c.index << " mode " << static_cast<int>(c.mode);
        // Checked separately so that a non-zero value is reported under its own name, for the
        // out-of-range index too.
        EXPECT_EQ(got.reserved, 0);
    }
}

}  // namespace
}  // namespace kestrin
