// Tests of configuration rules: script ids, type names, value rules and value checks.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "stvcc/config/ParamTypeNames.h"
#include "stvcc/config/ScriptId.h"
#include "stvcc/config/ValueChecks.h"
#include "stvcc/config/ValueRules.h"

namespace {

using namespace stvcc;
using ast::ParamType;

// Pins the rules a configuration block must meet, from single tokens up to whole parameter
// declarations. The first tests cover text forms: script ids, type names, decimal numbers,
// identifiers and float output. The later ones build ParamDecl values and compare the exact error
// text, where nullopt means the value is accepted. Constraints (min, max, step, enum options) and
// defaults go through separate checks, so a row in one table says nothing about the other check.
TEST(ScriptIdTest, BothFormsParseToTheSameBytesAndFormatHyphenated) {
    const auto plain = config::parseScriptId("0123456789ABCDEFfedcba9876543210");
    const auto hyphenated = config::parseScriptId("01234567-89ab-CDEF-fedc-ba9876543210");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain, hyphenated);
    // Bytes follow the order of the text: the leading "01" is byte 0 and the closing "10" is byte
    // 15, with no swapping inside the groups.
    EXPECT_EQ((*plain)[0], 0x01);
    EXPECT_EQ((*plain)[15], 0x10);
    EXPECT_EQ(config::formatScriptId(*plain), "01234567-89ab-cdef-fedc-ba9876543210");
    EXPECT_FALSE(config::isZeroScriptId(*plain));
    EXPECT_TRUE(config::isZeroScriptId(config::ScriptId{}));

    // The first entry has the right length of 36 but its first hyphen comes one place late, so
    // length alone is not enough. The others are one digit short, end in a non-hex letter, are
    // empty, or use another separator.
    for (const char* bad : {"012345678-9ab-cdef-fedc-ba9876543210", "01234567-89ab-cdef-fedc-ba987654321",
                            "0123456789abcdef0123456789abcdeg", "", "01234567+89ab-cdef-fedc-ba9876543210"}) {
        EXPECT_FALSE(config::parseScriptId(bad)) << bad;
    }
}

TEST(ParamTypeNamesTest, NamesWireNamesGlobalTypesAndWidgets) {
    struct Row {
        ParamType type;
        const char* name;
        const char* wire;
        ast::VarType global;
    };
    // The last row casts in a value outside the named types: the three lookups then answer as for
    // int instead of failing.
    const std::vector<Row> rows = {
        {ParamType::Bool, "bool", "bool", ast::VarType::Int},
        {ParamType::Int, "int", "int32", ast::VarType::Int},
        {ParamType::Float, "float", "float32", ast::VarType::Float},
        {ParamType::Enum, "enum", "enum", ast::VarType::Int},
        {ParamType::String, "string", "string", ast::VarType::String},
        {static_cast<ParamType>(9), "int", "int32", ast::VarType::Int},
    };
    for (const auto& row : rows) {
        EXPECT_STREQ(config::paramTypeName(row.type), row.name);
        EXPECT_STREQ(config::wireTypeName(row.type), row.wire);
        EXPECT_EQ(config::paramGlobalType(row.type), row.global);
    }
    EXPECT_EQ(config::paramTypeFromName("enum"), ParamType::Enum);
    // Names must match exactly, including case; neither a capital letter nor a longer spelling is
    // accepted.
    EXPECT_FALSE(config::paramTypeFromName("Int"));
    EXPECT_FALSE(config::paramTypeFromName("integer"));

    EXPECT_TRUE(config::isWidgetFor(ParamType::Bool, "switch"));
    EXPECT_FALSE(config::isWidgetFor(ParamType::Bool, "Checkbox"));
    EXPECT_FALSE(config::isWidgetFor(ParamType::Int, "select"));
    EXPECT_TRUE(config::isWidgetFor(ParamType::Float, "number"));
    // Unlike the name lookups above, the widget check has no int fallback: an unlisted type is
    // refused even "number".
    EXPECT_FALSE(config::isWidgetFor(static_cast<ParamType>(7), "number"));
}

TEST(ValueRulesTest, DecimalsRangesAndIdentifiers) {
    // Leading zeros do not switch to octal. The largest accepted value is 2^64 - 1; one more,
    // 18446744073709551616, must be refused and not wrap round to 0.
    EXPECT_EQ(config::parseDecimal("007"), 7u);
    EXPECT_EQ(config::parseDecimal("18446744073709551615"), std::numeric_limits<std::uint64_t>::max());
    for (const char* bad : {"", "+1", "-1", " 1", "1 ", "0x10", "18446744073709551616", "1.0"}) {
        EXPECT_FALSE(config::parseDecimal(bad)) << bad;
    }
    // An id has to fit 32 unsigned bits and must not be 0, so 4294967295 is the last one allowed.
    EXPECT_FALSE(config::isParamIdInRange(0));
    EXPECT_TRUE(config::isParamIdInRange(4294967295ull));
    EXPECT_FALSE(config::isParamIdInRange(4294967296ull));
    EXPECT_FALSE(config::isRomKeyInRange(0));
    EXPECT_TRUE(config::isRomKeyInRange(32));
    EXPECT_FALSE(config::isRomKeyInRange(33));
    for (std::uint64_t size : {0, 2, 20}) EXPECT_FALSE(config::isStringSize(size));
    EXPECT_TRUE(config::isStringSize(12));

    EXPECT_TRUE(config::isTwcIdentifier("_x1"));
    // Language keywords are refused although their spelling is well formed, and so is a Cyrillic
    // letter in UTF-8.
    for (const char* bad : {"1x", "x-y", "", "if", "while", "goto", "\xD0\xB8"}) {
        EXPECT_FALSE(config::isTwcIdentifier(bad)) << bad;
    }
}

TEST(ValueRulesTest, LookupRomSizeAndFloatText) {
    ast::Program program;
    // A program without a configuration block has no parameters, so the lookup gives null instead
    // of reading the empty optional.
    EXPECT_EQ(config::findParam(program, "a"), nullptr);
    program.config.emplace();
    ast::ParamDecl first;
    first.symbol = "a";
    first.id = 1;
    ast::ParamDecl second = first;
    second.id = 2;
    // Both declarations share the symbol "a"; the lookup returns the first in list order, id 1.
    program.config->params = {first, second};
    ASSERT_NE(config::findParam(program, "a"), nullptr);
    EXPECT_EQ(config::findParam(program, "a")->id, 1u);
    EXPECT_EQ(config::findParam(program, "A"), nullptr);

    ast::ParamDecl param;
    param.type = ParamType::Int;
    EXPECT_EQ(config::romSize(param), 4);
    param.type = ParamType::String;
    // A string whose size has not been set still takes 4 bytes; once set, the size is used as it
    // stands.
    EXPECT_EQ(config::romSize(param), 4);
    param.size = 12;
    EXPECT_EQ(config::romSize(param), 12);

    // Negative zero loses its sign. Nine significant digits are enough to read the same 32-bit
    // float back, which is why 0.1f shows as 0.100000001, while 2.5 gets no trailing zeros.
    EXPECT_EQ(config::formatFloat32(-0.0f), "0");
    EXPECT_EQ(config::formatFloat32(0.1f), "0.100000001");
    EXPECT_EQ(config::formatFloat32(1e10f), "1e+10");
    EXPECT_EQ(config::formatFloat32(2.5f), "2.5");
    EXPECT_EQ(config::formatFloat32(std::numeric_limits<float>::infinity()), "inf");
}

TEST(ValueChecksTest, StringValues) {
    struct Row {
        const char* name;
        std::string text;
        std::size_t size;
        std::optional<std::string> message;
    };
    // The limit is one byte below the size and is counted in CP1251, not UTF-8: "abcd" needs 4
    // bytes where size 4 leaves 3, but three Cyrillic letters, six bytes in UTF-8, fit. A no-break
    // space counts as a blank at the edges only. Its literals are split because a hex escape would
    // otherwise swallow the following "a" or "b" as further digits.
    const std::vector<Row> rows = {
        {"fits", "abc", 8, std::nullopt},
        {"comma", "a,b", 8, "has ',', which a parameter value cannot hold"},
        {"brace", "a}", 8, "has '}', which a parameter value cannot hold"},
        {"leading blank", " ab", 8, "starts or ends with a space"},
        {"trailing blank", "ab ", 8, "starts or ends with a space"},
        {"tab", "a\tb", 8, "has a control character"},
        {"delete", "a\x7F", 8, "has a control character"},
        {"inner no-break space", "a\xC2\xA0" "b", 8, std::nullopt},
        {"edge no-break space", "\xC2\xA0" "ab", 8, "starts or ends with a space"},
        {"four letters in four bytes", "abcd", 4, "takes 4 bytes in CP1251, more than 3"},
        {"empty in size zero", "", 0, "takes 0 bytes in CP1251, more than 0"},
        {"three cyrillic letters", "\xD0\xB0\xD0\xB1\xD0\xB2", 4, std::nullopt},
        {"no cp1251 byte", "\xC3\xA9", 8, "has a character that CP1251 cannot hold"},
        {"invalid utf-8", "\xFF", 8, "has a character that CP1251 cannot hold"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(config::stringValueError(row.text, row.size), row.message) << row.name;
    }
}

// Passing nullopt leaves a bound out. The default value is an int 0 whatever the type, so a row
// that tests a float default has to pass its own.
ast::ParamDecl numeric(ParamType type, std::optional<ast::Value> min, std::optional<ast::Value> max,
                       std::optional<ast::Value> step, ast::Value def = std::int32_t{0}) {
    ast::ParamDecl param;
    param.type = type;
    param.min = std::move(min);
    param.max = std::move(max);
    param.step = std::move(step);
    param.defaultValue = std::move(def);
    return param;
}

TEST(ValueChecksTest, Constraints) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Row {
        const char* name;
        ast::ParamDecl param;
        std::optional<std::string> message;
    };
    ast::ParamDecl enumParam;
    enumParam.type = ParamType::Enum;
    ast::ParamDecl duplicateEnum = enumParam;
    duplicateEnum.values = {{1, "a"}, {2, "b"}, {1, "c"}};
    // The float ratio is the larger bound divided by the step: 1000 / 0.1 = 10000 is too fine,
    // 1000 / 0.25 = 4000 passes, and exactly 4096 still passes. When a range is both inverted and
    // has a zero step, the inverted range is reported. A min holding text counts as not given, so
    // it cannot conflict with max.
    const std::vector<Row> rows = {
        {"float step too fine", numeric(ParamType::Float, -1000.0f, 1000.0f, 0.1f),
         "max(|min|, |max|) / step exceeds 4096"},
        {"float step fine enough", numeric(ParamType::Float, -1000.0f, 1000.0f, 0.25f), std::nullopt},
        {"float ratio exactly 4096", numeric(ParamType::Float, 0.0f, 4096.0f, 1.0f), std::nullopt},
        {"float step without min", numeric(ParamType::Float, std::nullopt, 10.0f, 1.0f),
         "a float step needs both min and max"},
        {"int step alone", numeric(ParamType::Int, std::nullopt, std::nullopt, 3), std::nullopt},
        {"inverted with zero step", numeric(ParamType::Int, 5, 1, 0), "min is greater than max"},
        {"zero step", numeric(ParamType::Int, 1, 5, 0), "step must be positive"},
        {"inverted without step", numeric(ParamType::Int, 5, 1, std::nullopt), "min is greater than max"},
        {"infinite max", numeric(ParamType::Float, 0.0f, inf, std::nullopt), "min, max and step must be finite"},
        {"non-number min is absent", numeric(ParamType::Int, std::string("x"), 1, std::nullopt), std::nullopt},
        {"enum without options", enumParam, "enum has no options"},
        {"enum option twice", duplicateEnum, "enum option 1 is listed twice"},
        {"bool ignored", numeric(ParamType::Bool, 5, 1, std::nullopt), std::nullopt},
    };
    for (const auto& row : rows) EXPECT_EQ(config::constraintsError(row.param), row.message) << row.name;
}

TEST(ValueChecksTest, Defaults) {
    struct Row {
        const char* name;
        ast::ParamDecl param;
        std::optional<std::string> message;
    };
    ast::ParamDecl enumParam = numeric(ParamType::Enum, std::nullopt, std::nullopt, std::nullopt, 3);
    enumParam.values = {{1, "a"}, {2, "b"}};
    ast::ParamDecl text = numeric(ParamType::String, std::nullopt, std::nullopt, std::nullopt, std::string("abc"));
    text.size = 4;
    ast::ParamDecl longText = text;
    longText.defaultValue = std::string("abcd");
    // The int grid starts at min, or at 0 without one: 7 - 1 = 6 is a multiple of 3, 8 - 1 = 7 is
    // not, and 7 counted from 0 is not either. At the extremes the distance is 4294967295, which 3
    // divides and 2 does not. A float grid is checked only when min is given: 0.35 is 3.5 steps of
    // 0.1 and fails from min 0, but passes without min. Value kinds are not converted, so 1.0f is
    // no int and 1 is no float.
    const std::vector<Row> rows = {
        {"bool 1", numeric(ParamType::Bool, std::nullopt, std::nullopt, std::nullopt, 1), std::nullopt},
        {"bool 2", numeric(ParamType::Bool, std::nullopt, std::nullopt, std::nullopt, 2),
         "bool default must be true or false"},
        {"int as float", numeric(ParamType::Int, std::nullopt, std::nullopt, std::nullopt, 1.0f),
         "int default must be an integer"},
        {"int below min", numeric(ParamType::Int, 1, 5, std::nullopt, 0), "default is outside min..max"},
        {"int on grid", numeric(ParamType::Int, 1, std::nullopt, 3, 7), std::nullopt},
        {"int off grid", numeric(ParamType::Int, 1, std::nullopt, 3, 8), "default is not on the step grid"},
        {"int grid from zero", numeric(ParamType::Int, std::nullopt, std::nullopt, 3, 7),
         "default is not on the step grid"},
        // The distance between the extremes of the 32-bit range needs 64 bits.
        {"int grid at the extremes", numeric(ParamType::Int, INT32_MIN, std::nullopt, 3, INT32_MAX), std::nullopt},
        {"int off grid at the extremes", numeric(ParamType::Int, INT32_MIN, std::nullopt, 2, INT32_MAX),
         "default is not on the step grid"},
        {"float on grid", numeric(ParamType::Float, 0.0f, std::nullopt, 0.1f, 0.3f), std::nullopt},
        {"float off grid", numeric(ParamType::Float, 0.0f, std::nullopt, 0.1f, 0.35f), "default is not on the step grid"},
        {"float grid needs min", numeric(ParamType::Float, std::nullopt, 10.0f, 0.1f, 0.35f), std::nullopt},
        {"float above max", numeric(ParamType::Float, 0.0f, 1.0f, std::nullopt, 1.5f), "default is outside min..max"},
        {"float as int", numeric(ParamType::Float, std::nullopt, std::nullopt, std::nullopt, 1),
         "float default must be a finite float"},
        {"float nan", numeric(ParamType::Float, std::nullopt, std::nullopt, std::nullopt, std::nanf("")),
         "float default must be a finite float"},
        {"enum not an option", enumParam, "default 3 is not an enum option"},
        {"string fits", text, std::nullopt},
        {"string too long", longText, "default takes 4 bytes in CP1251, more than 3"},
        {"unknown type", numeric(static_cast<ParamType>(8), std::nullopt, std::nullopt, std::nullopt),
         "unknown parameter type"},
    };
    for (const auto& row : rows) EXPECT_EQ(config::defaultError(row.param), row.message) << row.name;
}

}  // namespace
