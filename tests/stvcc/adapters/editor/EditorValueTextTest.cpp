// Tests of parameters, hints and built values written as text, against what the JSON library writes.
#include <gtest/gtest.h>

#include <functional>

#include "stvcc/adapters/editor/EditorJson.h"
#include "stvcc/adapters/editor/EditorValueText.h"
#include "stvcc/adapters/editor/ReferenceHints.h"
#include "tests/stvcc/adapters/editor/EditorFixturePrograms.h"

namespace stvcc::adapters::editor {
namespace {

using namespace testing;

// What the library writes for the value, or the library's error for it.
std::string dumped(const Json& value) {
    try {
        return dumpDocument(value);
    } catch (const Json::exception& error) {
        return std::string("error: ") + error.what();
    }
}

std::string written(const std::function<void(json::JsonWriter&)>& write) {
    try {
        json::JsonWriter out(0, json::JsonWriter::InvalidUtf8::Refuse);
        write(out);
        return out.take();
    } catch (const json::NotUtf8Error& error) {
        return std::string("error: ") + error.what();
    }
}

// A document's "meta" built by the JSON pieces is written as the library writes it, and a text in
// it that is not UTF-8 is refused in the library's words.
TEST(EditorValueText, LibraryValuesAsTheLibraryWritesThem) {
    const Json values = Json::parse(
        R"({"z":[1,-2,18446744073709551615,0.1,100.0,true,null,{},[]],"a":{"y":"\u00e9","x":"q\"\n"},"":""})");
    for (const Json& value : {values, Json("bad \xff byte"), Json{{"ok", 1}, {"p", Json::array({"cut \xc3"})}}}) {
        EXPECT_EQ(written([&](json::JsonWriter& out) { writeLibraryValue(out, value); }), dumped(value));
    }
}

// Parameter objects and hints written as text match the documents the JSON pieces build, the
// hints less those of the constants written as literals.
TEST(EditorValueText, ParametersAndHintsAsTheDocumentsHoldThem) {
    struct Row {
        const char* name;
        ast::ParamMap params;
    };
    const std::vector<Row> rows = {
        {"none", {}},
        {"values", {{"delay", 0.1f}, {"count", std::int32_t{3}}, {"list", std::vector<ast::Ref>{global("a")}}}},
        {"quoted texts among the others",
         {{"message", std::string("hi")}, {"text", std::string("t")}, {"zone", std::int32_t{1}}, {"a", std::string("x")}}},
        {"a quoted name that is no text", {{"text", constant("LIMIT")}}},
        {"a parameter named like a mark", {{"text", std::string("t")}, {"x-format:text", std::int32_t{2}}}},
        {"references kept and inlined",
         {{"limit", constant("INLINED")}, {"other", constant("KEPT")}, {"var", global("INLINED")}}},
        {"only inlined", {{"limit", constant("INLINED")}}},
    };
    const std::set<std::string> inlined{"INLINED"};
    for (const Row& row : rows) {
        EXPECT_EQ(written([&](json::JsonWriter& out) { writeParams(out, row.params); }), dumped(paramsToJson(row.params)))
            << row.name;
        EXPECT_EQ(written([&](json::JsonWriter& out) { writeParamValues(out, row.params); }),
                  dumped(paramValuesToJson(row.params)))
            << row.name;
        Json hinted = Json::object();
        writeReferenceHints(hinted, row.params);
        removeInlinedReferenceHints(hinted, inlined);
        EXPECT_EQ(written([&](json::JsonWriter& out) {
                      out.beginObject();
                      writeKeptReferenceHints(out, row.params, inlined);
                      out.endObject();
                  }),
                  dumped(hinted))
            << row.name;
    }
}

}  // namespace
}  // namespace stvcc::adapters::editor
