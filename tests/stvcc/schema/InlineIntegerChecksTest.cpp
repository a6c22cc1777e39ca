// The inline integer checks: JSON values against an integer-only field's range.
#include "stvcc/schema/InlineIntegerChecks.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/stvcc/adapters/PassFixtures.h"
#include "tests/stvcc/json/TextDocument.h"

namespace stvcc::test {
namespace {

using Lines = std::vector<std::string>;

TEST(InlineIntegerChecks, JsonValues) {
    const schema::ParamDef def = intField(0, 63);
    struct Case {
        const char* json;
        Lines expected;
    };
    const Case cases[] = {
        {"7", {}},
        {"64", {"error 104 @-: pick.index: inline integer is outside the schema range"}},
        {"3000000000", {"error 104 @-: pick.index: requires an inline integer literal"}},
        {"7.0", {"error 104 @-: pick.index: requires an inline integer literal"}},
        {"\"7\"", {"error 104 @-: pick.index: requires an inline integer literal"}},
        {"null", {"error 104 @-: pick.index: requires an inline integer literal"}},
    };
    for (const Case& c : cases) {
        Diagnostics found;
        const bool ok = schema::validateInlineIntegerJson(nlohmann::json::parse(c.json), def, "pick.index", found);
        EXPECT_EQ(describe(found), c.expected) << c.json;
        EXPECT_EQ(ok, c.expected.empty()) << c.json;
    }
}

TEST(InlineIntegerChecks, BlockValuesCheckOnlyIntegerOnlyFields) {
    Diagnostics found;
    schema::validateInlineBlockValues(
        "pick", json::testing::documentOf(R"({"index": 70, "count": "x", "label": 5})").root(), testSchema(), found);
    schema::validateInlineBlockValues("nothing", json::testing::documentOf(R"({"index": 70})").root(), testSchema(),
                                      found);
    schema::validateInlineBlockValues("pick", json::testing::documentOf("[70]").root(), testSchema(), found);
    // Of a repeated name the last counts.
    schema::validateInlineBlockValues("pick", json::testing::documentOf(R"({"index": 70, "index": 7})").root(),
                                      testSchema(), found);
    EXPECT_EQ(describe(found), (Lines{"error 104 @-: pick.index: inline integer is outside the schema range"}));
}

}  // namespace
}  // namespace stvcc::test
