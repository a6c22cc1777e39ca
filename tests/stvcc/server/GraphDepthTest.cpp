#include <gtest/gtest.h>

#include "stvcc/io/JsonNesting.h"
#include "stvcc/server/GraphDepth.h"

namespace stvcc::server {
namespace {

// The text and the value of one document must be judged alike; brackets inside strings (escaped
// quotes included) are not nesting.
TEST(GraphDepth, TextAndValueAreJudgedAlike) {
    const std::string deepString = "\"" + std::string(50, '[') + "\\\"" + std::string(50, '{') + "\"";
    const struct {
        std::string text;
        bool deeperThanThree;
    } rows[] = {
        {"1", false},
        {"[[[1]]]", false},
        {"[[[[1]]]]", true},
        {R"({"a":{"b":[]}})", false},
        {R"({"a":{"b":[{"c":1}]}})", true},
        {"[[[" + deepString + "]]]", false},
        {R"([[1],[2],[[3]],{"x":[]}])", false},
        {"[" + deepString + ",[[[]]]]", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(io::jsonTextNestsDeeperThan(row.text, 3), row.deeperThanThree);
        EXPECT_EQ(nestsDeeperThan(nlohmann::json::parse(row.text), 3), row.deeperThanThree);
    }
    // Text that is not JSON is judged by its brackets alone.
    EXPECT_TRUE(io::jsonTextNestsDeeperThan(std::string(4, '['), 3));
    EXPECT_FALSE(io::jsonTextNestsDeeperThan("]]]][[[", 3));
}

}  // namespace
}  // namespace stvcc::server
