// Tests of the canonical text of a configuration section and of the schema tag it gives.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "stvcc/scripts/ConfigDescriptor.h"
#include "stvcc/scripts/SchemaCanonicalText.h"
#include "tests/stvcc/scripts/ConfigFixtures.h"
#include "tests/stvcc/scripts/ScriptFixtures.h"

namespace stvcc::config {
namespace {

using ast::ParamType;
using config_test::configured;
using config_test::param;
using config_test::section;

// Goes through the whole descriptor, so the tests compare the tag that a program really gets and
// not a hash computed separately.
std::string tagOf(const ast::Program& program) { return describe(program).schemaTag; }

TEST(SchemaCanonicalText, AnEmptySectionHasEmptyLists) {
    // Both lists are written even when empty. The text is compared as a whole because a changed
    // key order or an added space would give a different text to hash.
    EXPECT_EQ(schemaCanonicalText(section("")),
              "{\"schemaVersion\":1,\"scriptId\":\"0b5e1b4c7f6a4c7e9a513d7c2b1e0f11\",\"params\":[],\"tombstones\":[]}");
}

TEST(SchemaCanonicalText, ParametersAndTombstonesByIdWithWhatTheDeviceStores) {
    // The ids are deliberately out of order (9, 6, 5, 2, 3, 1, 7), and tombstone 7 has ROM key 8
    // so that swapping the two numbers would be noticed.
    const ast::ConfigDecl config = section(
        "  tombstone (id: 9, rom: 9)\n"
        "  param string apn = \"net\" (id: 6, rom: 6, size: 16, label: \"APN\")\n"
        "  param enum mode = 1 (id: 5, rom: 5, values: [1: \"On\", -3: \"Back\", 0: \"Off\"])\n"
        "  param float ratio = -1.5 (id: 2, rom: 2, min: -10.0, max: 10.5, step: 0.25)\n"
        "  param bool armed = true (id: 3, rom: 3, group: \"G\")\n"
        "  param int speed = 60 (id: 1, rom: 1, min: 0, max: 250, step: 5, hint: \"km/h\")\n"
        "  tombstone (id: 7, rom: 8)\n");
    // Parameters come out as 1, 2, 3, 5, 6 and tombstones as 7, 9. Labels, groups and hints are
    // gone, true is stored as 1, -10.0 shortens to -10, and the enum keeps its values alone,
    // sorted to -3, 0, 1. The string has its declared size of 16 where the others have 4.
    EXPECT_EQ(schemaCanonicalText(config),
              "{\"schemaVersion\":1,\"scriptId\":\"0b5e1b4c7f6a4c7e9a513d7c2b1e0f11\",\"params\":["
              "{\"paramId\":1,\"type\":\"int32\",\"size\":4,\"romKey\":1,\"default\":60,\"min\":0,\"max\":250,\"step\":5},"
              "{\"paramId\":2,\"type\":\"float32\",\"size\":4,\"romKey\":2,\"default\":-1.5,\"min\":-10,\"max\":10.5,"
              "\"step\":0.25},"
              "{\"paramId\":3,\"type\":\"bool\",\"size\":4,\"romKey\":3,\"default\":1},"
              "{\"paramId\":5,\"type\":\"enum\",\"size\":4,\"romKey\":5,\"default\":1,\"values\":[-3,0,1]},"
              "{\"paramId\":6,\"type\":\"string\",\"size\":16,\"romKey\":6,\"default\":\"net\"}],"
              "\"tombstones\":[{\"paramId\":7,\"romKey\":8},{\"paramId\":9,\"romKey\":9}]}");
}

TEST(SchemaCanonicalText, PresentationAndOrderLeaveTheTagAlone) {
    const ast::Program plain = configured(
        "  param int speed = 60 (id: 1, rom: 1)\n"
        "  param enum mode = 0 (id: 2, rom: 2, values: [0: \"Off\", 1: \"On\"])\n"
        "  tombstone (id: 3, rom: 3)\n  tombstone (id: 4, rom: 4)\n");
    // Same ids, ROM keys, types, defaults and enum values as the plain program. Names, value
    // labels, declaration order, presentation fields, the chain and the program's name all differ.
    const ast::Program dressed = configured(
        "  tombstone (id: 4, rom: 4)\n  tombstone (id: 3, rom: 3)\n"
        "  param enum state = 0 (id: 2, rom: 2, values: [1: \"Yes\", 0: \"No\"], label: \"L\", widget: \"select\")\n"
        "  param int velocity = 60 (id: 1, rom: 1, label: \"Speed\", hint: \"h\", group: \"g\", unit: \"u\")\n",
        "chain c on device_start {\n}\n", "other name");
    // Comparing the texts before the tags makes a failure readable, since two unequal tags do not
    // say which field differs.
    EXPECT_EQ(schemaCanonicalText(*dressed.config), schemaCanonicalText(*plain.config));
    EXPECT_EQ(tagOf(dressed), tagOf(plain));
    // The counterpart: a default of 61 instead of 60 changes what is stored, so the tag must
    // change with it.
    EXPECT_NE(tagOf(configured("  param int speed = 61 (id: 1, rom: 1)\n")),
              tagOf(configured("  param int speed = 60 (id: 1, rom: 1)\n")));
}

TEST(SchemaCanonicalText, NumbersFollowTheParameterType) {
    struct Case {
        const char* what;
        ast::ParamDecl param;
        const char* expected;
    };
    // Limits can hold a fraction even on an integer parameter, so the text has to bring them to
    // whole numbers. 2.7 and -2.7 tell cutting towards zero (2 and -2) from rounding down (2 and
    // -3) and from rounding to nearest (3 and -3).
    ast::ParamDecl truncatedMin = param(1, 1, ParamType::Int, "a", 5);
    truncatedMin.min = 2.7f;
    ast::ParamDecl negativeMin = param(1, 1, ParamType::Int, "a", 5);
    negativeMin.min = -2.7f;
    // 3e9 lies above 2147483647, the largest 32-bit integer; the expected text fixes the outcome
    // at -2147483648.
    ast::ParamDecl hugeMax = param(1, 1, ParamType::Int, "a", 5);
    hugeMax.max = 3e9f;
    // Floats are written with up to nine significant digits, enough to tell neighbouring values
    // apart: 0.1f gives 0.100000001. 16777217 is 2^24 + 1, which a float cannot hold, so it
    // becomes 16777216. Minus zero loses its sign, an invalid UTF-8 byte becomes U+FFFD, and a
    // reference as default counts as 0. The largest id shows that ids are written unsigned.
    const Case cases[] = {
        {"float 0.1", param(1, 1, ParamType::Float, "a", 0.1f), "\"default\":0.100000001"},
        {"float written as integer 3", param(1, 1, ParamType::Float, "a", 3), "\"default\":3"},
        {"float minus zero", param(1, 1, ParamType::Float, "a", -0.0f), "\"default\":0"},
        {"float large", param(1, 1, ParamType::Float, "a", 1e10f), "\"default\":1e+10"},
        {"float from a large integer", param(1, 1, ParamType::Float, "a", 16777217), "\"default\":16777216"},
        {"int min 2.7", truncatedMin, "\"min\":2"},
        {"int min -2.7", negativeMin, "\"min\":-2"},
        {"int max beyond 32 bits", hugeMax, "\"max\":-2147483648"},
        {"int default as text", param(1, 1, ParamType::Int, "a", std::string("7")), "\"default\":\"7\""},
        {"string without size", param(1, 1, ParamType::String, "a", std::string("x")), "\"size\":4"},
        {"string with a quote", param(1, 1, ParamType::String, "a", std::string("a\"b\\c")),
         "\"default\":\"a\\\"b\\\\c\""},
        {"string with a control byte and UTF-8", param(1, 1, ParamType::String, "a", std::string("\x01\xd0\xaf")),
         "\"default\":\"\\u0001\xd0\xaf\""},
        {"string with invalid UTF-8", param(1, 1, ParamType::String, "a", std::string("\xff")),
         "\"default\":\"\xef\xbf\xbd\""},
        {"reference default", param(1, 1, ParamType::Int, "a", ast::Ref{ast::RefKind::Global, "x"}), "\"default\":0"},
        {"id 4294967295", param(4294967295u, 1, ParamType::Int, "a", 1), "\"paramId\":4294967295"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ast::ConfigDecl config;
        config.params.push_back(c.param);
        // A fragment is searched for, so a case states the one field it is about; the full text is
        // printed if it is missing.
        EXPECT_NE(schemaCanonicalText(config).find(c.expected), std::string::npos) << schemaCanonicalText(config);
    }
}

// A locale whose decimal point is a comma, built into the scratch folder: the machine may have
// none installed. False when the system cannot build one.
bool useDecimalCommaLocale(const scripts_test::ScratchDir& dir) {
    const std::string source = dir.write("comma.def",
                                         "LC_CTYPE\ncopy \"POSIX\"\nEND LC_CTYPE\n"
                                         "LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\ngrouping 3\n"
                                         "END LC_NUMERIC\n");
    // The paths stand in single quotes for the shell, and the output is discarded because a failed
    // build leads to a skipped test, not a failed one.
    const std::string command = "localedef -c -f UTF-8 -i '" + source + "' '" + (dir / "comma.UTF-8") +
                                "' >/dev/null 2>&1";
    // The exit status is not used: whether setlocale accepts the result is what decides.
    [[maybe_unused]] const int built = std::system(command.c_str());
    ::setenv("LOCPATH", dir.path().c_str(), 1);
    // The C library looks in LOCPATH for the locale, so the variable has to be set before this
    // call and can go right after it. The change covers the number format of the whole process and
    // outlives this function.
    const bool set = std::setlocale(LC_NUMERIC, "comma.UTF-8") != nullptr;
    ::unsetenv("LOCPATH");
    return set;
}

// The texts are what the device and the server hash and read: a decimal comma would break them.
TEST(SchemaCanonicalText, NumberTextIgnoresTheProcessLocale) {
    scripts_test::ScratchDir dir;
    // When setlocale fails the locale stays as it was, so skipping here leaves nothing to restore.
    if (!useDecimalCommaLocale(dir)) GTEST_SKIP() << "localedef cannot build a locale here";
    char printed[16];
    // A control sample: it shows whether the comma locale is really in force while the texts below
    // are made.
    std::snprintf(printed, sizeof printed, "%g", 0.5);
    ast::Program program = configured("  param float f = 0.5 (id: 1, rom: 1, min: 0.25, max: 1.0, step: 0.25)\n");
    const std::string text = schemaCanonicalText(*program.config);
    const ConfigDescriptor descriptor = describe(program);
    // Restored before the first assertion, because a failing ASSERT leaves the test at once and
    // later tests would then run with a decimal comma.
    std::setlocale(LC_NUMERIC, "C");
    // Without this check the expectations below would also pass under an ordinary locale and prove
    // nothing.
    ASSERT_STREQ(printed, "0,5");
    // Fractions of limits, step and default are all covered, since each is a number that could be
    // printed with a comma.
    EXPECT_NE(text.find("\"default\":0.5,\"min\":0.25,\"max\":1,\"step\":0.25"), std::string::npos) << text;
    EXPECT_NE(descriptor.settings.find(" min=\"0.25\" max=\"1\" default=\"0.5\""), std::string::npos);
}

}  // namespace
}  // namespace stvcc::config
