// Decoding of older devices' one word: every layout, the layout choice and model-name matching.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "lib/Kestrin/core/KestrinCore.h"
#include "tests/kestrin/RecordText.h"

namespace kestrin {
namespace {

using testing::describe;
using testing::word;

// A row of the legacy table. Generation and hardware version choose the layout, the word supplies
// the bits, and for some layouts the model name settles the module types. The same word can
// therefore mean different things or nothing: 0x60 on generation 2 gives one input with hardware
// 101 and an empty record with hardware 119. When a row fails, check the layout choice first and
// the bit positions second.
struct LegacyCase {
    const char* label;
    // Decides how the hardware version is used. Generations 2 and 3 look for particular versions
    // and leave gaps, such as 115 and 163. Generation 6 splits a range in two, and generation 7
    // takes any version, even 9999 or -5. Generations 4 and 5 have no legacy layout, so their rows
    // expect an empty record although the word is 0xFFFF.
    std::int32_t bootGen;
    // Signed, because negative versions are part of the rules: -1 is unknown on generation 6 but
    // accepted on generation 7. The rows sit on both sides of each limit. On generation 6,
    // versions 0 and 59 give two outputs, 60 and 335 give four, and 336 gives nothing, so a limit
    // that is off by one fails at least one row.
    std::int32_t hardVer;
    // The raw word, with positions counted from bit 0. Unlike a current word it carries no version
    // in its low bits. word({{10, 1}}) is 0x400, and a wider field takes its value at its lowest
    // position, so {7, 3} sets bits 7 and 8. Zero is a real input and not a missing one: on
    // hardware 110 it still gives sign=1, and on 131 it gives two module types.
    std::uint64_t spec;
    // Layouts compare the name in two ways. Hardware 155 wants the exact text: Tessarwind K4Q.1.22
    // gives gnssType=4, while the same name in lower case or with a suffix gives 1. Hardware 156
    // also accepts other letter case for its later models, as the upper-case K4Q.3.1 row shows,
    // but its 0.83 gnss type is exact and is lost once a suffix follows. An empty name matches no
    // model, so types that depend on it stay out of the text.
    const char* internalName;
    // Zero fields are left out, and an empty string means that no layout was found. The in= text
    // has one digit per input, first input on the left, so in=00000011000000 stands for inputs 6
    // and 7. out= is a bit mask in hex, with 0x000F for four outputs.
    const char* expected;
};

// Every layout with words that between them reach each row of its bit table, plus the layout
// choice by generation and hardware version. Expected values are worked out from the tables.
const LegacyCase kLegacyCases[] = {
    // Layout choice: generation 2.
    {"hw100 chosen for 101", 2, 101, 0x60, "", "in=10000000000000 sign=1"},
    {"hw100 chosen for 120", 2, 120, 0x60, "", "in=10000000000000 sign=1"},
    {"hw100 chosen for 124", 2, 124, 0x60, "", "in=10000000000000 sign=1"},
    {"gen 2 hardware 119 unknown", 2, 119, 0x60, "", ""},
    {"gen 2 hardware 125 unknown", 2, 125, 0x60, "", ""},
    {"hw110 chosen for 114", 2, 114, 0, "", "sign=1"},
    {"gen 2 hardware 115 unknown", 2, 115, 0, "", ""},
    {"gen 2 hardware 150 unknown", 2, 150, 0, "", ""},
    // Layout choice: generation 3.
    {"hw156 chosen for 157", 3, 157, 0x1, "", "therm=1 flash=2 usb=1 sim=1 sign=1"},
    {"hw156 chosen for 159", 3, 159, 0x1, "", "therm=1 flash=2 usb=1 sim=1 sign=1"},
    {"hw156 chosen for 162", 3, 162, 0x1, "", "therm=1 flash=2 usb=1 sim=1 sign=1"},
    {"gen 3 hardware 163 unknown", 3, 163, 0x1, "", ""},
    {"gen 3 hardware 165 unknown", 3, 165, 0x1, "", ""},
    {"gen 3 hardware 172 unknown", 3, 172, 0x1, "", ""},
    {"gen 3 hardware 191 unknown", 3, 191, 0x1, "", ""},
    {"gen 3 hardware 100 unknown", 3, 100, 0x1, "", ""},
    // Layout choice: generations 6 and 7 (Gen6 has two outputs, Gen7 four).
    {"gen6 layout up to 59", 6, 59, word({{10, 1}}), "", "therm=1 out=0x0003 flash=2 usb=1 sign=1"},
    {"gen6 layout from 0", 6, 0, word({{10, 1}}), "", "therm=1 out=0x0003 flash=2 usb=1 sign=1"},
    {"gen7 layout from 60", 6, 60, word({{10, 1}}), "", "therm=1 out=0x000F flash=2 usb=1 sign=1"},
    {"gen7 layout up to 335", 6, 335, word({{10, 1}}), "", "therm=1 out=0x000F flash=2 usb=1 sign=1"},
    {"gen 6 hardware 336 unknown", 6, 336, word({{10, 1}}), "", ""},
    {"gen 6 negative hardware unknown", 6, -1, word({{10, 1}}), "", ""},
    {"gen 7 any hardware", 7, 9999, word({{10, 1}}), "", "therm=1 out=0x000F flash=2 usb=1 sign=1"},
    {"gen 7 negative hardware", 7, -5, word({{10, 1}}), "", "therm=1 out=0x000F flash=2 usb=1 sign=1"},
    {"gen 4 has no legacy word", 4, 100, 0xFFFF, "", ""},
    {"gen 5 has no legacy word", 5, 150, 0xFFFF, "", ""},

    // DeviceSpecHw100.
    {"hw100 empty word", 2, 100, 0, "", "sign=1"},
    {"hw100 single bits", 2, 100, 0x1F, "", "mems=1 gnss=1 gnssAnt=1 gsm=1 gsmAnt=1 oneWire=1 iridium=1 sign=1"},
    {"hw100 bits 5 and 6: input", 2, 100, 0x60, "", "in=10000000000000 sign=1"},
    {"hw100 bits 6 and 7: output", 2, 100, 0xC0, "", "out=0x0001 sign=1"},
    {"hw100 bit 5 alone", 2, 100, 0x20, "", "sign=1"},

    // DeviceSpecHw110.
    {"hw110 every row", 2, 110,
     word({{0, 1}, {2, 2}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 3}, {11, 1}, {12, 1}, {13, 3}, {16, 1}, {17, 1},
           {18, 1}, {19, 2}, {22, 1}, {23, 1}, {24, 1}, {25, 1}, {26, 1}, {27, 3}, {29, 1}}),
     "",
     "therm=1 mems=1 gnss=1 gnssAnt=3 gsm=3 gsmAnt=2 in=11111100000000 out=0x000F mem=7 rs485=1 rs232=3 can=100 "
     "battery=3 oneWire=1 sdEmmc=8 voice=1 autoinf=1 wifi=2 wifiAnt=2 usb=1 caps=3 sim=1 rf868=1 sign=1"},
    {"hw110 antennas need their modules", 2, 110, word({{0, 3}, {2, 3}, {8, 4}, {13, 2}, {19, 1}, {23, 1}}), "",
     "gsm=3 gsmAnt=1 mem=4 battery=2 sdEmmc=8 sign=1"},
    {"hw110 low codes", 2, 110, word({{7, 1}, {8, 1}, {13, 1}, {19, 3}}), "",
     "gnss=1 gnssAnt=1 gsm=1 gsmAnt=1 mem=1 sign=1"},
    {"hw110 gsm code 5 keeps the antenna", 2, 110, word({{8, 5}, {13, 4}}), "", "gsmAnt=1 sign=1"},

    // DeviceSpecHw116.
    {"hw116 every row", 2, 116,
     word({{0, 1}, {2, 2}, {4, 1}, {5, 1}, {6, 1}, {7, 3}, {9, 3}, {12, 1}, {13, 1}, {14, 2}, {17, 1}, {18, 1},
           {19, 1}, {20, 1}, {23, 1}, {24, 1}, {25, 1}, {26, 1}, {27, 1}, {28, 1}, {29, 2}, {31, 1}}),
     "",
     "therm=1 mems=1 gnss=3 gnssAnt=3 gsm=3 gsmAnt=2 in=11110000000000 out=0x000F flash=2 mem=4 rs485=1 rs232=3 "
     "can=100 battery=2 oneWire=1 sdEmmc=8 voice=1 wifi=1 wifiAnt=1 iridium=1 usb=1 caps=2 sim=1 rf868=1 sign=1 "
     "gsmType=1 gnssType=4"},
    {"hw116 other codes", 2, 116, word({{0, 2}, {2, 1}, {7, 1}, {9, 2}, {14, 1}, {20, 2}}), "",
     "gnss=1 gnssAnt=2 gsm=1 gsmAnt=3 flash=2 mem=1 battery=3 sign=1 gsmType=9 gnssType=2"},
    {"hw116 codes without meaning", 2, 116, word({{0, 3}, {7, 2}, {9, 5}, {14, 3}, {20, 3}}), "",
     "gnss=2 flash=2 sign=1 gsmType=9"},

    // DeviceSpecHw117.
    {"hw117 own rows", 2, 117,
     word({{7, 1}, {9, 2}, {24, 1}, {25, 1}, {26, 1}, {28, 1}, {29, 1}, {30, 3}, {32, 1}}), "",
     "gnss=1 gsm=3 flash=2 sdEmmc=8 voice=1 wifi=3 wifiAnt=1 iridium=1 caps=3 sim=1 rf868=1 sign=1 gsmType=1 "
     "gnssType=2"},
    {"hw117 other codes", 2, 117, word({{7, 3}, {9, 1}, {12, 1}, {26, 2}, {30, 2}}), "",
     "gnss=3 gsm=1 in=11110000000000 flash=2 wifi=1 wifiAnt=1 caps=2 sign=1 gsmType=9"},
    {"hw117 wifi code 3", 2, 117, word({{9, 3}, {26, 3}}), "", "flash=2 wifiAnt=1 sign=1"},

    // DeviceSpecHw130.
    {"hw130 every row", 2, 130,
     word({{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 3}, {9, 1}, {10, 1}, {11, 1}, {12, 2}, {15, 1}, {16, 1},
           {17, 1}, {18, 1}, {19, 1}, {20, 1}, {21, 1}, {22, 1}, {23, 1}}),
     "",
     "therm=1 mems=1 gnss=1 gnssAnt=1 gsm=1 gsmAnt=1 in=11111100000000 out=0x000F mem=7 rs485=1 rs232=3 can=100 "
     "battery=3 oneWire=1 sdEmmc=8 voice=1 autoinf=1 wifi=2 wifiAnt=1 ble=1 bleAnt=1 usb=1 sim=1 rf868=1 sign=1"},
    {"hw130 memory 1 battery 1", 2, 130, word({{6, 1}, {12, 1}}), "", "mem=1 battery=2 sign=1"},
    {"hw130 memory 2 battery 3", 2, 130, word({{6, 2}, {12, 3}}), "", "mem=4 sign=1"},

    // DeviceSpecHw131.
    {"hw131 empty word is still valid", 2, 131, 0, "", "gsmType=9 gnssType=1"},
    {"hw131 every bit", 2, 131, 0xFF, "",
     "therm=1 mems=1 gnss=1 gsm=1 flash=1 can=100 battery=1 usb=1 gsmType=9 gnssType=1"},

    // DeviceSpecHw150 and DeviceSpecHw153.
    {"hw150 every row", 3, 150,
     word({{0, 1}, {1, 2}, {3, 3}, {5, 1}, {6, 1}, {7, 1}, {9, 1}, {10, 1}, {12, 1}, {14, 1}, {15, 1}, {17, 1},
           {18, 1}, {19, 1}, {20, 1}, {21, 2}, {23, 1}, {24, 1}, {25, 1}}),
     "",
     "therm=1 mems=1 gnss=2 gnssAnt=1 gsm=1 gsmAnt=1 in=11111111110000 out=0x000F flash=2 mem=2 rs485=1 can=100 "
     "battery=2 oneWire=1 sdEmmc=8 voice=1 autoinf=1 wifi=3 wifiAnt=1 ble=1 bleAnt=1 usb=1 sim=1 rf868=1 sign=1 "
     "gsmType=9 gnssType=1"},
    {"hw150 pairs as rs232", 3, 150, word({{7, 3}, {10, 3}, {12, 2}, {15, 2}}), "",
     "therm=1 flash=2 mem=7 rs232=3 battery=3 usb=1 sign=1"},
    {"hw150 pair A as can", 3, 150, word({{7, 2}, {10, 2}, {15, 3}}), "",
     "therm=1 flash=2 mem=4 can=010 usb=1 sign=1"},
    {"hw153 pair A inputs 6-7, pair B rs232 0", 3, 153, word({{10, 1}, {12, 2}}), "",
     "therm=1 in=00000011000000 flash=2 rs232=1 usb=1 sign=1"},
    {"hw153 pair A rs232 1, pair B inputs 8-9", 3, 153, word({{10, 3}, {12, 1}}), "",
     "therm=1 in=00000000110000 flash=2 rs232=2 usb=1 sign=1"},

    // DeviceSpecHw151, DeviceSpecHw152 and DeviceSpecHw155.
    {"hw151 every row", 3, 151,
     word({{0, 1}, {1, 1}, {2, 2}, {4, 3}, {7, 1}, {9, 1}, {10, 1}, {11, 3}, {13, 1}, {14, 1}, {16, 1}, {18, 1},
           {19, 1}, {21, 1}, {22, 1}, {23, 1}, {24, 1}, {25, 1}, {27, 1}, {28, 1}, {29, 1}}),
     "",
     "therm=1 mems=1 gnss=1 gnssAnt=3 gsm=6 gsmAnt=1 in=11111111110000 out=0x000F flash=2 mem=7 rs485=1 can=100 "
     "battery=2 oneWire=1 sdEmmc=8 voice=1 autoinf=1 wifi=3 wifiAnt=1 ble=1 bleAnt=1 usb=1 sim=1 rf868=1 sign=1 "
     "gsmType=3 gnssType=1"},
    {"hw151 gsm 6 and rs232 pairs", 3, 151, word({{2, 1}, {4, 6}, {7, 2}, {14, 3}, {16, 2}}), "",
     "therm=1 gnssAnt=1 gsm=9 gsmAnt=3 flash=2 rs232=3 usb=1 sign=1 gsmType=6"},
    {"hw151 gsm 7 is none", 3, 151, word({{4, 7}}), "", "therm=1 flash=2 usb=1 sign=1"},
    {"hw151 gsm 4 and pair A can", 3, 151, word({{4, 4}, {14, 2}}), "",
     "therm=1 gsm=5 flash=2 can=010 usb=1 sign=1 gsmType=4"},
    {"hw151 gsm 1", 3, 151, word({{4, 1}}), "", "therm=1 gsm=3 flash=2 usb=1 sign=1 gsmType=1"},
    {"hw151 gsm 2", 3, 151, word({{4, 2}}), "", "therm=1 gsm=3 flash=2 usb=1 sign=1 gsmType=2"},
    {"hw151 gsm 5", 3, 151, word({{4, 5}}), "", "therm=1 gsm=4 flash=2 usb=1 sign=1 gsmType=5"},
    {"hw152 gsm 2 and pairs as inputs", 3, 152, word({{1, 1}, {4, 2}, {14, 1}, {16, 1}}), "",
     "therm=1 gnss=1 gsm=1 in=00000011110000 flash=2 usb=1 sign=1 gsmType=12 gnssType=1"},
    {"hw152 gsm 1 and pair A rs232", 3, 152, word({{4, 1}, {14, 3}}), "",
     "therm=1 gsm=1 flash=2 rs232=2 usb=1 sign=1 gsmType=9"},
    {"hw152 layout for 154", 3, 154, word({{4, 5}, {16, 2}}), "", "therm=1 gsm=1 flash=2 rs232=1 usb=1 sign=1"},
    {"hw155 exact model name", 3, 155, word({{1, 1}}), "Tessarwind K4Q.1.22",
     "therm=1 gnss=1 flash=2 usb=1 sign=1 gnssType=4"},
    {"hw155 model name in lower case", 3, 155, word({{1, 1}}), "tessarwind k4q.1.22",
     "therm=1 gnss=1 flash=2 usb=1 sign=1 gnssType=1"},
    {"hw155 model name with suffix", 3, 155, word({{1, 1}}), "Tessarwind K4Q.1.22 rev B",
     "therm=1 gnss=1 flash=2 usb=1 sign=1 gnssType=1"},
    {"hw155 gsm as hw151, pairs as hw152", 3, 155, word({{4, 3}, {14, 1}}), "",
     "therm=1 gsm=6 in=00000011000000 flash=2 usb=1 sign=1 gsmType=3"},

    // DeviceSpecHw156, DeviceSpecGen6 and DeviceSpecGen7.
    {"hw156 every row", 3, 156,
     word({{0, 1}, {1, 1}, {2, 2}, {4, 1}, {7, 2}, {9, 1}, {10, 1}, {11, 1}, {13, 1}, {14, 1}, {16, 1}, {18, 1},
           {19, 2}, {21, 1}, {22, 1}, {23, 1}, {24, 1}, {25, 3}, {27, 1}, {28, 2}, {30, 1}}),
     "Tessarwind K4Q.0.12",
     "therm=1 mems=1 gnss=1 gnssAnt=3 gsm=1 gsmAnt=3 in=11111111110000 out=0x000F flash=2 mem=2 rs485=1 can=100 "
     "battery=3 oneWire=1 sdEmmc=8 voice=1 autoinf=1 wifi=3 ble=1 bleAnt=1 usb=1 sim=1 rf868=1 sign=1 gsmType=9 "
     "gnssType=1"},
    {"hw156 later model in upper case", 3, 156, word({{1, 1}, {4, 1}}), "TESSARWIND K4Q.3.1",
     "therm=1 gnss=1 gsm=1 flash=2 usb=1 sign=1 gsmType=11 gnssType=6"},
    {"hw156 model name run on", 3, 156, word({{1, 1}, {4, 1}}), "Tessarwind K4Q.3x",
     "therm=1 gnss=1 gsm=1 flash=2 usb=1 sign=1"},
    {"hw156 exact 0.83", 3, 156, word({{1, 1}, {4, 1}}), "Tessarwind K4Q.0.83",
     "therm=1 gnss=1 gsm=1 flash=2 usb=1 sign=1 gsmType=9 gnssType=4"},
    {"hw156 0.83 with suffix", 3, 156, word({{1, 1}, {4, 1}}), "Tessarwind K4Q.0.83 B",
     "therm=1 gnss=1 gsm=1 flash=2 usb=1 sign=1 gsmType=9"},
    {"hw156 0.8 is not 0.83", 3, 156, word({{1, 1}, {4, 1}}), "Tessarwind K4Q.0.8",
     "therm=1 gnss=1 gsm=1 flash=2 usb=1 sign=1 gsmType=9 gnssType=1"},
    {"hw156 empty model name", 3, 156, word({{1, 1}, {4, 1}}), "", "therm=1 gnss=1 gsm=1 flash=2 usb=1 sign=1"},
    {"hw156 gsm 2 whatever the name", 3, 156, word({{4, 2}}), "", "therm=1 gsm=1 flash=2 usb=1 sign=1 gsmType=12"},
    {"hw156 gsm 3 has no module", 3, 156, word({{4, 3}}), "Tessarwind K4Q.4", "therm=1 gsm=1 flash=2 usb=1 sign=1"},
    {"hw156 pair A can, pair B rs232", 3, 156, word({{11, 3}, {14, 2}, {16, 2}, {28, 3}, {30, 2}}), "",
     "therm=1 mems=1 flash=2 mem=7 rs232=1 can=010 sdEmmc=2 usb=1 sign=1"},
    {"hw156 pair A rs232", 3, 156, word({{2, 1}, {7, 1}, {14, 3}, {19, 1}}), "",
     "therm=1 gnssAnt=1 gsmAnt=1 flash=2 rs232=2 battery=2 usb=1 sign=1"},
    {"gen6 every row", 6, 10,
     word({{0, 1}, {1, 1}, {2, 1}, {4, 1}, {7, 1}, {9, 1}, {10, 1}, {11, 2}, {13, 1}, {14, 1}, {16, 1}, {18, 1},
           {19, 1}, {21, 1}, {22, 1}, {23, 1}, {24, 1}, {25, 2}, {27, 1}, {28, 1}, {30, 2}}),
     "",
     "therm=1 mems=1 gnss=1 gnssAnt=1 gsm=1 gsmAnt=1 in=11110000000000 out=0x0003 flash=2 mem=4 rs485=1 can=100 "
     "battery=2 oneWire=1 sdEmmc=2 voice=1 autoinf=1 wifi=3 ble=1 bleAnt=1 usb=1 sim=1 rf868=1 sign=1 gsmType=11 "
     "gnssType=6"},
    {"gen6 pair A 3 and pair B 2 set both rs232 bits", 6, 10, word({{4, 2}, {14, 3}, {16, 2}}), "",
     "therm=1 gsm=1 flash=2 rs232=3 usb=1 sign=1 gsmType=12"},
    {"gen6 gsm 3, pair A can", 6, 10, word({{4, 3}, {14, 2}}), "", "therm=1 gsm=1 flash=2 can=010 usb=1 sign=1"},
    {"gen7 module codes 1", 7, 0,
     word({{1, 1}, {3, 1}, {4, 3}, {7, 1}, {9, 1}, {10, 1}, {14, 1}, {16, 1}, {25, 1}}), "",
     "therm=1 gnss=1 gnssAnt=4 gsm=5 gsmAnt=4 in=11111111110000 out=0x000F flash=2 wifi=3 usb=1 sign=1 gsmType=16 "
     "gnssType=6"},
    {"gen7 module codes 2", 7, 0, word({{1, 2}, {4, 2}, {25, 2}}), "",
     "therm=1 gnss=2 gsm=1 flash=2 wifi=2 usb=1 sign=1 gsmType=9 gnssType=2"},
    {"gen7 module codes 3", 7, 0, word({{1, 3}, {4, 1}, {25, 3}}), "",
     "therm=1 gnss=3 gsm=1 flash=2 wifi=1 usb=1 sign=1 gsmType=11"},
    {"gen7 gsm 4 is none", 7, 0, word({{4, 4}}), "", "therm=1 flash=2 usb=1 sign=1"},

    // DeviceSpecHw158.
    {"hw158 every row", 3, 158,
     word({{0, 2}, {2, 1}, {3, 2}, {5, 1}, {8, 1}, {10, 1}, {11, 1}, {12, 3}, {14, 1}, {15, 1}, {17, 1}, {19, 1},
           {20, 1}, {22, 1}, {23, 2}, {25, 1}, {26, 1}, {27, 1}, {29, 1}, {30, 1}}),
     "",
     "therm=1 mems=1 gnss=1 gnssAnt=3 gsm=1 gsmAnt=1 in=11111111110000 out=0x000F flash=2 mem=7 rs485=1 can=100 "
     "battery=2 oneWire=1 sdEmmc=2 voice=1 autoinf=1 wifi=3 ble=1 bleAnt=1 usb=1 sim=1 sign=1 gnssType=1"},
    {"hw158 model 1.52", 3, 158, word({{2, 1}, {5, 1}}), "Tessarwind K4Q.1.52",
     "therm=1 gnss=1 gsm=13 flash=2 usb=1 sign=1 gsmType=7 gnssType=4"},
    {"hw158 model 1.5", 3, 158, word({{2, 1}, {5, 1}}), "Tessarwind K4Q.1.5",
     "therm=1 gnss=1 gsm=13 flash=2 usb=1 sign=1 gsmType=7 gnssType=1"},
    {"hw158 model 1.83", 3, 158, word({{2, 1}, {5, 7}}), "tessarwind k4q.1.83 x",
     "therm=1 gnss=1 gsm=7 flash=2 usb=1 sign=1 gsmType=8 gnssType=4"},
    {"hw158 model 1.6", 3, 160, word({{2, 1}, {5, 2}}), "Tessarwind K4Q.1.6",
     "therm=1 gnss=1 gsm=7 flash=2 usb=1 sign=1 gsmType=8 gnssType=1"},
    {"hw158 can 0 as FD", 3, 158, word({{19, 1}, {31, 1}}), "", "therm=1 flash=2 can=200 usb=1 sign=1"},
    {"hw158 FD code 3 is plain CAN", 3, 158, word({{19, 1}, {31, 3}}), "", "therm=1 flash=2 can=100 usb=1 sign=1"},
    {"hw158 can 1 as FD", 3, 158, word({{15, 2}, {31, 2}}), "", "therm=1 flash=2 can=020 usb=1 sign=1"},
    {"hw158 can 1 plain", 3, 161, word({{15, 2}}), "", "therm=1 flash=2 can=010 usb=1 sign=1"},
    {"hw158 pairs as rs232", 3, 160, word({{15, 3}, {17, 2}, {23, 1}}), "",
     "therm=1 flash=2 rs232=3 sdEmmc=8 usb=1 sign=1"},

    // DeviceSpecHw164.
    {"hw164 every row", 3, 164,
     word({{0, 3}, {3, 1}, {4, 3}, {6, 5}, {9, 2}, {11, 1}, {12, 1}, {13, 3}, {15, 1}, {16, 1}, {18, 1}, {20, 1},
           {21, 3}, {23, 1}, {24, 1}, {25, 1}, {26, 1}, {27, 2}, {29, 1}, {30, 3}, {32, 4}}),
     "",
     "therm=1 mems=3 gnss=1 gnssAnt=3 gsm=5 gsmAnt=2 in=11111111110000 out=0x000F flash=3 rs485=1 can=100 "
     "battery=3 oneWire=1 sdEmmc=4 voice=1 autoinf=1 wifi=2 ble=1 usb=1 sim=4 rf868=1"},
    {"hw164 sim 5, card 1, pairs", 3, 164, word({{0, 5}, {16, 2}, {18, 2}, {32, 1}}), "",
     "therm=1 rs232=1 can=010 sdEmmc=8 usb=1 sim=16"},
    {"hw164 sim 4, card 3", 3, 164, word({{0, 4}, {32, 3}}), "", "therm=1 sdEmmc=3 usb=1 sim=8"},
    {"hw164 codes without meaning", 3, 164, word({{0, 6}, {32, 5}}), "", "therm=1 usb=1"},

    // DeviceSpecHw170 and DeviceSpecHw171.
    {"hw170 without mode bit", 3, 170,
     word({{0, 1}, {1, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}, {10, 1}, {11, 1}, {15, 1}}), "",
     "therm=1 mems=1 gnss=1 gnssAnt=1 gsm=1 gsmAnt=1 in=11100000000000 out=0x0001 flash=2 mem=2 rs485=1 battery=1 "
     "oneWire=1 ble=1 bleAnt=1 usb=1 sim=1 sign=1 gsmType=11 gnssType=6"},
    {"hw170 with mode bit", 3, 170, word({{1, 2}, {6, 1}, {8, 1}, {9, 1}, {12, 1}, {13, 1}, {14, 1}}), "",
     "therm=1 gnss=2 gnssAnt=1 gsm=1 gsmAnt=1 out=0x0003 flash=2 rs485=2 can=100 ble=2 bleAnt=1 usb=1 sign=1 "
     "gsmType=10 gnssType=5"},
    {"hw170 mode bit alone", 3, 170, word({{1, 3}, {6, 1}, {8, 1}, {12, 1}}), "",
     "therm=1 gnss=3 gnssAnt=1 gsm=1 gsmAnt=1 out=0x0001 flash=2 rs485=1 ble=3 bleAnt=1 usb=1 sign=1"},
    {"hw171 without mode bit", 3, 171, word({{6, 1}, {7, 3}, {9, 1}, {10, 1}, {11, 1}, {12, 1}, {15, 1}}), "",
     "therm=1 out=0x0001 flash=2 mem=7 rs485=1 battery=1 oneWire=1 usb=1 sim=1 sign=1"},
    {"hw171 with mode bit", 3, 171, word({{6, 1}, {9, 1}, {10, 1}, {13, 1}, {14, 1}}), "",
     "therm=1 out=0x0003 flash=2 rs485=2 can=100 usb=1 sign=1"},
    {"hw171 single inputs", 3, 171, word({{3, 1}, {5, 1}, {9, 1}, {13, 1}}), "",
     "therm=1 in=10100000000000 flash=2 rs485=1 usb=1 sign=1"},

    // DeviceSpecHw190.
    {"hw190 odd module code", 3, 190,
     word({{0, 1}, {1, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 2}, {10, 1}, {11, 1}, {12, 1}, {13, 1}, {17, 1}}), "",
     "therm=1 mems=1 gnss=1 gnssAnt=1 gsm=1 gsmAnt=1 in=11100000000000 out=0x0001 flash=2 mem=4 rs485=1 battery=1 "
     "oneWire=1 ble=1 bleAnt=1 usb=1 sim=1 sign=1 gsmType=11 gnssType=6"},
    {"hw190 module code 2 with mode bits", 3, 190, word({{1, 2}, {7, 1}, {10, 1}, {11, 1}, {15, 1}, {16, 1}}), "",
     "therm=1 gsm=8 gsmAnt=1 out=0x0003 flash=2 rs485=2 can=100 usb=1 sign=1 gsmType=7 gnssType=1"},
    {"hw190 module code 4", 3, 190, word({{1, 4}}), "", "therm=1 gsm=8 gsmAnt=1 flash=2 usb=1 sign=1"},
};

// Compares the complete record text for each row, so a bit read by the wrong field shows up twice,
// once as a missing value and once as an unexpected one. This matters for the pin pairs, where one
// two-bit code picks between inputs, rs232 and can: on hardware 153, pair A with code 1 gives
// inputs 6 and 7, and with code 3 gives rs232=2.
TEST(LegacySpecDecoder, DecodesEveryLayout) {
    // Each row builds a core of its own, so no state passes from one row to the next and rows can
    // be added or moved freely.
    for (const LegacyCase& c : kLegacyCases) {
        // The constructor does the whole decoding. For hardware 158 with {2, 1} and {5, 1} the
        // word is 0x24, which means gnss on and gsm code 1. With model 1.52 that code becomes
        // gsm=13 with gsmType=7, and gnssType is 4. Model 1.5 keeps the gsm result but gets
        // gnssType=1. With an empty name the same code gives plain gsm=1 and no gsmType, so
        // leaving out the name changes more than the module types.
        const KestrinCore core(c.bootGen, c.hardVer, SpecV1{c.spec}, c.internalName);
        // The label is the only hint at the row in a failure message, since the texts of
        // neighbouring rows are often nearly the same. The check does not stop the loop, so a
        // mistake in a shared rule shows up in each layout it touches.
        EXPECT_EQ(describe(core.record()), c.expected) << c.label;
    }
}

// Decoding must not use up or change its inputs: after construction the core still gives back the
// word, the hardware version and the generation it was given, beside the decoded record.
TEST(LegacySpecDecoder, KeepsTheWordAndVersionsItWasBuiltFrom) {
    // 0x1A has bits 1, 3 and 4 set. In the layout for hardware 156 that is gnss on, gnss antenna
    // code 2 and gsm code 1, so the word really goes through a decoder before it is read back.
    const KestrinCore core(3, 156, SpecV1{0x1A}, "Tessarwind K4Q.3");
    EXPECT_EQ(core.specV1(), SpecV1{0x1A});
    // A legacy core has no current words, so this stays equal to a default SpecV2. The two kinds
    // of word are stored apart, and a legacy word must not turn up as a main or shield word.
    EXPECT_EQ(core.specV2(), SpecV2{});
    // Generation and hardware version are both plain integers in the constructor, so swapping them
    // would still compile. Checking 156 and 3 separately catches such a mix-up.
    EXPECT_EQ(core.hardVersion(), 156);
    EXPECT_EQ(core.bootGen(), 3);
    // The text is the legacy word itself in hex, without a prefix or padding and without the
    // version split that current words get.
    EXPECT_EQ(core.toString(), "1A");
}

// A name matches when it equals a listed one, ignoring letter case, or when it continues after a
// listed one with a space. Any other next character rejects it: 1.82 begins with 1.8 but goes on
// with a digit, 3x goes on with a letter, and a tab does not count as a space. This keeps a short
// model number from claiming longer ones.
TEST(LegacySpecDecoder, ModelNameMatching) {
    // Two entries, so that a name which fails the first still has to be tried against the second:
    // K4Q.3 matches only there. The views point at string literals, which live as long as the
    // program, so nothing here can dangle.
    const std::string_view names[] = {"Tessarwind K4Q.1.8", "Tessarwind K4Q.3"};
    struct {
        // The rows include a name shorter than both entries and an empty one. For these the
        // comparison must not read past the end of the name; they simply do not match, because a
        // listed name has to be present in full.
        const char* name;
        bool matches;
    } const cases[] = {
        {"Tessarwind K4Q.1.8", true},
        {"tessarwind k4q.1.8", true},
        {"Tessarwind K4Q.1.8 rev 2", true},
        {"Tessarwind K4Q.1.82", false},
        {"Tessarwind K4Q.3", true},
        {"Tessarwind K4Q.3x", false},
        {"Tessarwind K4Q.3\tx", false},
        {"Tessarwind K4Q.", false},
        {"", false},
    };
    for (const auto& c : cases) {
        // The name doubles as the failure label. A rejected row matters as much as an accepted one
        // here, since a match that is too generous would give a device the module types of another
        // model.
        EXPECT_EQ(KestrinCore::checkInternalName(c.name, names), c.matches) << c.name;
    }
    // With no listed names nothing can match, not even a name that was accepted above. A layout
    // with an empty list therefore treats each device as an unlisted model.
    EXPECT_FALSE(KestrinCore::checkInternalName("Tessarwind K4Q.3", {}));
}

}  // namespace
}  // namespace kestrin
