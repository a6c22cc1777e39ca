// The float.inc shipped in the standard include folder, compiled the way stvcc compiles scripts.
#include <gtest/gtest.h>

#include <algorithm>

#include "stvcc/scripts/PawnCompilerAdapter.h"
#include "tests/stvcc/scripts/ScriptFixtures.h"

namespace stvcc::adapters {
namespace {

using scripts_test::accessorNatives;
using scripts_test::readAmx;
using scripts_test::ScratchDir;

class FloatInclude : public ::testing::Test {
protected:
    // The copy the build puts beside stvcc, found there through the include search.
    Result<std::vector<std::uint8_t>, std::string> compile(const std::string& script) {
        PawnCompileOptions options;
        options.includePaths = {std::string(STV_BINARY_DIR) + "/pawn-include"};
        options.tempDir = m_dir / "work";
        PawnCompilerAdapter adapter(m_dir.write("natives.json", accessorNatives()), options);
        auto result = adapter.compile(script);
        m_messages = adapter.lastErrors();
        return result;
    }

    ScratchDir m_dir;
    std::string m_messages;
};

TEST_F(FloatInclude, OperatorsAndFunctionsCompileWithoutAWord) {
    const auto image = compile(
        "#include <float>\n"
        "main() {\n"
        "    new Float:a = 1.5;\n"
        "    new Float:b = 3;\n"
        "    new Float:c = a * b + a / b - 0.25;\n"
        "    c = -c + 2 * a - 1 + (4 - a) / 2;\n"
        "    c++;\n"
        "    if (c > 1 && a <= b && 2 < c && a != b && !(a == 1.5) && c >= 0)\n"
        "        Report(floatround(c, floatround_floor));\n"
        "    if (c) Report(floatround(floatabs(c) + floatfract(c)));\n"
        "    Report(floatcmp(floatsqroot(a), floatpower(b, 2.0)) + _:floatlog(c) + _:floatsin(a, degrees));\n"
        "    Report(_:strfloat(\"2.5\"));\n"
        "}\n");
    ASSERT_TRUE(image.isOk()) << image.error();
    EXPECT_EQ(m_messages, "");
    const auto amx = readAmx(image.value());
    ASSERT_TRUE(amx.has_value());
    for (const char* native : {"float", "floatmul", "floatdiv", "floatadd", "floatsub", "floatcmp", "floatround",
                               "floatsqroot", "floatpower", "floatlog", "floatsin", "floatfract", "strfloat"}) {
        EXPECT_NE(std::find(amx->natives.begin(), amx->natives.end(), native), amx->natives.end()) << native;
    }
}

// What the generated configuration scripts ask of it, next to the device's own float formatting
// declared by the natives file: nothing clashes.
TEST_F(FloatInclude, ServesTheGeneratedConfigurationCode) {
    const auto image = compile(
        "#include <float>\n"
        "stock onFloatStep(Float:value, Float:min, Float:step) {\n"
        "    new Float:q = (value - min) / step;\n"
        "    new Float:k = float(floatround(q, floatround_round));\n"
        "    return floatabs(q - k) <= Float:0x3A83126F;\n"
        "}\n"
        "main() {\n"
        "    new text[16];\n"
        "    new value = _:strfloat(\"1.25\");\n"
        "    if (onFloatStep(Float:value, Float:0x3F000000, 0.25)) FormatFloat(Float:value, text, 16);\n"
        "}\n");
    ASSERT_TRUE(image.isOk()) << image.error();
    EXPECT_EQ(m_messages, "");
}

TEST_F(FloatInclude, IsFoundOnlyThroughTheIncludeSearch) {
    PawnCompilerAdapter adapter(m_dir.write("natives.json", "{}"), PawnCompileOptions{});
    const auto failed = adapter.compile("#include <float>\nmain() {}\n");
    ASSERT_FALSE(failed.isOk());
    EXPECT_NE(failed.error().find("fatal error 100"), std::string::npos) << failed.error();
    std::filesystem::remove_all(adapter.getTempDir());
}

}  // namespace
}  // namespace stvcc::adapters
