#include "stvcc/server/RequestJson.h"

#include <gtest/gtest.h>

#include <string>

namespace stvcc::server {
namespace {

using Outcome = RequestRead::Outcome;

// Every kind of value, members repeated (the last one counts) and containers in both orders: the
// document read event by event is the one the library's own parser builds.
TEST(RequestJson, AnObjectWithinTheLimitsIsTheDocumentTheLineHolds) {
    const std::string line =
        R"({"a":[1,-2,3.5,true,false,null,"short","a string longer than fifteen bytes",[],{}],)"
        R"("b":{"c":[{"d":[[]]}],"e":18446744073709551615},"a":{"again":[{"x":1},{"y":[2]}]},"":""})";
    const RequestRead read = readRequestLine(line);
    ASSERT_EQ(read.outcome, Outcome::Object) << read.problem;
    EXPECT_EQ(read.document, nlohmann::json::parse(line));
}

// Syntax is judged over the whole line whatever was refused on the way, so a line that is no
// JSON is told apart from one that is refused; nesting past the limit ends the reading at once.
TEST(RequestJson, LinesPastTheLimitsAreRefusedAndLinesThatAreNoJsonAreMalformed) {
    std::string emptyObjects = "{}";
    for (int count = 1; count < 20000; ++count) {
        emptyObjects += ",{}";
    }
    const RequestLimits limits{3, std::size_t{1} << 20};
    struct Row {
        std::string line;
        Outcome outcome;
        std::string problem;  // for Malformed: the start of the parser's description
    };
    const Row rows[] = {
        {R"({"a":[[1]]})", Outcome::Object, ""},
        {R"({"a":[[[1]]]})", Outcome::Malformed, "nested deeper than 3 levels"},
        {"[[[[[[[[", Outcome::Malformed, "nested deeper than 3 levels"},
        {"[1,{}]", Outcome::Refused, "expected object"},
        {R"("text")", Outcome::Refused, "expected object"},
        {R"({"a":[)" + emptyObjects + "]}", Outcome::Refused, "request needs more than 1 MiB of memory to read"},
        {"[[1]] tail", Outcome::Malformed, "[json.exception.parse_error.101]"},
        {"[1,2] tail", Outcome::Malformed, "[json.exception.parse_error.101]"},
        {R"({"a":[)" + emptyObjects + ",]}", Outcome::Malformed, "[json.exception.parse_error.101]"},
    };
    for (const Row& row : rows) {
        const RequestRead read = readRequestLine(row.line, limits);
        const std::string shown = row.line.substr(0, 40);
        EXPECT_EQ(read.outcome, row.outcome) << shown;
        if (row.outcome == Outcome::Malformed) {
            EXPECT_EQ(read.problem.rfind(row.problem, 0), 0u) << shown << ": " << read.problem;
        } else {
            EXPECT_EQ(read.problem, row.problem) << shown;
        }
        EXPECT_EQ(read.document.is_null(), row.outcome != Outcome::Object) << shown;
    }
}

}  // namespace
}  // namespace stvcc::server
