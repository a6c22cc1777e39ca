// The float.inc shipped in the standard include folder, compiled the way stvcc compiles scripts.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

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
    Result<std::vector<std::uint8_t>, std::string> compile(const std::string& script,
                                                           const std::string& natives = accessorNatives()) {
        PawnCompileOptions options;
        options.includePaths = {std::string(STV_BINARY_DIR) + "/pawn-include"};
        options.tempDir = m_dir / "work";
        PawnCompilerAdapter adapter(m_dir.write("natives.json", natives), options);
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

// The device's strfloat declared by the natives file and by float.inc: one declaration reaches the
// compiler when the headings agree, and another heading is refused by float.inc in plain words.
TEST_F(FloatInclude, LeavesStrfloatToANativesFileThatDeclaresItAlike) {
    const std::string withFloat = "#include <float>\nmain() {\n    Report(_:strfloat(\"2.5\"));\n}\n";
    const std::string withoutFloat = "main() {\n    Report(strfloat(\"2.5\"));\n}\n";
    const std::string base = accessorNatives();
    auto withStrfloat = [&](const std::string& name, const std::string& param) {
        return base.substr(0, base.size() - 2) + ", {\"id\": 9, \"name\": \"" + name + "\", \"params\": [\"" + param +
               "\"]}]}";
    };
    const auto reference = compile(withFloat);
    ASSERT_TRUE(reference.isOk()) << reference.error();

    const auto alike = compile(withFloat, withStrfloat("Float:strfloat", "const string[]"));
    ASSERT_TRUE(alike.isOk()) << alike.error();
    EXPECT_EQ(m_messages, "");
    EXPECT_EQ(alike.value(), reference.value());

    const auto untagged = compile(withFloat, withStrfloat("strfloat", "const string[]"));
    ASSERT_FALSE(untagged.isOk());
    EXPECT_NE(untagged.error().find(
                  "the natives file declares strfloat with another heading than Float:strfloat(const string[])"),
              std::string::npos)
        << untagged.error();
    // Without float.inc nothing else declares it, as before.
    const auto alone = compile(withoutFloat, withStrfloat("strfloat", "const string[]"));
    EXPECT_TRUE(alone.isOk()) << alone.error();
}

// Each native the generated include may leave to float.inc is declared there with the heading the
// table gives, behind the two tests of the marks.
TEST(FloatIncludeText, GuardsEveryNativeItLeavesToANativesFile) {
    std::ifstream file(std::string(STV_SOURCE_DIR) + "/stvcc/scripts/pawn-include/float.inc");
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    for (const StandardNative& native : STANDARD_INCLUDE_NATIVES) {
        const std::string guarded = "#if defined " + differingHeadingMark(native) + "\n#error ";
        const std::string declared = "#elseif !defined " + declaredMark(native) + "\nnative " + native.heading + ";";
        const std::size_t at = text.find(guarded);
        ASSERT_NE(at, std::string::npos) << native.name;
        EXPECT_EQ(text.find(declared, at), text.find('\n', text.find('\n', at) + 1) + 1) << native.name;
    }
}

}  // namespace
}  // namespace stvcc::adapters
