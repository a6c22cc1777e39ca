// Decoding of current devices' two words, every layout and shield table, and the core's version texts.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <utility>

#include "lib/Kestrin/core/KestrinCore.h"
#include "tests/kestrin/RecordText.h"

namespace kestrin {
namespace {

using testing::describe;

// A current word: a 12-bit version and feature fields given by their spec bit positions.
std::uint64_t currentWord(std::uint64_t version, std::initializer_list<std::pair<int, std::uint64_t>> fields = {}) {
    // The version fills the low 12 bits and field positions count from bit 12, so {15, 1} lands on
    // bit 27 and currentWord(1, {{15, 1}}) is 0x8000001. The version is not masked, so it must
    // stay below 4096; a larger one would spill into the feature fields.
    return version | (testing::word(fields) << 12);
}

// A row of the decoding table. The generation belongs to the row because the same word can decode
// differently: version 2 with {1, 1}, {16, 1} and {19, 4} gives can=200 on generation 4 and
// can=201 on generation 5.
struct CurrentCase {
    const char* label;
    std::int32_t bootGen;
    std::uint64_t main;
    // Zero means no shield. Where both words are set, a decoded shield replaces the main board's
    // modules: main version 48 with {5, 1} gives gnss=1 and gsm=7, but shield 2048 without
    // features removes both and leaves flash=3. Shield 2073 is not decoded, so there the main
    // board's modules stay.
    std::uint64_t shield;
    // Fields that are zero do not appear in the text, so an empty string means that nothing was
    // decoded. The whole text is compared, so a field set by mistake fails a row just as a missing
    // one does.
    const char* expected;
};

// What generation 4 reports for a main word of zero: version 0 is a known layout, so these three
// fields are set without any feature bit. The generation 6 and 8 layouts below do not report sign.
constexpr const char* kBoard = "therm=1 usb=1 sign=1";

// Rows are grouped by layout, and neighbouring layouts place the same feature differently. Shield
// S reads ble at 12, its antenna at 15 and sim at 17, while S2 has a wider voice field at 11 and
// so reads them at 13, 16 and 18. A row copied to another layout therefore needs its positions
// worked out again.
const CurrentCase kCurrentCases[] = {
    // Boot generations without current words.
    {"generation 3", 3, currentWord(1, {{15, 1}}), 0, ""},
    {"generation 7", 7, currentWord(1, {{15, 1}}), 0, ""},
    {"unknown main version", 4, currentWord(5, {{15, 1}}), 0, ""},

    // Layout M1 (main versions 1-3).
    {"m1 every row", 4,
     currentWord(1, {{3, 1}, {5, 2}, {7, 3}, {9, 1}, {11, 3}, {13, 2}, {15, 1}, {16, 1}, {17, 1}, {18, 1}, {19, 1},
                     {22, 2}, {25, 3}, {28, 1}, {29, 2}, {31, 1}, {33, 2}, {35, 1}, {37, 1}}),
     0,
     "therm=1 mems=3 in=33221122330000 out=0x000F flash=2 mem=4 rs485=1 can=100 battery=2 oneWire=1 sdEmmc=8 "
     "voice=1 autoinf=2 wifi=3 wifiAnt=2 usb=1 sign=1 lora=1"},
    {"m1 can FD", 4, currentWord(2, {{1, 1}, {16, 1}, {19, 4}}), 0, "therm=1 can=200 usb=1 sign=1"},
    {"m1 can FD with third bus on generation 5", 5, currentWord(2, {{1, 1}, {16, 1}, {19, 4}}), 0,
     "therm=1 can=201 usb=1 sign=1"},
    {"m1 third bus without the first", 5, currentWord(3, {{2, 1}, {19, 4}}), 0, "therm=1 can=001 usb=1 sign=1"},
    {"m1 pins as rs232", 4, currentWord(1, {{3, 2}, {5, 1}, {22, 4}, {25, 4}, {33, 3}, {35, 2}}), 0,
     "therm=1 mems=1 flash=4 rs232=3 sdEmmc=2 usb=1 sign=1"},
    {"m1 pins 6-7 as can, codes 3", 4, currentWord(3, {{5, 3}, {7, 1}, {9, 2}, {19, 7}, {22, 5}, {33, 1}, {35, 3}}),
     0, "therm=1 mems=1 mem=2 can=010 battery=3 sdEmmc=3 wifiAnt=1 usb=1 sign=1"},

    // Layout M0 (main versions 0 and 4).
    {"m0 empty main word", 4, 0, 0, kBoard},
    {"m0 every row", 4,
     currentWord(4, {{3, 2}, {5, 1}, {7, 2}, {9, 2}, {11, 1}, {12, 1}, {13, 1}, {14, 1}, {15, 1}, {16, 1}, {18, 1},
                     {20, 1}, {22, 1}, {23, 3}, {25, 2}, {27, 1}, {29, 3}}),
     0,
     "therm=1 mems=1 in=11111111110000 out=0x000F flash=4 mem=3 rs485=1 can=100 battery=3 oneWire=1 sdEmmc=3 "
     "voice=1 autoinf=3 wifi=3 wifiAnt=1 usb=1 sign=1"},
    {"m0 can FD and rs232 pins on generation 5", 5, currentWord(0, {{1, 1}, {13, 1}, {16, 2}, {18, 2}, {20, 2}}), 0,
     "therm=1 rs232=3 can=201 usb=1 sign=1"},
    {"m0 pins 6-7 as can", 4, currentWord(0, {{18, 3}}), 0, "therm=1 can=010 usb=1 sign=1"},

    // Layout M48 (main versions 48 and 49).
    {"m48 every row", 4,
     currentWord(48, {{3, 2}, {5, 2}, {7, 1}, {9, 1}, {10, 1}, {11, 1}, {12, 1}, {14, 1}, {15, 1}, {17, 1}, {19, 1},
                      {21, 1}, {22, 2}, {24, 1}, {25, 1}, {27, 1}, {28, 1}, {29, 3}, {31, 1}, {32, 1}}),
     0,
     "therm=1 mems=1 gnss=2 gnssAnt=3 gsm=7 gsmAnt=3 in=11111111110000 out=0x000F flash=3 mem=3 rs485=1 can=100 "
     "battery=3 oneWire=1 sdEmmc=8 voice=1 autoinf=1 wifi=3 ble=1 bleAnt=1 iridium=1 usb=1 sim=1 sign=1 "
     "gsmType=13 gnssType=7"},
    {"m48 buses on generation 5", 5,
     currentWord(49, {{2, 1}, {5, 3}, {7, 2}, {12, 2}, {15, 2}, {17, 3}, {19, 2}, {21, 1}, {22, 1}, {25, 2}}), 0,
     "therm=1 gnss=3 gnssAnt=3 gsm=7 gsmAnt=3 flash=3 rs232=1 can=211 battery=2 sdEmmc=2 usb=1 sign=1 gnssType=8"},
    {"m48 gnss 1 and pins 6-7 as rs232", 4, currentWord(48, {{5, 1}, {17, 2}}), 0,
     "therm=1 gnss=1 gnssAnt=3 gsm=7 gsmAnt=3 flash=3 rs232=2 usb=1 sign=1 gnssType=4"},

    // Shield layouts S and S2.
    {"shield S low codes", 4, 0, currentWord(2048, {{0, 1}, {3, 1}, {5, 1}, {9, 1}, {11, 1}, {12, 1}, {15, 1}, {17, 1}}),
     "therm=1 gnss=1 gnssAnt=1 gsm=1 gsmAnt=1 voice=4 ble=1 bleAnt=1 usb=1 sim=1 sign=1 gsmType=11 gnssType=4 "
     "bleType=1"},
    {"shield S keeps the main board's voice", 4, currentWord(0, {{22, 1}}),
     currentWord(2048, {{3, 2}, {9, 2}, {12, 2}, {15, 2}, {17, 3}}),
     "therm=1 gnssAnt=3 gsmAnt=3 voice=1 ble=2 bleAnt=2 usb=1 sim=4 sign=1 bleType=3"},
    {"shield S2 moves voice, ble and sim up", 4, 0, currentWord(2052, {{11, 2}, {13, 3}, {16, 1}, {18, 2}}),
     "therm=1 voice=8 ble=3 bleAnt=1 usb=1 sim=2 sign=1 bleType=2"},
    {"shield S2 for 2064", 4, 0, currentWord(2064, {{11, 1}}), "therm=1 voice=4 usb=1 sign=1"},
    {"shield S overwrites the main board's modules", 4, currentWord(48, {{5, 1}}), currentWord(2048),
     "therm=1 flash=3 usb=1 sign=1"},
    {"shield 2073 leaves the main board alone", 4, currentWord(48, {{5, 1}, {27, 1}}),
     currentWord(2073, {{0, 7}, {5, 3}, {11, 1}}),
     "therm=1 gnss=1 gnssAnt=3 gsm=7 gsmAnt=3 flash=3 voice=1 usb=1 sign=1 gnssType=4"},

    // Generation 9: the generation 4 words without card, autoinformer and hub.
    {"generation 4 reference", 4, currentWord(1, {{29, 1}, {31, 1}, {35, 1}}), 0,
     "therm=1 sdEmmc=8 autoinf=1 wifi=3 usb=1 sign=1"},
    {"generation 9 drops card, autoinformer and hub", 9, currentWord(1, {{29, 1}, {31, 1}, {35, 1}}), 0,
     "therm=1 wifi=2 usb=1 sign=1"},

    // Generations 6 and 8: one board word.
    {"gen6 unknown version", 6, currentWord(100, {{0, 1}}), 0, ""},
    {"gen6 336 every row", 6,
     currentWord(336, {{0, 1}, {2, 3}, {4, 1}, {6, 3}, {8, 2}, {10, 2}, {13, 1}, {15, 2}, {17, 3}, {19, 1}, {21, 1},
                       {23, 2}, {25, 2}, {27, 1}, {28, 1}, {29, 1}, {30, 2}, {32, 1}, {33, 2}, {35, 1}, {36, 1},
                       {37, 1}, {39, 2}}),
     0,
     "therm=1 mems=1 gnss=3 gnssAnt=3 gsm=4 gsmAnt=1 in=22330000000033 out=0x300F flash=2 mem=7 rs485=1 rs232=3 "
     "can=100 battery=3 oneWire=1 sdEmmc=8 voice=1 autoinf=1 wifi=3 ble=2 bleAnt=1 usb=1 sim=2 gsmType=17 "
     "gnssType=14 bleType=2"},
    {"gen8 339 codes", 8, currentWord(339, {{2, 1}, {6, 3}, {10, 3}, {23, 3}, {30, 1}, {39, 1}}), 0,
     "therm=1 gnss=3 gsm=5 flash=1 mem=2 can=010 ble=1 bleAnt=1 usb=1 sim=1 gsmType=18 gnssType=13 bleType=1"},
    {"gen6 512 codes", 6, currentWord(512, {{2, 2}, {6, 1}, {10, 1}, {30, 3}, {37, 2}}), 0,
     "therm=1 gnss=1 gsm=1 flash=1 mem=4 sdEmmc=2 ble=3 bleAnt=1 usb=1 gsmType=11 gnssType=6"},
    {"gen6 513 codes", 6, currentWord(513, {{6, 2}, {10, 4}}), 0,
     "therm=1 gnss=2 gsm=1 flash=1 bleAnt=1 usb=1 gsmType=9 gnssType=12"},
    {"gen6 gsm code 6 is none", 6, currentWord(337, {{10, 6}}), 0, "therm=1 flash=1 bleAnt=1 usb=1"},
    {"gen6 514 shared pins, outputs from the upper group", 6, currentWord(514, {{17, 3}, {19, 1}}), 0,
     "therm=1 in=11111100001100 out=0x0C00 flash=1 bleAnt=1 usb=1"},
    {"gen6 514 extra pins, outputs from the lower group, no can", 6,
     currentWord(514, {{15, 1}, {21, 1}, {23, 1}, {25, 1}, {28, 1}}), 0,
     "therm=1 in=11000011110011 out=0x0083 flash=1 bleAnt=1 usb=1"},
    {"gen6 514 can with rs232 pins", 6, currentWord(514, {{17, 1}, {19, 1}, {21, 1}, {25, 2}, {28, 1}}), 0,
     "therm=1 in=11110000000000 out=0x000F flash=1 rs232=1 can=100 bleAnt=1 usb=1"},
};

TEST(CurrentSpecDecoder, DecodesEveryLayout) {
    for (const CurrentCase& c : kCurrentCases) {
        // The SpecV2 argument selects the decoding of current words; a SpecV1 argument would
        // select the legacy layouts for the same generation number. The hardware version is 0 in
        // each row, so the result varies with the generation and the two words alone.
        const KestrinCore core(c.bootGen, 0, SpecV2{c.main, c.shield});
        // EXPECT lets the loop go on after a mismatch, so one run reports each failing row, and
        // the label tells which one it was.
        EXPECT_EQ(describe(core.record()), c.expected) << c.label;
    }
}

// Sweeps the complete range of two shield fields: gnss takes bits 0-2 and gsm bits 5-8, so the
// loops end at 7 and 15. One value more would spill into the antenna fields at 3 and 9.
TEST(CurrentSpecDecoder, ShieldModuleTables) {
    // Indexed by the gnss code. The code itself is stored unchanged in gnss, and only the module
    // type goes through a table; codes 2 and 7 share module 6.
    const std::int32_t gnssModules[8] = {0, 4, 6, 2, 13, 14, 9, 6};
    for (std::uint64_t value = 0; value < 8; ++value) {
        // A main word of zero sets no gnss or gsm, so whatever is read back here comes from the
        // shield.
        const KestrinCore core(4, 0, SpecV2{0, currentWord(2048, {{0, value}})});
        EXPECT_EQ(core.record().gnss, value);
        EXPECT_EQ(core.record().gnssModuleType, gnssModules[value]) << "gnss code " << value;
    }
    // Indexed by the gsm code. Codes 3, 4 and 5 all give 0x7 and differ only in their module, 8,
    // 13 or 14, so both tables have to be checked. Codes 10 to 15 have no meaning and must leave
    // both values at zero.
    const std::uint8_t gsm[16] = {0, 0x1, 0x9, 0x7, 0x7, 0x7, 0x1, 0x9, 0x9, 0x9, 0, 0, 0, 0, 0, 0};
    const std::int32_t gsmModules[16] = {0, 11, 7, 8, 13, 14, 9, 15, 16, 18, 0, 0, 0, 0, 0, 0};
    for (std::uint64_t value = 0; value < 16; ++value) {
        const KestrinCore core(4, 0, SpecV2{0, currentWord(2048, {{5, value}})});
        EXPECT_EQ(core.record().gsm, gsm[value]) << "gsm code " << value;
        EXPECT_EQ(core.record().gsmModuleType, gsmModules[value]) << "gsm code " << value;
    }
}

// Pins the edges of the accepted shield versions: 2072 decodes and 2073 does not, 2082 does not
// and 2083 does, and 2112 stands between two rejected neighbours. A change to the accepted
// versions has to move these rows as well.
TEST(CurrentSpecDecoder, ShieldVersionsThatDecode) {
    struct {
        std::uint64_t version;
        bool decodes;
    } const cases[] = {
        {0, false},    {2047, false}, {2048, true},  {2051, true},  {2052, true},  {2053, true},
        {2063, true},  {2064, true},  {2065, true},  {2072, true},  {2073, false}, {2082, false},
        {2083, true},  {2105, true},  {2106, false}, {2111, false}, {2112, true},  {2113, false},
    };
    for (const auto& c : cases) {
        // The gnss code 1 serves as a probe. Without it gnss would be zero for accepted versions
        // too, and the check below could not tell them from rejected ones.
        const KestrinCore core(4, 0, SpecV2{0, currentWord(c.version, {{0, 1}})});
        EXPECT_EQ(core.record().gnss != 0, c.decodes) << "shield version " << c.version;
    }
}

TEST(CurrentSpecDecoder, DecodersAddToTheRecordWithoutClearingIt) {
    KestrinCore core(4, 0, SpecV2{});
    // Runs the decoder again on a core that already holds the board fields from its empty words.
    // Main version 1 reads bit 15 as the outputs, which adds out=0x000F to the text.
    core.initFromSpecV2(SpecV2{currentWord(1, {{15, 1}}), 0});
    EXPECT_EQ(describe(core.record()), "therm=1 out=0x000F usb=1 sign=1");
    // The words a core was built from do not change when it decodes others.
    EXPECT_EQ(core.specV2(), SpecV2{});
}

// Covers the three texts for current, legacy and default cores, including which parts are left out
// when a word or its feature bits are zero.
TEST(KestrinCoreTexts, VersionTexts) {
    struct {
        const char* label;
        KestrinCore core;
        // Upper-case hex, as version:features for the main word and then the same for the shield.
        // 0x1030 splits into version 030 and features 1. The shield part needs feature bits of its
        // own, so 0x802 adds nothing while 0x5802 adds 802:5. With an empty main word the text is
        // just 0, whatever the shield holds. A legacy word is printed whole, without a split.
        const char* text;
        const char* mainVersion;
        // Zero-padded to four digits, and empty when there is no shield word. It appears even
        // where the text above omits the shield: 0x802 still gives 0802.
        const char* shieldVersion;
    } const cases[] = {
        {"empty words", KestrinCore(4, 0, SpecV2{0, 0}), "0", "0000", ""},
        {"shield without feature bits", KestrinCore(4, 0, SpecV2{0x1030, 0x802}), "030:1", "0030", "0802"},
        {"shield with feature bits", KestrinCore(4, 0, SpecV2{0x1030, 5 * 4096 + 0x802}), "030:1:802:5", "0030",
         "0802"},
        {"wide feature bits", KestrinCore(4, 0, SpecV2{0x123456789ABCULL, 0}), "ABC:123456789", "0ABC", ""},
        {"all ones", KestrinCore(4, 0, SpecV2{~0ULL, ~0ULL}), "FFF:FFFFFFFFFFFFF:FFF:FFFFFFFFFFFFF", "0FFF", "0FFF"},
        {"shield alone", KestrinCore(4, 0, SpecV2{0, 0x5802}), "0", "0000", "0802"},
        {"legacy word", KestrinCore(3, 150, SpecV1{0x1A}, ""), "1A", "0000", ""},
        {"legacy word all ones", KestrinCore(3, 150, SpecV1{~0ULL}, ""), "FFFFFFFFFFFFFFFF", "0000", ""},
        {"default core", KestrinCore(), "0", "0000", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.core.toString(), c.text) << c.label;
        EXPECT_EQ(c.core.mainVersion(), c.mainVersion) << c.label;
        EXPECT_EQ(c.core.shieldVersion(), c.shieldVersion) << c.label;
    }
}

// A core is valid when its record has some non-zero byte, not when its words are non-zero. Zero
// words on generation 4 are valid because the board fields get set, while all ones on generation 1
// are invalid because nothing decodes them.
TEST(KestrinCoreTexts, Validity) {
    EXPECT_TRUE(KestrinCore(4, 0, SpecV2{0, 0}).isValid());
    EXPECT_FALSE(KestrinCore(6, 0, SpecV2{currentWord(100), 0}).isValid());
    EXPECT_FALSE(KestrinCore(8, 0, SpecV2{currentWord(100), 0}).isValid());
    EXPECT_FALSE(KestrinCore(1, 0, SpecV2{~0ULL, ~0ULL}).isValid());
    // Hardware 131 sets its gsm and gnss module types even for an empty word, which is enough to
    // make the record non-zero.
    EXPECT_TRUE(KestrinCore(2, 131, SpecV1{0}, "").isValid());
    EXPECT_FALSE(KestrinCore(2, 999, SpecV1{~0ULL}, "").isValid());
    EXPECT_FALSE(KestrinCore().isValid());
    // Only the last byte set still counts: validity looks at all 100 bytes.
    CapabilityRecord lastByte;
    // On a little-endian machine this value leaves the lower bytes of the field zero and sets its
    // highest one, so a check that stops early would miss it.
    lastByte.bleModuleType = 0x01000000;
    // The record is handed in ready-made, with empty words and zero numbers beside it, so that
    // single byte alone decides the result.
    EXPECT_TRUE(KestrinCore(lastByte, {}, {}, 0, 0).isValid());
}

// Names are numbered from 1. For each kind the last known number and the one after it are checked,
// 14 and 15 for gnss, so a new module has to move the upper bound here too.
TEST(KestrinCoreTexts, ModuleNames) {
    EXPECT_EQ(KestrinCore::gnssModuleTypeName(1), "U-blox EVA-M8");
    EXPECT_EQ(KestrinCore::gnssModuleTypeName(10), "LOCOSYS MC-1612-DG");
    EXPECT_EQ(KestrinCore::gnssModuleTypeName(14), "SIM65M-C");
    EXPECT_EQ(KestrinCore::gnssModuleTypeName(15), "");
    EXPECT_EQ(KestrinCore::gnssModuleTypeName(0), "");
    // Module types are signed, so a negative number must be turned away before it is used to look
    // up a name.
    EXPECT_EQ(KestrinCore::gnssModuleTypeName(-1), "");
    EXPECT_EQ(KestrinCore::gsmModuleTypeName(1), "SARA-U201");
    EXPECT_EQ(KestrinCore::gsmModuleTypeName(12), "NeoWayN15");
    EXPECT_EQ(KestrinCore::gsmModuleTypeName(18), "A7682E");
    EXPECT_EQ(KestrinCore::gsmModuleTypeName(19), "");
    EXPECT_EQ(KestrinCore::bleModuleTypeName(1), "SIM868E");
    EXPECT_EQ(KestrinCore::bleModuleTypeName(3), "DA14585");
    EXPECT_EQ(KestrinCore::bleModuleTypeName(4), "");
}

}  // namespace
}  // namespace kestrin
