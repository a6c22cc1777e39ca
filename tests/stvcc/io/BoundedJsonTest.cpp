// Tests of the bounded JSON reader: reads as the library within its limits, refuses depth and size past them.
#include "stvcc/io/BoundedJson.h"

#include <gtest/gtest.h>

namespace stvcc::io {
namespace {

using Json = nlohmann::json;
using Outcome = JsonRead::Outcome;

std::string repeated(const std::string& piece, std::size_t times) {
    std::string text;
    text.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) text += piece;
    return text;
}

std::string nested(std::size_t depth) { return repeated("[", depth) + repeated("]", depth); }

// A document reads as the library reads it; nesting and memory past their limits are refused as
// soon as they are met, a text that is no JSON in the words of the request reader (stvcc/json),
// which the library would take for JSON where a NUL byte follows the value.
TEST(BoundedJson, ReadsWhatTheLibraryReadsWithinItsLimits) {
    const std::string endlessOpen = repeated("[", 4 << 20);
    const std::string emptyObjects = "[" + repeated("{},", 100000) + "{}]";
    const struct {
        const char* name;
        std::string text;
        Outcome outcome;
        std::string problem;
    } rows[] = {
        {"object", R"({"b": [1, 2.5, "x", null, true], "a": {"c": {}}, "a": 7})", Outcome::Read, ""},
        {"scalar", "\"text\"", Outcome::Read, ""},
        {"as deep as allowed", nested(256), Outcome::Read, ""},
        {"one level deeper", nested(257), Outcome::TooDeep, "nested deeper than 256 levels"},
        {"megabytes of brackets", endlessOpen, Outcome::TooDeep, "nested deeper than 256 levels"},
        {"empty objects beyond their memory", emptyObjects, Outcome::TooLarge,
         "needs more than 4 MiB of memory to read"},
        {"syntax", "{\"a\": tru}", Outcome::Malformed, "syntax error at line 1, column 7: expected a value, found 'tru'"},
        {"comment", "{} // no", Outcome::Malformed,
         "syntax error at line 1, column 4: expected nothing but white space after the value, found '/'"},
        {"number out of range", "[1e999]", Outcome::Malformed,
         "syntax error at line 1, column 2: expected a number within the range of doubles, found '1e999'"},
        {"a NUL byte and more after the value", std::string("{}\0{garbage", 11), Outcome::Malformed,
         "syntax error at line 1, column 3: expected nothing but white space after the value, found byte 0x00"},
    };
    for (const auto& row : rows) {
        const JsonRead read = readBoundedJson(row.text);
        EXPECT_EQ(read.outcome, row.outcome) << row.name;
        EXPECT_EQ(read.problem, row.problem) << row.name;
        if (row.outcome == Outcome::Read) {
            EXPECT_EQ(read.value, Json::parse(row.text)) << row.name;
        } else {
            EXPECT_TRUE(read.value.is_null()) << row.name;
        }
    }
    // The allowance is a multiple of the text, never less than the floor.
    JsonReadLimits generous;
    generous.memoryPerTextByte = 64;
    EXPECT_TRUE(readBoundedJson(emptyObjects, generous).ok());
}

// Into a stvcc::json document: the same refusals, and a document past its allowance (1.75 bytes
// a byte of text, at least the floor) refused.
TEST(BoundedJson, ReadsADocumentWithinItsAllowance) {
    const std::string emptyArrays = "[" + repeated("[],", 200000) + "[]]";
    const DocumentRead read = readBoundedDocument(R"({"a": [1, "x"], "a": 2})");
    ASSERT_TRUE(read.ok()) << read.problem;
    EXPECT_EQ(read.document.root().find("a")->numberText(), "2");
    const DocumentRead large = readBoundedDocument(emptyArrays);
    EXPECT_EQ(large.outcome, Outcome::TooLarge);
    EXPECT_EQ(large.problem, "needs more than 1 MiB of memory to read");
    JsonReadLimits generous;
    generous.documentBytesPerTextByte = 3;
    EXPECT_TRUE(readBoundedDocument(emptyArrays, generous).ok());
    const DocumentRead deep = readBoundedDocument(nested(257));
    EXPECT_EQ(deep.outcome, Outcome::TooDeep);
    EXPECT_EQ(deep.problem, "nested deeper than 256 levels");
    const DocumentRead trailing = readBoundedDocument(std::string("{}\0{", 4));
    EXPECT_EQ(trailing.outcome, Outcome::Malformed);
    EXPECT_EQ(trailing.problem,
              "syntax error at line 1, column 3: expected nothing but white space after the value, found byte 0x00");
}

TEST(BoundedJson, ReleasingEmptiesAnyShape) {
    const Json shapes[] = {
        Json::parse(nested(256)),
        Json::parse(R"({"a": [1, {"b": [[], {}, [2, [3]]]}], "c": "text", "d": {"e": {"f": [4]}}})"),
        Json::parse("[" + repeated("{\"k\": [1, 2]},", 1000) + "[]]"),
        Json(5),
    };
    for (Json value : shapes) {
        const bool structured = value.is_structured();
        releaseJson(value);
        EXPECT_TRUE(!structured || value.empty()) << value.dump().substr(0, 80);
    }
    Json deep = Json::parse(nested(256));
    {
        const JsonRelease release(deep);
    }
    EXPECT_TRUE(deep.empty());
}

}  // namespace
}  // namespace stvcc::io
