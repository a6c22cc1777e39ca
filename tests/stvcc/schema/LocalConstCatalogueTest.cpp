// Tests of applying local-constant catalogues: messages, read failures, strict and lenient modes.
#include "stvcc/schema/SchemaLoader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace stvcc::adapters {
namespace {

using Strings = std::vector<std::string>;

// Applies small catalogues to a schema and checks what is stored and what is reported. Strict
// loading goes through applyChecked, which writes the text to a temporary file and returns either
// the number of entries or one error message; lenient loading drops faulty parts and returns
// warnings. The schema is a member, so calls within one test build on each other, while each test
// starts with a new fixture and an empty schema. Files are recorded as they are written and
// deleted in TearDown.
class LocalConstCatalogue : public ::testing::Test {
protected:
    // Writes `text` to a file of its own and applies it strictly.
    Result<std::uint64_t, std::string> applyChecked(const std::string& text) {
        return loader.loadLocalConstsChecked(writeFile(text), schema);
    }

    // Returns the path of a new file. The process id keeps test processes running side by side
    // apart, and the counter keeps the files of one test apart. The counter starts at 0 again in
    // the next test, which is harmless because TearDown has removed the earlier files.
    std::string writeFile(const std::string& text) {
        std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("stvcc_localconst_" + std::to_string(::getpid()) + "_" + std::to_string(files++) + ".json");
        // The temporary stream closes at the end of this statement, so the loader sees the whole
        // text.
        std::ofstream(path) << text;
        written.push_back(path);
        return path.string();
    }

    // Runs after a failed ASSERT too, so an aborted test leaves no files behind.
    void TearDown() override {
        for (const auto& path : written) {
            std::filesystem::remove(path);
        }
    }

    SchemaLoader loader;
    schema::Schema schema;
    std::vector<std::filesystem::path> written;
    int files = 0;
};

TEST_F(LocalConstCatalogue, StrictMessages) {
    struct Case {
        const char* json;
        const char* expected;
    };
    // The alias cases show what counts as taken: the constant's own name, the name of a constant
    // that stands later in the same catalogue (Z), and an alias of another constant (X). The id
    // 18446744073709551615 is the largest unsigned 64-bit value and must appear in full, so it may
    // not be narrowed before the range check.
    const Case cases[] = {
        {R"([])", "missing \"localConst\" object"},
        {R"({"localConst": []})", "missing \"localConst\" object"},
        {R"({"localConst": {"A": {}}})", "constant \"A\": missing \"id\""},
        {R"({"localConst": {"A": 5}})", "constant \"A\": missing \"id\""},
        {R"({"localConst": {"A": {"id": 1.5}}})", "constant \"A\": \"id\" is not an integer"},
        {R"({"localConst": {"A": {"id": "1"}}})", "constant \"A\": \"id\" is not an integer"},
        {R"({"localConst": {"A": {"id": 65536}}})", "constant \"A\": \"id\" 65536 is out of range 0..65535"},
        {R"({"localConst": {"A": {"id": -1}}})", "constant \"A\": \"id\" -1 is out of range 0..65535"},
        {R"({"localConst": {"A": {"id": 18446744073709551615}}})",
         "constant \"A\": \"id\" 18446744073709551615 is out of range 0..65535"},
        {R"({"localConst": {"A": {"id": 1, "aliases": "B"}}})", "constant \"A\": aliases must be an array"},
        {R"({"localConst": {"A": {"id": 1, "aliases": [""]}}})", "constant \"A\": alias must be a nonempty string"},
        {R"({"localConst": {"A": {"id": 1, "aliases": [2]}}})", "constant \"A\": alias must be a nonempty string"},
        {R"({"localConst": {"A": {"id": 1, "aliases": ["A"]}}})", "constant \"A\": duplicate alias \"A\""},
        {R"({"localConst": {"A": {"id": 1, "aliases": ["Z"]}, "Z": {"id": 2}}})", "constant \"A\": duplicate alias \"Z\""},
        {R"({"localConst": {"A": {"id": 1, "aliases": ["X"]}, "B": {"id": 2, "aliases": ["X"]}}})",
         "constant \"B\": duplicate alias \"X\""},
        {R"({"localConst": {"A": {"id": 1}}, "containerIndex": {"skips": ["Q"]}})",
         "containerIndex.skips: unknown constant \"Q\""},
        {R"({"localConst": {"A": {"id": 1}}, "containerIndex": {"skips": [1]}})", "containerIndex.skips: entry is not a string"},
    };
    for (const Case& c : cases) {
        // Entries applied before a fault stay in the schema, so without this reset a case would
        // start with constants left by the one before.
        schema = {};
        auto result = applyChecked(c.json);
        ASSERT_FALSE(result.isOk()) << c.json;
        EXPECT_EQ(result.error(), c.expected) << c.json;
    }
}

TEST_F(LocalConstCatalogue, ReadFailures) {
    auto missing = loader.loadLocalConstsChecked("/nonexistent/dir/localConst.json", schema);
    ASSERT_FALSE(missing.isOk());
    EXPECT_EQ(missing.error(), "cannot read file");
    // A trailing comment, a truncated object, an empty file and a number too large for a double
    // all count as invalid JSON.
    for (const char* text : {"{\"localConst\": {}} // note", "{", "", "{\"localConst\": {\"A\": {\"id\": 1e999}}}"}) {
        auto bad = applyChecked(text);
        ASSERT_FALSE(bad.isOk());
        // rfind with position 0 tests for a prefix only, which leaves the parser's own wording
        // after it open.
        EXPECT_EQ(bad.error().rfind("invalid JSON: ", 0), 0u) << bad.error();
    }
    // A marker value: a lenient load that fails as a whole must leave the existing skips alone,
    // not clear them.
    schema.containerSkips = {3};
    loader.loadLocalConsts("/nonexistent/dir/localConst.json", schema);
    loader.loadLocalConsts(writeFile("{"), schema);
    // The outer brace is missing, so A must not be stored although its own entry is complete.
    loader.loadLocalConstsFromString("{\"localConst\": {\"A\": {\"id\": 1}}", schema);
    loader.loadLocalConstsFromString(R"({"localConst": []})", schema);
    loader.loadLocalConstsFromString(R"({"localConst": {"A": {"id": 1e999}}})", schema);
    EXPECT_TRUE(schema.localConsts.empty());
    EXPECT_EQ(schema.containerSkips, std::vector<std::int32_t>{3});
}

TEST_F(LocalConstCatalogue, AppliesEntriesAndSortedSkips) {
    auto result = applyChecked(R"({"$schema": "x", "localConst": {
        "PHONE": {"id": 0, "type": "string", "description": "Phone", "aliases": ["TEL"], "category": "c"},
        "NINE": {"id": 9}, "FIVE": {"id": 5, "type": 3, "description": false}, "MAX": {"id": 65535}},
        "containerIndex": {"$comment": "c", "skips": ["NINE", "FIVE", "NINE"]}})");
    ASSERT_TRUE(result.isOk()) << result.error();
    // The result counts the entries of this catalogue, including both ends of the id range, 0 and
    // 65535.
    EXPECT_EQ(result.value(), 4u);
    const auto& phone = schema.localConsts.at("PHONE");
    EXPECT_EQ(phone.id, 0);
    EXPECT_EQ(phone.type, "string");
    EXPECT_EQ(phone.description, "Phone");
    EXPECT_EQ(phone.aliases, Strings{"TEL"});
    // A type or description that is not a string is no error even in strict mode; the defaults
    // "int" and "" apply.
    EXPECT_EQ(schema.localConsts.at("FIVE").type, "int");
    EXPECT_EQ(schema.localConsts.at("FIVE").description, "");
    EXPECT_EQ(schema.localConsts.at("MAX").id, 65535);
    // NINE, FIVE, NINE becomes 9, 5, 9 and is then sorted to 5, 9, 9. Repeats are kept.
    EXPECT_EQ(schema.containerSkips, (std::vector<std::int32_t>{5, 9, 9}));

    // A later catalogue without containerIndex clears the skips; an empty one still rebuilds them.
    ASSERT_TRUE(applyChecked(R"({"localConst": {}, "containerIndex": {"skips": ["FIVE"]}})").isOk());
    // FIVE is found through the entry left by the first catalogue, as this one defines no
    // constants.
    EXPECT_EQ(schema.containerSkips, std::vector<std::int32_t>{5});
    auto none = applyChecked(R"({"localConst": {}})");
    ASSERT_TRUE(none.isOk());
    EXPECT_EQ(none.value(), 0u);
    EXPECT_TRUE(schema.containerSkips.empty());
    // Catalogues are merged: one without entries reports 0 but removes none of the four stored
    // before.
    EXPECT_EQ(schema.localConsts.size(), 4u);
}

TEST_F(LocalConstCatalogue, StrictFailureKeepsEarlierEntries) {
    // This marker shows whether a failure among the constants reaches the skip list.
    schema.containerSkips = {7};
    auto failed = applyChecked(R"({"localConst": {"A": {"id": 1}, "B": {}, "C": {"id": 3}}})");
    ASSERT_FALSE(failed.isOk());
    // A strict failure is not rolled back: A was stored before B was refused, and C was never
    // reached. A caller that needs all or nothing must work on a copy.
    EXPECT_EQ(schema.localConsts.count("A"), 1u);
    EXPECT_EQ(schema.localConsts.count("C"), 0u);
    // The skips are rebuilt only after all constants have been applied, so the fault in B leaves
    // them as they were.
    EXPECT_EQ(schema.containerSkips, std::vector<std::int32_t>{7});

    // A fault inside the skip list leaves the ids appended before it, unsorted.
    auto skipFault = applyChecked(R"({"localConst": {"A": {"id": 9}, "B": {"id": 5}},
        "containerIndex": {"skips": ["A", "B", 3]}})");
    ASSERT_FALSE(skipFault.isOk());
    // The earlier 7 is gone as well, so the old list is cleared before the new ids are appended.
    EXPECT_EQ(schema.containerSkips, (std::vector<std::int32_t>{9, 5}));
}

TEST_F(LocalConstCatalogue, RedefinitionFreesOldAliases) {
    ASSERT_TRUE(applyChecked(R"({"localConst": {"A": {"id": 1, "aliases": ["OLD"]}, "K": {"id": 2, "aliases": ["KEEP"]}}})").isOk());
    // A is redefined, so its alias OLD is free again; K is not, so KEEP stays taken.
    auto result = applyChecked(R"({"localConst": {"A": {"id": 1}, "B": {"id": 3, "aliases": ["OLD"]}}})");
    ASSERT_TRUE(result.isOk()) << result.error();
    // Redefining a constant replaces its alias list; the old aliases are not merged in.
    EXPECT_TRUE(schema.localConsts.at("A").aliases.empty());
    EXPECT_EQ(schema.localConsts.at("B").aliases, Strings{"OLD"});
    // KEEP belongs to K from the first catalogue, so aliases are checked against the whole schema
    // and not just the document being applied.
    auto clash = applyChecked(R"({"localConst": {"C": {"id": 4, "aliases": ["KEEP"]}}})");
    ASSERT_FALSE(clash.isOk());
    EXPECT_EQ(clash.error(), "constant \"C\": duplicate alias \"KEEP\"");
}

TEST_F(LocalConstCatalogue, LenientDropsFaultsAndWarnsOnOutOfRangeIds) {
    auto warnings = loader.loadLocalConstsFromString(R"({"localConst": {
        "BIG": {"id": 65536}, "NEG": {"id": -1}, "FRACTION": {"id": 1.5}, "NOID": {},
        "A": {"id": 1, "aliases": ["", 2, "A", "X", "X"]}, "B": {"id": 2, "aliases": "Y"}},
        "containerIndex": {"skips": ["A", "NOPE", 4, "BIG"]}})", schema);
    EXPECT_EQ(schema.localConsts.count("BIG"), 0u);
    EXPECT_EQ(schema.localConsts.count("NEG"), 0u);
    EXPECT_EQ(schema.localConsts.count("NOID"), 0u);
    // A fractional id does not drop the entry in lenient mode: it is stored with id 0 and without
    // a warning.
    EXPECT_EQ(schema.localConsts.at("FRACTION").id, 0);
    // The empty string, the number, the constant's own name and the second X are dropped one by
    // one; the entry itself stays.
    EXPECT_EQ(schema.localConsts.at("A").aliases, Strings{"X"});
    EXPECT_TRUE(schema.localConsts.at("B").aliases.empty());
    // Only A resolves, to id 1. BIG is dropped like the unknown NOPE, because its entry was
    // skipped and there is no id to look up.
    EXPECT_EQ(schema.containerSkips, std::vector<std::int32_t>{1});
    // Just the two ids out of range give warnings; the other faults above are dropped silently.
    // ASSERT protects the indexing that follows.
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0].severity, Severity::Warning);
    EXPECT_EQ(warnings[0].message, "constant \"BIG\": \"id\" 65536 is out of range 0..65535; entry skipped");
    EXPECT_EQ(warnings[1].message, "constant \"NEG\": \"id\" -1 is out of range 0..65535; entry skipped");

    schema = {};
    // The lenient file loader follows the same rule: 70000 is above 65535, so W is skipped with
    // one warning and V is stored.
    auto fileWarnings = loader.loadLocalConsts(writeFile(R"({"localConst": {"W": {"id": 70000}, "V": {"id": 2}}})"), schema);
    EXPECT_EQ(fileWarnings.size(), 1u);
    EXPECT_EQ(schema.localConsts.size(), 1u);
}

// Nesting no catalogue has is refused while it is read, wherever it stands, before it costs memory.
TEST_F(LocalConstCatalogue, DeeplyNestedDocumentsAreRefused) {
    // The nesting sits under a key that holds no constants and comes before localConst, so the
    // limit must apply to the whole document.
    std::string text = R"({"$comment": )";
    for (int i = 0; i < 100000; ++i) text += "[";
    // The brackets are balanced, so depth is the only thing wrong with the text.
    for (int i = 0; i < 100000; ++i) text += "]";
    text += R"(, "localConst": {"A": {"id": 1}}})";
    loader.loadLocalConstsFromString(text, schema);
    // The lenient loader refuses the whole document; the valid entry A after the nesting is not
    // stored either.
    EXPECT_TRUE(schema.localConsts.empty());
    const auto checked = loader.loadLocalConstsChecked(writeFile(text), schema);
    ASSERT_FALSE(checked.isOk());
    // This message has no "invalid JSON: " prefix, which sets the depth limit apart from a syntax
    // error.
    EXPECT_EQ(checked.error(), "nested deeper than 256 levels");
}

}  // namespace
}  // namespace stvcc::adapters
