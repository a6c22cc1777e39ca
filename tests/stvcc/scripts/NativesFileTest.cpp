// Tests of natives files: the include text they give, their forms, broken files and standard natives.
#include <gtest/gtest.h>

#include "stvcc/scripts/NativesFile.h"
#include "tests/stvcc/scripts/ScriptFixtures.h"

namespace stvcc::adapters {
namespace {

using scripts_test::ScratchDir;

// Checks how JSON natives files are read and what include text is made from them. The tests of
// reading pass JSON text to load, which writes it into a scratch directory, runs loadNativesFile
// on it and hands back the outcome together with the description that call filled. Keeping both
// lets a test inspect the description after a failure too, where it must be empty. The text
// generateIncludeText makes of a description is compared exactly; the last test needs no file and
// builds its description by hand.
struct Loaded {
    Result<std::size_t, std::string> result;
    NativesDescription description;
};

// The description starts out empty on each call, so whatever it holds afterwards came from this
// JSON alone. The file name is fixed, and the loop over broken files relies on each write
// replacing the one before.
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
    // The success value is the number of natives, here Delay and Tick; types, enums and defines do
    // not count.
    EXPECT_EQ(loaded.result.value(), 2u);
    // The JSON names no variable_substitution, so this is the default.
    EXPECT_EQ(loaded.description.syntax, PawnVariableSyntax::Accessors);
    // Enums are printed first although the JSON lists types first. Enum values follow their names,
    // not the file or their numbers: B, A, Neg in the JSON becomes A=1, B=2, Neg=-3. A define with
    // an empty value prints like one with no value, without a trailing blank, and the unknown
    // member leaves no trace.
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
    // The heading and the line breaks between sections are printed even when there is nothing to
    // declare.
    EXPECT_EQ(generateIncludeText(loaded.description), "/* TessarWind include-file */\n\n\n\n");
}

// Numbers are cut to whole ones and true counts as 1: 2.9 gives 2 and the id 7.9 gives 7. A
// section that is null is accepted like one that is absent.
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
    // "First" stands second in the JSON, but its key "a" sorts before "b".
    EXPECT_EQ(loaded.description.natives[0].name, "First");
    EXPECT_EQ(loaded.description.natives[1].id, 7);
}

TEST(NativesFile, BrokenFilesSayWhatIsWrongAndLeaveNothingLoaded) {
    struct Case {
        const char* name;
        std::string json;
        std::string error;
    };
    // Errors are compared in full, including the place they name. Columns count from 1, so the
    // slash after "{} " is at column 4. An entry of a list is named by its index, as in
    // natives[0], and an entry of an object section by its key, as in defines.d. The id 4294967297
    // is 2^32 + 1, which would turn into 1 if it were cut to 32 bits.
    const Case cases[] = {
        {"a comment", "{} // note",
         "invalid JSON: syntax error at line 1, column 4: expected nothing but white space after the value, found '/'"},
        {"not JSON", "{ natives", "invalid JSON: syntax error at line 1, column 3: expected a string for a member name, found 'natives'"},
        {"a number beyond a double", "{\"natives\": [{\"id\": 1e999, \"name\": \"A\", \"params\": []}]}",
         "invalid JSON: syntax error at line 1, column 21: expected a number within the range of doubles, found '1e999'"},
        {"a capital A", R"({"variable_substitution": "Accessors"})", "unknown variable_substitution: Accessors"},
        {"a syntax that is no text", R"({"variable_substitution": 1})",
         "malformed entry: \"variable_substitution\" must be text, not a number"},
        {"an array", "[1]", "malformed entry: the file holds a list, not an object"},
        {"a section that is no list", R"({"defines": "X"})", "malformed entry: \"defines\" must be a list, not text"},
        {"an entry that is no object", R"({"types": [1]})", "malformed entry: types[0] must be an object, not a number"},
        {"a native without params", R"({"natives": [{"id": 1, "name": "A"}]})",
         "malformed entry: natives[0]: \"params\" is missing"},
        {"a number among the params", R"({"types": [{"name": "T", "def": ":"}],
            "natives": [{"id": 1, "name": "A", "params": [1]}]})",
         "malformed entry: natives[0]: \"params\"[0] must be text, not a number"},
        {"enum values as an array", R"({"enums": [{"name": "E", "values": [1]}]})",
         "malformed entry: enums[0]: \"values\" must be an object, not a list"},
        {"a define's value that is no text", R"({"defines": {"d": {"name": "D", "value": 8}}})",
         "malformed entry: defines.d: \"value\" must be text, not a number"},
        // A cast of a number no int holds would be undefined; it is refused instead.
        {"an id beyond 32 bits", R"({"natives": [{"id": 1e30, "name": "A", "params": []}]})",
         "malformed entry: natives[0]: \"id\" 1e+30 is out of the 32-bit range"},
        {"an integer beyond 32 bits", R"({"natives": [{"id": 4294967297, "name": "A", "params": []}]})",
         "malformed entry: natives[0]: \"id\" 4294967297 is out of the 32-bit range"},
        {"an id that is text", R"({"natives": [{"id": "1", "name": "A", "params": []}]})",
         "malformed entry: natives[0]: \"id\" must be a number, not text"},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        const Loaded loaded = load(dir, c.json);
        ASSERT_FALSE(loaded.result.isOk()) << c.name;
        EXPECT_EQ(loaded.result.error(), c.error) << c.name;
        // An entry read before the fault must not remain either: the case with a number among the
        // params has a valid type T ahead of its broken native.
        EXPECT_TRUE(loaded.description.natives.empty() && loaded.description.types.empty() &&
                    loaded.description.enums.empty() && loaded.description.defines.empty())
            << c.name;
    }
    NativesDescription description;
    EXPECT_EQ(loadNativesFile(dir / "missing.json", description).error(), "cannot read file");
    // A directory gives the same error as a file that does not exist.
    EXPECT_EQ(loadNativesFile(dir.path().string(), description).error(), "cannot read file");
}

// A native the standard include also declares is marked after its declaration: as left to the
// natives file when the headings agree (blanks aside), as differing otherwise.
TEST(NativesFile, ADeviceNativeOfTheStandardIncludeIsMarkedByHowItsHeadingCompares) {
    // The tag and the parameter's name are part of the heading, so a missing "Float:" or text[] in
    // place of string[] counts as differing. Float:floatstr gets no mark at all, because only
    // natives that the standard include table lists are marked.
    const struct {
        const char* name;
        std::vector<std::string> params;
        const char* mark;
    } cases[] = {
        {"Float:strfloat", {"const string[]"}, "#define tessar_has_strfloat\n"},
        {"Float: strfloat", {" const  string [] "}, "#define tessar_has_strfloat\n"},
        {"strfloat", {"const string[]"}, "#define tessar_strfloat_differs\n"},
        {"Float:strfloat", {"const text[]"}, "#define tessar_strfloat_differs\n"},
        {"Float:strfloat", {}, "#define tessar_strfloat_differs\n"},
        {"Float:floatstr", {"const string[]"}, ""},
    };
    for (const auto& row : cases) {
        NativesDescription description;
        description.natives.push_back(NativeDef{8, row.name, row.params});
        const std::string text = generateIncludeText(description);
        // Dropping everything before the native leaves its declaration line, and what follows that
        // line's break must be exactly the mark. An empty mark therefore also proves that nothing
        // else comes after the declaration.
        const std::string declaration = text.substr(text.find("native "));
        EXPECT_EQ(declaration.substr(declaration.find('\n') + 1), row.mark) << text;
    }
}

}  // namespace
}  // namespace stvcc::adapters
