#include "stvcc/server/RequestJson.h"

#include <gtest/gtest.h>

#include <random>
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

// What the JSON library's own parser makes of a line: the request object, or the description of
// why it is no JSON.
void expectReadAsTheLibraryReadsIt(const std::string& line) {
    const std::string shown = "line: " + testing::PrintToString(line);
    const RequestRead read = readRequestLine(line);
    nlohmann::json parsed;
    try {
        parsed = nlohmann::json::parse(line);
    } catch (const nlohmann::json::exception& error) {
        EXPECT_EQ(read.outcome, Outcome::Malformed) << shown;
        EXPECT_EQ(read.problem, error.what()) << shown;
        return;
    }
    if (!parsed.is_object()) {
        EXPECT_EQ(read.outcome, Outcome::Refused) << shown;
        return;
    }
    ASSERT_EQ(read.outcome, Outcome::Object) << shown << ": " << read.problem;
    // The written form tells the number kinds apart: 0, 0.0 and -0.0.
    EXPECT_EQ(read.document.dump(), parsed.dump()) << shown;
}

// Lines where a parser may part from the library's: the number kinds at their limits, escapes and
// surrogates, bytes that are not UTF-8, a byte order mark, NUL bytes and text after the document.
TEST(RequestJson, EveryLineReadsAsTheJsonLibraryReadsIt) {
    const std::string lines[] = {
        R"({"n":[0,-0,1,-1,18446744073709551615,18446744073709551616,-9223372036854775808]})",
        R"({"n":[-9223372036854775809,1.5,-0.0,1e5,1E-5,2.5e+3,1e308,4.9e-324,1e-400,0.1]})",
        R"({"n":1e400})",
        R"({"n":-1e400})",
        R"({"n":[01]})",
        R"({"n":[1.]})",
        R"({"n":[.5]})",
        R"({"n":[-]})",
        R"({"s":"\u0041\u00e9\u4e2d\ud83d\ude00\/\b\f\n\r\t\"\\\u0000"})",
        R"({"s":"\udc00"})",
        R"({"s":"\ud800"})",
        R"({"s":"\ud800x"})",
        R"({"s":"\ud800\u0041"})",
        R"({"s":"\x"})",
        R"({"s":"\u12G4"})",
        "{\"s\":\"\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF\"}",
        "{\"s\":\"\xC0\x80\"}",
        "{\"s\":\"\xED\xA0\x80\"}",
        "{\"s\":\"\xF4\x90\x80\x80\"}",
        "{\"s\":\"\xE0\x9F\xBF\"}",
        "{\"s\":\"\xF0\x8F\xBF\xBF\"}",
        "{\"s\":\"\xC3\"}",
        "{\"s\":\"\x80\"}",
        "{\"s\":\"\xFF\"}",
        "{\"\xC3\xA9\":1}",
        "{\"s\":\"tab\there\"}",
        "{\"s\":\"\x7F\"}",
        "\xEF\xBB\xBF{\"a\":1}",
        std::string("{\"a\":1}\0", 8),
        std::string("{\"a\":1}\0{", 9),
        std::string("{\"a\":\"x\0y\"}", 12),
        "{\"a\":1} ",
        " \t\r\n{\"a\":1}\n",
        "{\"a\":1}{",
        "{\"a\":1,}",
        "{\"a\" 1}",
        "{'a':1}",
        "{\"a\":tru}",
        "{\"a\":nul}",
        "{\"a\":[1 2]}",
        "{\"a\":1,\"a\":[2],\"b\":{},\"a\":3}",
        "/* note */{\"a\":1}",
        "",
        "[]",
        "{",
    };
    for (const std::string& line : lines) {
        expectReadAsTheLibraryReadsIt(line);
    }
}

// Random damage to a request line: every variant reads as the library reads it.
TEST(RequestJson, DamagedLinesReadAsTheJsonLibraryReadsThem) {
    const std::string seed =
        R"({"jsonrpc":"2.0","id":7,"method":"m","params":{"graph":{"n":[-0,1.5e3,18446744073709551616],)"
        R"("s":"\u00e9\ud83d\ude00 \u0000","t":")"
        "\xC3\xA9\xE2\x82\xAC"
        R"(","u":[true,false,null,{}]}}})";
    const char pieces[] = {'"', '\\', '{', '}', '[', ']', ',', ':', '-', '.', 'e', '0', '9', 'u', 'd', '\0',
                           '\x80', '\xC3', '\xED', '\xF4', ' '};
    std::mt19937 random(49);
    for (int round = 0; round < 1000; ++round) {
        std::string line = seed;
        const int changes = 1 + static_cast<int>(random() % 3);
        for (int change = 0; change < changes; ++change) {
            const std::size_t at = random() % line.size();
            const char piece = pieces[random() % sizeof(pieces)];
            switch (random() % 3) {
                case 0: line[at] = piece; break;
                case 1: line.insert(at, 1, piece); break;
                default: line.erase(at, 1); break;
            }
        }
        expectReadAsTheLibraryReadsIt(line);
    }
}

}  // namespace
}  // namespace stvcc::server
