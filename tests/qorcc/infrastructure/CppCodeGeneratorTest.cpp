// The complete project.inc: the empty project's exact text, a realistic project against its
// golden file, and the layout rules the golden file does not show.
#include <gtest/gtest.h>

#include "qorcc/infrastructure/CppCodeGenerator.h"
#include "qorcc/infrastructure/JsonProjectLoader.h"
#include "qorcc/infrastructure/StdFilesystem.h"
#include "qorcc/usecases/ValidateProjectUseCase.h"
#include "tests/qorcc/infrastructure/TempDir.h"

namespace {

using namespace qorcc::domain;

// Projects are built in memory, or loaded from the golden folder, turned into one text by
// generate() and compared as exact strings, so spacing and blank lines count as much as the code
// itself. Single blocks are checked with find(), or cut out with section(), which works on the
// starts of lines. The golden test also runs the loader and then the validator, because it hands
// the validated project to the generator. The other tests pass their projects straight in, and so
// also pin what the generator does with values that nobody has validated.
const std::filesystem::path kGolden = std::filesystem::path(STV_SOURCE_DIR) / "tests/qorcc/infrastructure/golden";

std::string generate(const Project& project) {
    return qorcc::infrastructure::CppCodeGenerator().generateProjectInc(project);
}

// The index has no default because the generator orders fields by it; a test has to choose it on
// purpose.
ConfigField field(const std::string& name, std::int32_t idx, FieldType type = FieldType::INT32) {
    ConfigField f;
    f.name = name;
    f.idx = idx;
    f.type = type;
    return f;
}

// The lines from the first one that starts with `from` up to, not including, the first later
// one that starts with `to`.
std::string section(const std::string& text, const std::string& from, const std::string& to) {
    // The line break put before the searched text ties the match to the start of a line. A match
    // on the very first line of the text is therefore not found.
    const std::size_t start = text.find("\n" + from);
    // The search starts behind the line break that was just matched, so `to` may be the same text
    // as `from` and still finds a later line.
    const std::size_t end = text.find("\n" + to, start + 1);
    // EXPECT_NE does not stop the function. If nothing was found, start + 1 wraps round to 0, so
    // substr still gets a valid position and the comparison in the caller fails with readable
    // text.
    EXPECT_NE(start, std::string::npos) << from;
    // The length end - start, counted from start + 1, includes the line break before `to`. In
    // "x\nab\ncd" with "ab" and "cd", start is 1 and end is 4, which gives "ab\n".
    return text.substr(start + 1, end == std::string::npos ? std::string::npos : end - start);
}

// The block ends with its own blank line, so the text that follows it in the expected string
// begins directly with the init function.
constexpr const char* kTypeDefines =
    "#define INT8    0\n#define INT16   1\n#define INT32   2\n#define INT64   3\n#define UINT8   4\n"
    "#define UINT16  5\n#define UINT32  6\n#define UINT64  7\n#define FLOAT   8\n#define STRING  9\n"
    "#define ENUM    10\n#define BOOL    11\n#define DATAMAP 12\n\n"
    "//------------------------------Function signature types---------------------\n"
    "#define FST_CELL    0\n#define FST_ARRAY   1\n#define FST_STRING  2\n#define FST_FLOAT   3\n#define FST_FIXED   4\n\n";

TEST(CppCodeGenerator, EmptyProject) {
    const std::string text = generate(Project{});
    // Values that are not set are still written as empty strings, since the defines must exist for
    // the script, while live data and archive leave no define at all.
    EXPECT_EQ(text, std::string("// Auto-generated from tw_project.json on save.\n"
                                "// Manual edits will be overwritten \u2014 edit configFields/liveData/archive in the UI.\n"
                                "\n"
                                "#define UUID \"\"\n"
                                "#define VERSION \"\"\n"
                                "\n"
                                "#include \"tw_natives.inc\"\n"
                                "#include <float>\n"
                                "\n"
                                "#define UUID_CFG_ENTRY \"\"\n"
                                "#define UUID_CFG_DESCRIPTOR \"\"\n"
                                "\n") +
                        kTypeDefines +
                        "public init()\n"
                        "{\n"
                        "    Delay(1000);\n"
                        "\n"
                        "}\n"
                        "\n");
    // The count is 12 lines of header, 21 of type defines and 6 of the init function, blank lines
    // included.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 39);
}

// Every field form, duplicates, DATA_MAP order, live data, archive, subscriptions and events.
TEST(CppCodeGenerator, TrackerProjectMatchesItsGoldenFile) {
    qorcc::infrastructure::StdFilesystem fileSystem;
    const auto loaded = qorcc::infrastructure::JsonProjectLoader(fileSystem).load(kGolden / "tracker");
    const auto validated = qorcc::usecases::ValidateProjectUseCase().validate(loaded.project);
    // A project with errors ends the test here, so a difference from the golden text below cannot
    // come from a failed validation.
    ASSERT_FALSE(validated.hasErrors());
    const std::string expected = qorcctest::readWhole(kGolden / "tracker/project.inc");
    // An empty golden file is told on its own line instead of as one huge text difference.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(generate(validated.project), expected);
}

TEST(CppCodeGenerator, SectionsWithoutCallbackOrFields) {
    Project project;
    // The live data has a field but an empty callback, and the archive has a callback but no
    // fields, so each section lacks the half that the other one has.
    project.liveData = Archive{"Live", "u1", {field("rpm", 0)}, ""};
    project.archive = Archive{"Trip", "u2", {}, "TripWrite"};
    const std::string text = generate(project);
    // The define's suffix is the section's name in capitals, so "Trip" gives UUID_TRIP. Both
    // sections share one paragraph between the configuration identifiers and the type defines.
    EXPECT_NE(text.find("#define UUID_CFG_DESCRIPTOR \"\"\n\n#define UUID_LIVE \"u1\"\n#define UUID_TRIP \"u2\"\n\n#define INT8"),
              std::string::npos);
    // A live-data block without callback is only its comment and a warning; the archive follows.
    EXPECT_NE(text.find("    Delay(1000);\n\n\n    // ---- Live livedata ----\n"
                        "    // WARNING: callback not set on livedata \"Live\" \u2014 emitting no-op block\n\n"
                        "    // ---- Trip archive ----\n"),
              std::string::npos)
        << text;
    // An archive without fields gets a comment where the field checks would stand, and its client
    // registration still follows.
    EXPECT_NE(text.find("        }\n\n        // (no fields declared)\n\n        if (!ArchiveRegisterClient("), std::string::npos);

    // With the live data gone, the paragraph of section identifiers shrinks to one line; the last
    // check of this test relies on that.
    project.liveData.reset();
    // The indexes 2, 0, 1 come out as a, b, c. ARRAY is written as INT32 and DOUBLE as FLOAT,
    // because an archive field has just these plain forms here and no default value.
    project.archive->fields = {field("c", 2), field("a", 0, FieldType::ARRAY), field("b", 1, FieldType::DOUBLE)};
    // The calls are joined with || in one condition, so the first field that fails ends init() and
    // the later ones are not tried.
    EXPECT_EQ(section(generate(project), "        if (!MetaAddField", "        if (!ArchiveRegisterClient"),
              "        if (!MetaAddField(tripMetaDesc, \"a\", INT32) ||\n"
              "            !MetaAddField(tripMetaDesc, \"b\", FLOAT) ||\n"
              "            !MetaAddField(tripMetaDesc, \"c\", INT32))\n"
              "        {\n"
              "            Diagnostics(\"Error add field for %s\", UUID_TRIP);\n"
              "            return;\n"
              "        }\n"
              "\n");
    EXPECT_NE(generate(project).find("#define UUID_CFG_DESCRIPTOR \"\"\n\n#define UUID_TRIP \"u2\"\n\n#define INT8"),
              std::string::npos);
}

// The order of equal indexes must be stable, since it decides the order of the generated lines.
// Without that rule the same project could produce a different text.
TEST(CppCodeGenerator, EqualIndexesKeepTheFileOrder) {
    Project project;
    project.configName = "C";
    // Both "dup" fields have index 0 and differ in type, which shows later which of the two was
    // kept.
    project.configFields = {field("b", 1), field("a", 1), field("dup", 0), field("c", 1), field("dup", 0, FieldType::BOOL)};
    // Twenty more fields with index 1 make the list long: many sort routines keep a short list in
    // order by chance even when they promise no stable order.
    for (int i = 0; i < 20; ++i) project.configFields.push_back(field("f" + std::to_string(i), 1));
    const std::string text = generate(project);
    const std::string defines = section(text, "// WARNING", "public init()");
    // "dup" has index 0 and so leads the defines although it stands third in the list. b, a and c
    // share index 1 and keep the order in which they were added, not the order of their names.
    std::string expected = "// WARNING: duplicate config field name \"dup\" \u2014 second occurrence skipped\n"
                           "#define F_DUP \"dup\"\n#define F_B \"b\"\n#define F_A \"a\"\n#define F_C \"c\"\n";
    for (int i = 0; i < 20; ++i) expected += "#define F_F" + std::to_string(i) + " \"f" + std::to_string(i) + "\"\n";
    // The added line break is the blank line that closes the define paragraph before the init
    // function.
    EXPECT_EQ(defines, expected + "\n");
    // The first of the two equal names stays: the INT32 one.
    EXPECT_NE(text.find("MetaAddField(metaDesc, \"dup\", INT32"), std::string::npos);
    EXPECT_EQ(text.find("MetaAddField(metaDesc, \"dup\", BOOL"), std::string::npos);
}

// A quote and a backslash get a backslash in front, and a control character becomes a backslash,
// its decimal code and a semicolon: a line break is \10;, a carriage return \13; and a tab \9;.
// The semicolon ends the number, so a digit that follows in the text cannot be read as part of it.
TEST(CppCodeGenerator, ProjectTextsCannotLeaveTheirLiteralsOrComments) {
    Project project;
    // An endpoint without arguments is written with the count 0 but still lists FST_CELL, so the
    // braces are never empty here.
    project.endpoints = {{"a\"b\\c\nd", {}}, {"pair", {{SignatureArgType::FST_ARRAY, "x"}, {SignatureArgType::FST_CELL, {}}}}};
    // No endpoint has this function name, so the names also appear in a warning. A raw line break
    // there would end the // comment and turn the rest of the name into script code.
    project.subscriptions = {{"p\n\"q\"", "fn\r"}};
    // 9 is none of the argument types 0 to 4; it is written as FST_CELL and still counts as one
    // argument.
    project.events = {{"e\t", {{static_cast<SignatureArgType>(9), {}}}}};
    project.version = "v\"1";
    const std::string text = generate(project);
    EXPECT_NE(text.find("    RegisterSignature(\"a\\\"b\\\\c\\10;d\", 0, { FST_CELL });\n"), std::string::npos);
    EXPECT_NE(text.find("    RegisterSignature(\"pair\", 2, { FST_ARRAY, FST_CELL });\n"), std::string::npos);
    EXPECT_NE(text.find("    // WARNING: subscription \"p\\10;\\\"q\\\"\" \u2192 \"fn\\13;\" \u2014 function has no "
                        "RegisterSignature, firmware will reject this Subscribe call\n"
                        "    Subscribe(UUID, \"p\\10;\\\"q\\\"\", \"fn\\13;\");\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("    RegisterEvent(\"e\\9;\", 1, { FST_CELL });\n"), std::string::npos);
    EXPECT_NE(text.find("#define VERSION \"v\\\"1\"\n"), std::string::npos);
    // Every line break of the text is one of the generator's own.
    EXPECT_EQ(text.find('\r'), std::string::npos);
}

// Names are compared with their case: "ontime" does not meet the endpoint "onTime". The call is
// written in both cases, and the mismatch adds a warning above it.
TEST(CppCodeGenerator, SubscriptionsMatchEndpointsByExactName) {
    Project project;
    project.endpoints = {{"onTime", {}}};
    project.subscriptions = {{"a", "onTime"}, {"b", "ontime"}};
    const std::string text = generate(project);
    // The section ends at the first line that starts with the closing brace of init(), which
    // stands in the first column while the calls are indented.
    EXPECT_EQ(section(text, "    // ---- Subscriptions", "}"),
              "    // ---- Subscriptions ----\n"
              "    Subscribe(UUID, \"a\", \"onTime\");\n"
              "    // WARNING: subscription \"b\" \u2192 \"ontime\" \u2014 function has no RegisterSignature, firmware "
              "will reject this Subscribe call\n"
              "    Subscribe(UUID, \"b\", \"ontime\");\n");
    EXPECT_EQ(text.substr(text.size() - 3), "}\n\n");
}

}  // namespace
