// The inline integer checks: JSON values against an integer-only field's range.
#include "stvcc/schema/InlineIntegerChecks.h"

#include <gtest/gtest.h>

#include "tests/stvcc/adapters/PassFixtures.h"
#include "tests/stvcc/json/TextDocument.h"

namespace stvcc::test {
namespace {

using Lines = std::vector<std::string>;

// Runs validateInlineBlockValues on small JSON objects against the shared test schema and compares
// the diagnostics it appends, turned into text by describe. The first test goes through spellings
// of one value; the second shows which fields, blocks and value shapes are checked at all.
TEST(InlineIntegerChecks, JsonValues) {
    struct Case {
        const char* json;
        Lines expected;
    };
    // The two messages separate a value that is no usable integer from one that is merely out of
    // range. 64 and -1 are integers beyond the field's limits, while 3000000000 exceeds the 32-bit
    // maximum 2147483647 and is refused like a string. 7.0 and 7e0 equal 7 but are refused for
    // their spelling.
    const Case cases[] = {
        {"7", {}},
        {"-0", {}},
        {"64", {"error 104 @-: pick.index: inline integer is outside the schema range"}},
        {"-1", {"error 104 @-: pick.index: inline integer is outside the schema range"}},
        {"3000000000", {"error 104 @-: pick.index: requires an inline integer literal"}},
        {"-3000000000", {"error 104 @-: pick.index: requires an inline integer literal"}},
        {"7.0", {"error 104 @-: pick.index: requires an inline integer literal"}},
        {"7e0", {"error 104 @-: pick.index: requires an inline integer literal"}},
        {"\"7\"", {"error 104 @-: pick.index: requires an inline integer literal"}},
        {"null", {"error 104 @-: pick.index: requires an inline integer literal"}},
    };
    for (const Case& c : cases) {
        // A fresh list for each case, since the check appends to what it is given.
        Diagnostics found;
        // The value is pasted in as raw text so that its spelling reaches the parser. The
        // temporary document lives until the call returns.
        schema::validateInlineBlockValues("pick", json::testing::documentOf(std::string(R"({"index": )") + c.json + "}").root(),
                                          testSchema(), found, "values");
        EXPECT_EQ(describe(found), c.expected) << c.json;
    }
}

TEST(InlineIntegerChecks, BlockValuesCheckOnlyIntegerOnlyFields) {
    Diagnostics found;
    // The list is captured by reference, so all the calls below add to the same one.
    const auto check = [&found](const char* block, const char* values) {
        schema::validateInlineBlockValues(block, json::testing::documentOf(values).root(), testSchema(), found,
                                          "nodes[2].data.blockValue");
    };
    // Only index is reported; the wrong kinds of value in count and label pass without a
    // diagnostic.
    check("pick", R"({"index": 70, "count": "x", "label": 5})");
    check("nothing", R"({"index": 70})");
    // Values that are not an object are passed over, even with 70 inside.
    check("pick", "[70]");
    // Of a repeated name the last counts.
    check("pick", R"({"index": 70, "index": 7})");
    // One line in total proves that the other three calls added nothing.
    EXPECT_EQ(describe(found), (Lines{"error 104 @-: pick.index: inline integer is outside the schema range"}));
    // The refusal names the member's place in the document.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].path, "nodes[2].data.blockValue.index");
}

}  // namespace
}  // namespace stvcc::test
