// The bounded JSON reader against the library's own reading, its nesting and memory limits, and release.
#include "qorcc/infrastructure/BoundedJson.h"

#include <gtest/gtest.h>

namespace qorcc::infrastructure {
namespace {

using nlohmann::json;

std::string repeated(const std::string& piece, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) text += piece;
    return text;
}

// A document reads as the library reads it, with its own words for a syntax error; nesting and
// memory past their limits are refused where they are met, and a NUL byte after the value as
// anything else there.
TEST(BoundedJson, ReadsWhatTheLibraryReadsWithinItsLimits) {
    JsonReadLimits comments;
    comments.allowComments = true;
    JsonReadLimits oneMiB;
    oneMiB.minimumMemory = 1 << 20;
    // A budget that readings before this one have nearly spent.
    JsonMemoryBudget nearlySpent{1 << 20, (1 << 20) - 100};
    JsonReadLimits shared;
    shared.budget = &nearlySpent;
    using namespace std::string_literals;
    const std::string nulAfter = "] parse error at line 1, column 3: syntax error while parsing value - invalid literal; "
                                 "last read: '<U+0000>'; expected end of input";
    const struct {
        const char* name;
        std::string text;
        JsonReadLimits limits;
        std::string problem;  // empty: read as the library reads it
    } rows[] = {
        {"object", R"({"b": [1, 2.5, "x", null], "a": {}, "a": 7})", {}, ""},
        {"comments and a byte order mark", "\xEF\xBB\xBF// x\n{\"a\": /* y */ 1}", comments, ""},
        {"comments refused", "{} // x", {}, "syntax error"},
        {"as deep as allowed", repeated("[", 256) + repeated("]", 256), {}, ""},
        {"one level deeper", repeated("[", 257) + repeated("]", 257), {}, "nested deeper than 256 levels"},
        {"megabytes of brackets", repeated("[", 4 << 20), comments, "nested deeper than 256 levels"},
        {"empty objects beyond their memory", "[" + repeated("{},", 100000) + "{}]", oneMiB,
         "needs more than 1 MiB of memory to read"},
        {"a budget shared with readings before", "[{}, {}]", shared, "needs more than 1 MiB of memory to read"},
        {"NUL and garbage after the value", "{}\0{garbage"s, {}, nulAfter},
        {"NUL alone after the value", "{}\0"s, {}, nulAfter},
        {"NUL after a comment on the next line", "\xEF\xBB\xBF{\"a\": 1}\n// x\n \0 "s, comments,
         "parse error at line 3, column 2: syntax error while parsing value - invalid literal; last read: '<U+0000>'"},
        {"NUL inside a line comment", "{\"a\": // x\0y\n 1}"s, comments, "syntax error while parsing value"},
        {"NUL inside a string", "[\"a\0\"]"s, {}, "control character U+0000 (NUL) must be escaped"},
    };
    for (const auto& row : rows) {
        const JsonDocument document = readBoundedJson(row.text, row.limits);
        if (row.problem.empty()) {
            ASSERT_TRUE(document.ok()) << row.name << ": " << document.problem;
            EXPECT_EQ(document.value, json::parse(row.text, nullptr, true, row.limits.allowComments)) << row.name;
        } else {
            EXPECT_NE(document.problem.find(row.problem), std::string::npos) << row.name << ": " << document.problem;
            EXPECT_TRUE(document.value.is_null()) << row.name;
        }
    }
}

// Members of the root its reader does not look at cost no memory, and are read as strictly as the rest.
TEST(BoundedJson, RootMembersNotReadAreCheckedButNotKept) {
    const std::string_view read[] = {"a", "k"};
    JsonReadLimits limits;
    limits.readRootMembers = read;
    limits.minimumMemory = 1 << 20;
    const std::string dense = "[" + repeated("{},", 100000) + "{}]";
    const JsonDocument kept = readBoundedJson(R"({"a": [1, {"z": 2}], "z": )" + dense + R"(, "k": "x", "y": 3})", limits);
    ASSERT_TRUE(kept.ok()) << kept.problem;
    EXPECT_EQ(kept.value, json::parse(R"({"a": [1, {"z": 2}], "k": "x", "y": null, "z": null})"));

    for (const auto& [text, problem] : {std::pair{std::string(R"({"z": [1,]})"), "syntax error"},
                                        std::pair{R"({"z": )" + repeated("[", 256) + repeated("]", 256) + "}",
                                                  "nested deeper than 256 levels"}}) {
        const JsonDocument refused = readBoundedJson(text, limits);
        EXPECT_NE(refused.problem.find(problem), std::string::npos) << text.substr(0, 20) << ": " << refused.problem;
    }
}

TEST(BoundedJson, ReleasingEmptiesAnyShape) {
    json value = json::parse(R"({"a": [1, {"b": [[], {}, [2, [3]]]}], "c": "text", "d": {"e": {"f": [4]}}})");
    {
        const JsonRelease release(value);
    }
    EXPECT_TRUE(value.empty());
    json deep = json::parse(repeated("[", 256) + repeated("]", 256));
    releaseJson(deep);
    EXPECT_TRUE(deep.empty());
}

}  // namespace
}  // namespace qorcc::infrastructure
