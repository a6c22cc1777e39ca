// Tests of the JSON text writer, and of parameters and hints as text, against what the JSON library writes.
#include <gtest/gtest.h>

#include "stvcc/adapters/editor/EditorJson.h"
#include "stvcc/adapters/editor/EditorValueText.h"
#include "stvcc/adapters/editor/JsonTextWriter.h"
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

std::string written(const std::function<void(JsonTextWriter&)>& write) {
    try {
        JsonTextWriter out;
        write(out);
        return out.take();
    } catch (const Json::exception& error) {
        return std::string("error: ") + error.what();
    }
}

// Texts the writer copies itself beside those it leaves to the library: the same bytes, and the
// same error for a text that is not UTF-8.
TEST(JsonTextWriter, TextsAsTheLibraryWritesThem) {
    std::vector<std::string> texts = {
        "", "plain key", "quote \" and \\ backslash", std::string("nul \0 tab \t newline \n", 20), "del \x7f",
        "ünï Ω ß", "bad \xff byte", "cut \xc3", "\x1f",
    };
    // Every byte value at the start, in the middle and at the end of a text.
    for (int byte = 0; byte < 256; ++byte) {
        for (std::size_t at : {0, 7, 9, 16, 18}) {
            std::string text(19, 'a');
            text[at] = static_cast<char>(byte);
            texts.push_back(std::move(text));
        }
    }
    for (const std::string& text : texts) {
        EXPECT_EQ(written([&](JsonTextWriter& out) { out.string(text); }), dumped(text)) << text;
        EXPECT_EQ(written([&](JsonTextWriter& out) {
                      out.beginObject();
                      out.key(text);
                      out.value(1);
                      out.endObject();
                  }),
                  dumped(Json{{text, 1}}))
            << text;
    }
}

TEST(JsonTextWriter, NestedContainersTakeTheirCommas) {
    const std::string text = written([](JsonTextWriter& out) {
        out.beginObject();
        out.key("a");
        out.beginArray();
        out.beginArray();
        out.endArray();
        out.value(0.1);
        out.beginObject();
        out.endObject();
        out.endArray();
        out.key("b");
        out.value(nullptr);
        out.endObject();
    });
    EXPECT_EQ(text, dumped(Json{{"a", Json::array({Json::array(), 0.1, Json::object()})}, {"b", nullptr}}));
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
        EXPECT_EQ(written([&](JsonTextWriter& out) { writeParams(out, row.params); }), dumped(paramsToJson(row.params)))
            << row.name;
        EXPECT_EQ(written([&](JsonTextWriter& out) { writeParamValues(out, row.params); }),
                  dumped(paramValuesToJson(row.params)))
            << row.name;
        Json hinted = Json::object();
        writeReferenceHints(hinted, row.params);
        removeInlinedReferenceHints(hinted, inlined);
        EXPECT_EQ(written([&](JsonTextWriter& out) {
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
