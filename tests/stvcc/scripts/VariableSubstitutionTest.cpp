// Tests of variable substitution in both syntaxes, its look-ups and long texts.
#include <gtest/gtest.h>

#include "stvcc/scripts/VariableSubstitution.h"

namespace stvcc::adapters {
namespace {

// Runs tables of script text through the substitution in both syntaxes, with one small map shared
// by the tests. The map holds "both" as a global and as a local constant, so a look-up shows which
// one wins, and it has one name outside ASCII. Accessors rewrites a name only where it is the
// argument of an accessor call, while Historical collects names from the calls and then replaces
// them across the whole text.
VariableIndexMap sampleMap() {
    VariableIndexMap map;
    map.globals = {{"speed", 0xC001}, {"both", 0xC002}, {"\xD0\xB2", 0xC003}};
    map.consts = {{"LIMIT", 0x8001}};
    map.localConsts = {{"both", 0x4005}, {"IGN", 0x4007}};
    return map;
}

// A name is replaced only when it stands alone as the argument, so speed + 1 stays, as do calls
// inside strings, character quotes and comments, and calls that are never closed. A one-argument
// GetVarAddr gives way to its argument even when the name is unknown: GetVarAddr( nope ) becomes
// nope.
TEST(VariableSubstitution, AccessorsPassDeviceNumbers) {
    const std::pair<std::string, std::string> cases[] = {
        {"GetVar(speed)", "GetVar(0xC001)"},
        {"SetVar(speed, x)", "SetVar(0xC001, x)"},
        {"GetStringVar ( speed ) ", "GetStringVar ( 0xC001 ) "},
        {"SetStringVar(\n LIMIT,\n s)", "SetStringVar(\n 0x8001,\n s)"},
        {"GetVar(IGN)", "GetVar(0x4007)"},
        {"GetVar(both)", "GetVar(0xC002)"},
        {"GetVar(\xD0\xB2)", "GetVar(0xC003)"},
        {"GetVar(nope)", "GetVar(nope)"},
        {"GetVarAddr(speed) + GetVarAddr( nope )", "0xC001 + nope"},
        {"GetVarAddr(speed, 1)", "GetVarAddr(speed, 1)"},
        {"GetVar(speed + 1)", "GetVar(speed + 1)"},
        {"getVar(speed) myGetVar(speed) obj.GetVar(speed)", "getVar(speed) myGetVar(speed) obj.GetVar(0xC001)"},
        {"\"GetVar(speed)\" 'GetVar(speed)' // GetVar(speed)\nGetVar(speed)",
         "\"GetVar(speed)\" 'GetVar(speed)' // GetVar(speed)\nGetVar(0xC001)"},
        {"/* GetVar(speed) */ GetVar(speed)", "/* GetVar(speed) */ GetVar(0xC001)"},
        {"\"a\\\"b GetVar(speed)\" GetVar(speed)", "\"a\\\"b GetVar(speed)\" GetVar(0xC001)"},
        {"\"never closed GetVar(speed)", "\"never closed GetVar(speed)"},
        {"/* never closed GetVar(speed)", "/* never closed GetVar(speed)"},
        {"GetVar(speed", "GetVar(speed"},
        {"GetVar", "GetVar"},
    };
    const VariableIndexMap map = sampleMap();
    const VariableSubstitution substitution(map, PawnVariableSyntax::Accessors);
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(substitution.substitute(input), expected) << input;
    }
}

// One call naming speed is enough to replace that whole word everywhere, strings and comments
// included, but not within speedy or my_speed. Numbers come out in lower case. A blank before the
// name keeps it from being collected, and LIMIT, held in consts, is left alone here.
TEST(VariableSubstitution, HistoricalNamesAreReplacedEverywhere) {
    const std::pair<std::string, std::string> cases[] = {
        {"GetVar(speed); x = speed + 1; // speed", "GetVar(0xc001); x = 0xc001 + 1; // 0xc001"},
        {"SetVar(speed, 1); speedy = my_speed; \"speed\"", "SetVar(0xc001, 1); speedy = my_speed; \"0xc001\""},
        {"GetVar( speed)", "GetVar( speed)"},
        {"GetVar(LIMIT)", "GetVar(LIMIT)"},
        {"GetVar(IGN) GetVar(both)", "GetVar(0x4007) GetVar(0xc002)"},
        {"x = speed; GetVar()", "x = speed; GetVar()"},
        {"GetVar(speed", "GetVar(0xc001"},
    };
    const VariableIndexMap map = sampleMap();
    const VariableSubstitution substitution(map, PawnVariableSyntax::Historical);
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(substitution.substitute(input), expected) << input;
    }
}

TEST(VariableSubstitution, LookupsAndNumberText) {
    const VariableIndexMap map = sampleMap();
    const VariableSubstitution substitution(map, PawnVariableSyntax::Accessors);
    // The global 0xC002 wins over the local constant 0x4005 of the same name.
    EXPECT_EQ(substitution.getOffset("both"), 0xC002);
    EXPECT_EQ(substitution.getOffset("IGN"), 0x4007);
    // Zero stands for an unknown name.
    EXPECT_EQ(substitution.getOffset("nope"), 0);
    EXPECT_TRUE(substitution.isKnownVariable("LIMIT"));
    EXPECT_FALSE(substitution.isKnownVariable("nope"));
    // The number is padded to four digits, in upper case.
    EXPECT_EQ(VariableSubstitution::formatHex(0), "0x0000");
    EXPECT_EQ(VariableSubstitution::formatHex(0xABCD), "0xABCD");
}

TEST(VariableSubstitution, ManyOpenCallsAreScannedOnce) {
    std::string text;
    // Each piece has 13 characters, so the text has 650000; a scan to the end for every open call
    // would make the work grow with the square of the calls.
    for (int i = 0; i < 50000; ++i) text += "GetVar(speed ";
    const VariableIndexMap map = sampleMap();
    // Every call is open to the end of the text; the one name is collected once.
    EXPECT_EQ(VariableSubstitution(map, PawnVariableSyntax::Historical).substitute(text).size(), text.size());
}

}  // namespace
}  // namespace stvcc::adapters
