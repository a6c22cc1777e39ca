// Tests of JSON parse failure messages: where the parser stopped, in our own words.
#include "stvcc/io/JsonParseFailure.h"

#include <gtest/gtest.h>

namespace stvcc::io {
namespace {

// Each failure says where the parser stopped, counted as an editor counts, and never quotes the
// JSON library.
TEST(JsonParseFailure, SaysWhereAndWhatInItsOwnWords) {
    const struct {
        const char* text;
        const char* failure;
    } cases[] = {
        {"{\"a\": [1, 2]}", ""},
        {"  \"text\"\n", ""},
        {"{ natives", "syntax error at line 1, column 4"},
        {"{\n  \"a\": 1,\n  \"b\": tru\n}", "syntax error at line 3, column 11"},
        {"{\"a\": 1} // comment", "syntax error at line 1, column 10"},
        {"{\"a\": 1} x", "syntax error at line 1, column 10"},
        {"{\"natives\": [\n  {\"id\": 1e999}]}", "the number 1e999 at line 2, column 10 is out of range"},
        {"-1.5e400", "the number -1.5e400 at line 1, column 1 is out of range"},
        {"{\"a\": [1,\n", "the text ends at line 2, column 1 before the JSON value does"},
        {"{\"a\": \"open", "the text ends at line 1, column 12 before the JSON value does"},
        {"", "the text ends at line 1, column 1 before the JSON value does"},
        // A number too small for a double is read as zero, as the readers read it.
        {"[1e-999]", ""},
    };
    for (const auto& row : cases) {
        const std::string failure = jsonParseFailure(row.text);
        EXPECT_EQ(failure, row.failure) << row.text;
        EXPECT_EQ(failure.find("json.exception"), std::string::npos) << row.text;
    }
}

}  // namespace
}  // namespace stvcc::io
