#include <gtest/gtest.h>

#include "stvcc/scripts/NativesFile.h"
#include "tests/stvcc/scripts/ScriptFixtures.h"

namespace stvcc::adapters {
namespace {

using scripts_test::ScratchDir;

struct Loaded {
    Result<std::size_t, std::string> result;
    NativesDescription description;
};

Loaded load(const ScratchDir& dir, const std::string& json) {
    NativesDescription description;
    auto result = loadNativesFile(dir.write("pawn_natives.json", json), description);
    return {std::move(result), std::move(description)};
}

TEST(NativesFile, TheIncludeTextDeclaresWhatTheFileDescribes) {
    ScratchDir dir;
    const Loaded loaded =
        load(dir, R"({"types": [{"name": "Float", "def": ":"}],
                      "enums": [{"name": "Port", "values": {"B": 2, "A": 1, "Neg": -3}}, {"name": "None", "values": {}}],
                      "defines": [{"name": "MAX_CH", "value": "8"}, {"name": "HAS_CAN"}, {"name": "EMPTY", "value": ""}],
                      "natives": [{"id": 5, "name": "Delay", "params": ["ms"]}, {"id": -2, "name": "Tick", "params": []}],
                      "unknown": true})");
    ASSERT_TRUE(loaded.result.isOk()) << loaded.result.error();
    EXPECT_EQ(loaded.result.value(), 2u);
    EXPECT_EQ(loaded.description.syntax, PawnVariableSyntax::Accessors);
    EXPECT_EQ(generateIncludeText(loaded.description),
              "/* TessarWind include-file */\n\n"
              "const Port: {A=1, B=2, Neg=-3}\nconst None: {}\n\n"
              "#define Float:\n\n"
              "#define MAX_CH 8\n#define HAS_CAN\n#define EMPTY\n\n"
              "native Delay(ms) = 5;\nnative Tick() = -2;\n");
}

TEST(NativesFile, AnEmptyDescriptionDeclaresNothing) {
    ScratchDir dir;
    const Loaded loaded = load(dir, "{}");
    ASSERT_TRUE(loaded.result.isOk());
    EXPECT_EQ(loaded.result.value(), 0u);
    EXPECT_EQ(generateIncludeText(loaded.description), "/* TessarWind include-file */\n\n\n\n");
}

TEST(NativesFile, NumbersSyntaxAndSectionForms) {
    ScratchDir dir;
    const Loaded loaded = load(dir, R"({"variable_substitution": "brask-pre2022",
        "enums": [{"name": "E", "values": {"T": true, "F": 2.9}}],
        "natives": {"b": {"id": 7.9, "name": "Second", "params": []}, "a": {"id": 1, "name": "First", "params": []}},
        "types": null})");
    ASSERT_TRUE(loaded.result.isOk()) << loaded.result.error();
    EXPECT_EQ(loaded.description.syntax, PawnVariableSyntax::Historical);
    EXPECT_EQ(loaded.description.enums[0].values, (std::map<std::string, std::int32_t>{{"F", 2}, {"T", 1}}));
    // An object section is read in key order.
    ASSERT_EQ(loaded.description.natives.size(), 2u);
    EXPECT_EQ(loaded.description.natives[0].name, "First");
    EXPECT_EQ(loaded.description.natives[1].id, 7);
}

TEST(NativesFile, BrokenFilesSayWhatIsWrongAndLeaveNothingLoaded) {
    struct Case {
        const char* name;
        std::string json;
        std::string errorStart;
    };
    const Case cases[] = {
        {"a comment", "{} // note", "invalid JSON: "},
        {"not JSON", "{ natives", "invalid JSON: "},
        {"a capital A", R"({"variable_substitution": "Accessors"})", "unknown variable_substitution: Accessors"},
        {"a syntax that is no text", R"({"variable_substitution": 1})", "malformed entry: "},
        {"an array", "[1]", "malformed entry: "},
        {"a native without params", R"({"natives": [{"id": 1, "name": "A"}]})", "malformed entry: "},
        {"a number among the params", R"({"types": [{"name": "T", "def": ":"}],
            "natives": [{"id": 1, "name": "A", "params": [1]}]})",
         "malformed entry: [json.exception.type_error.302] type must be string, but is number"},
        {"enum values as an array", R"({"enums": [{"name": "E", "values": [1]}]})",
         "malformed entry: [json.exception.invalid_iterator.207] cannot use key() for non-object iterators"},
        // A cast of a number no int holds would be undefined; it is refused instead.
        {"an id beyond 32 bits", R"({"natives": [{"id": 1e30, "name": "A", "params": []}]})",
         "malformed entry: number out of the 32-bit range: 1e+30"},
        {"an integer beyond 32 bits", R"({"natives": [{"id": 4294967297, "name": "A", "params": []}]})",
         "malformed entry: number out of the 32-bit range: 4294967297"},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        const Loaded loaded = load(dir, c.json);
        ASSERT_FALSE(loaded.result.isOk()) << c.name;
        EXPECT_EQ(loaded.result.error().substr(0, c.errorStart.size()), c.errorStart) << c.name << ": " << loaded.result.error();
        EXPECT_TRUE(loaded.description.natives.empty() && loaded.description.types.empty() &&
                    loaded.description.enums.empty() && loaded.description.defines.empty())
            << c.name;
    }
    NativesDescription description;
    EXPECT_EQ(loadNativesFile(dir / "missing.json", description).error(), "cannot read file");
    EXPECT_EQ(loadNativesFile(dir.path().string(), description).error(), "cannot read file");
}

}  // namespace
}  // namespace stvcc::adapters
