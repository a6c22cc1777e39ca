// Tests of the bounded JSON reader: reads as the library within its limits, refuses depth and size past them.
#include "stvcc/io/BoundedJson.h"

#include <gtest/gtest.h>

#include "stvcc/io/JsonParseFailure.h"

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
// soon as they are met, a text that is no JSON in the words of jsonParseFailure.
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
        {"syntax", "{\"a\": tru}", Outcome::Malformed, jsonParseFailure("{\"a\": tru}")},
        {"comment", "{} // no", Outcome::Malformed, jsonParseFailure("{} // no")},
        {"number out of range", "[1e999]", Outcome::Malformed, jsonParseFailure("[1e999]")},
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
