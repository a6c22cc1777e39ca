// Tests of reference hints: when written, read back into references, bad hints, inlined constants removed.
#include <gtest/gtest.h>

#include "stvcc/adapters/editor/DocumentInput.h"
#include "stvcc/adapters/editor/EditorValueText.h"
#include "stvcc/adapters/editor/ReferenceHints.h"
#include "tests/stvcc/adapters/editor/EditorFixturePrograms.h"
#include "tests/stvcc/json/TextDocument.h"

namespace stvcc::adapters::editor {
namespace {

using namespace testing;
using json::testing::documentOf;

TEST(ReferenceHints, WrittenForSingleReferencesOnly) {
    // The hints are written into an object that already holds a member, so the expected texts also
    // show that they take their comma. The empty set passed for inlined constants means that no
    // hint is held back.
    const auto hints = [](const ast::ParamMap& params) {
        json::JsonWriter out;
        out.beginObject();
        out.key("name");
        out.string("set");
        writeKeptReferenceHints(out, params, {});
        out.endObject();
        return out.take();
    };
    // Neither a list of references nor a plain number gets a hint, and without hints the
    // referenceHints member is left out altogether.
    EXPECT_EQ(hints({{"list", std::vector<ast::Ref>{global("a")}}, {"n", std::int32_t{1}}}), R"({"name":"set"})");
    EXPECT_EQ(hints({{"r", ast::Ref{ast::RefKind::Script, "s"}}, {"t", ast::Ref{ast::RefKind::LocalConst, "L"}}}),
              R"({"name":"set","referenceHints":{"r":{"kind":3,"name":"s"},"t":{"kind":2,"name":"L"}}})");
}

// A hint turns a parameter into a reference when the parameter is a string equal to the hint's
// name. So a becomes a constant, b keeps its differing text, and c stays the number 4 although its
// hint is named "4". The hint for a missing parameter is passed over, even with its bad kind and
// no name.
TEST(ReferenceHints, ReadTurnsMatchingStringsIntoReferences) {
    ast::ParamMap params = {{"a", std::string("x")}, {"b", std::string("other")}, {"c", std::int32_t{4}}};
    const json::Document source = documentOf(R"({"referenceHints": {
        "a": {"kind": 1, "name": "x"}, "b": {"kind": 0, "name": "x"}, "c": {"kind": 0, "name": "4"},
        "missing": {"kind": 7}}})");
    readReferenceHints(source.root(), params);
    EXPECT_EQ(params.at("a"), ast::Value(constant("x")));
    EXPECT_EQ(params.at("b"), ast::Value(std::string("other")));
    EXPECT_EQ(params.at("c"), ast::Value(std::int32_t{4}));
}

TEST(ReferenceHints, HintsGivenAsAnArrayNameParametersByPosition) {
    ast::ParamMap params = {{"1", std::string("g")}};
    // An array element's index serves as the parameter name: the second hint applies to "1", and
    // the first finds no parameter "0". The temporary document lives until the end of the
    // statement, which covers the read.
    readReferenceHints(documentOf(R"({"referenceHints": [{"kind": 2, "name": "nope"}, {"kind": 2, "name": "g"}]})").root(),
                       params);
    EXPECT_EQ(params.at("1"), ast::Value(ast::Ref{ast::RefKind::LocalConst, "g"}));
}

TEST(ReferenceHints, BadHintsOfExistingParametersAreShapeErrorsWithTheirPath) {
    struct Row {
        const char* hints;
        const char* path;
        const char* reason;
    };
    // A member of the wrong type or range is reported at its own path, a missing one at the path
    // of the hint. 18446744073709551615 is the largest unsigned 64-bit value and must be refused
    // as it is, not wrapped to -1 or cut down to a valid kind.
    const std::vector<Row> rows = {
        {R"({"p": {"kind": 7, "name": "x"}})", "step.referenceHints.p.kind", "invalid reference hint kind"},
        {R"({"p": {"kind": -1, "name": "x"}})", "step.referenceHints.p.kind", "invalid reference hint kind"},
        {R"({"p": {"kind": 18446744073709551615, "name": "x"}})", "step.referenceHints.p.kind", "invalid reference hint kind"},
        {R"({"p": {"kind": "1", "name": "x"}})", "step.referenceHints.p.kind", "must be an integer"},
        {R"({"p": {"kind": 1, "name": 5}})", "step.referenceHints.p.name", "must be a string"},
        {R"({"p": {"kind": 1}})", "step.referenceHints.p", "'name' is required"},
        {R"({"p": {"name": "x"}})", "step.referenceHints.p", "'kind' is required"},
        {R"({"p": 3})", "step.referenceHints.p", "must be an object"},
    };
    for (const auto& row : rows) {
        // The parameter is a number that no hint could turn into a reference, yet its hint is
        // still checked.
        ast::ParamMap params = {{"p", std::int32_t{1}}};
        const json::Document source = documentOf(std::string(R"({"referenceHints": )") + row.hints + "}");
        try {
            readReferenceHints(source.root(), params, "step");
            // Without this line a row that raises no error would pass unnoticed.
            ADD_FAILURE() << row.hints << ": no error";
        } catch (const DocumentShapeError& error) {
            EXPECT_EQ(error.path(), row.path) << row.hints;
            EXPECT_STREQ(error.what(), row.reason) << row.hints;
        }
    }
    // The kind error is an invalid_argument for callers that only know the standard type.
    ast::ParamMap params = {{"p", std::int32_t{1}}};
    EXPECT_THROW(readReferenceHints(documentOf(R"({"referenceHints": {"p": {"kind": 4, "name": "x"}}})").root(), params),
                 std::invalid_argument);
}

}  // namespace
}  // namespace stvcc::adapters::editor
