// `stvcc --server` run as a process and spoken to through its standard input and output: the
// envelope's exact answers, the methods on real programs, how lines are read, the log on standard
// error, and a flood of malformed lines.
#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "tests/e2e/stvcc/ServerFixture.h"

namespace stvcc::e2e {
namespace {

// The rows also fix the order of the checks. A line with both a wrong version and no id is told
// about the version. Parameters are judged before the method name is looked up: "bogus" with a
// numeric source gets -32602, and only without that does it get -32601. Method names are
// case-sensitive, so "Initialize" is unknown. An id that cannot be used or was never read comes
// back as -1.
TEST_F(StvccServer, EnvelopeErrorsAreAnsweredExactly) {
    struct Row {
        std::string line;
        std::string answer;  // empty: no answer at all
    };
    // Columns count from 1, so three spaces fail at column 4, just past the last one. The
    // enclosing object is itself a nesting level: 1,001 brackets inside it make 1,002 and get as
    // far as the method lookup, while 1,002 brackets make 1,003 and are refused by the reader. The
    // id 4294967296 is 2^32, one more than even an unsigned 32-bit integer can hold.
    const Row rows[] = {
        {"", ""},
        {"nope",
         R"({"error":{"code":-32700,"message":"Parse error: syntax error at line 1, column 1: expected a value, )"
         R"(found 'nope'"},"id":-1,"jsonrpc":"2.0"})"},
        {"   ",
         R"({"error":{"code":-32700,"message":"Parse error: syntax error at line 1, column 4: expected a value, )"
         R"(found the end of the input"},"id":-1,"jsonrpc":"2.0"})"},
        {"[]", R"({"error":{"code":-32600,"message":"Invalid Request: expected object"},"id":-1,"jsonrpc":"2.0"})"},
        {R"([{"jsonrpc":"2.0","id":1,"method":"initialize"}])",
         R"({"error":{"code":-32600,"message":"Invalid Request: expected object"},"id":-1,"jsonrpc":"2.0"})"},
        {R"({"jsonrpc":"1.0","method":"initialize"})",
         R"({"error":{"code":-32600,"message":"Invalid Request: missing jsonrpc 2.0"},"id":-1,"jsonrpc":"2.0"})"},
        // A request with a usable id gets it back, even when its version is wrong.
        {R"({"jsonrpc":"1.0","id":5,"method":"initialize"})",
         R"({"error":{"code":-32600,"message":"Invalid Request: missing jsonrpc 2.0"},"id":5,"jsonrpc":"2.0"})"},
        {R"({"id":6,"method":"initialize"})",
         R"({"error":{"code":-32600,"message":"Invalid Request: missing jsonrpc 2.0"},"id":6,"jsonrpc":"2.0"})"},
        {R"({"jsonrpc":"2.0","method":"initialize"})",
         R"({"error":{"code":-32600,"message":"Invalid Request: missing id"},"id":-1,"jsonrpc":"2.0"})"},
        {R"({"jsonrpc":"2.0","id":"abc","method":"initialize"})",
         R"({"error":{"code":-32600,"message":"Invalid Request: id must be a number or boolean within the 32-bit )"
         R"(integer range"},"id":-1,"jsonrpc":"2.0"})"},
        {R"({"jsonrpc":"2.0","id":4294967296,"method":"initialize"})",
         R"({"error":{"code":-32600,"message":"Invalid Request: id must be a number or boolean within the 32-bit )"
         R"(integer range"},"id":-1,"jsonrpc":"2.0"})"},
        {R"({"jsonrpc":"2.0","id":7})",
         R"({"error":{"code":-32600,"message":"Invalid Request: missing method"},"id":7,"jsonrpc":"2.0"})"},
        {R"({"jsonrpc":"2.0","id":8,"method":3})",
         R"({"error":{"code":-32600,"message":"Invalid Request: missing method"},"id":8,"jsonrpc":"2.0"})"},
        {R"({"jsonrpc":"2.0","id":9,"method":"bogus","params":{"source":1}})",
         R"({"error":{"code":-32602,"message":"source must be a string"},"id":9,"jsonrpc":"2.0"})"},
        {R"({"jsonrpc":"2.0","id":10,"method":"validateTwc","params":{"source":null}})",
         R"({"error":{"code":-32602,"message":"source must be a string"},"id":10,"jsonrpc":"2.0"})"},
        {R"({"jsonrpc":"2.0","id":11,"method":"bogus"})",
         R"({"error":{"code":-32601,"message":"Method not found: bogus"},"id":11,"jsonrpc":"2.0"})"},
        {R"({"jsonrpc":"2.0","id":12,"method":"Initialize"})",
         R"({"error":{"code":-32601,"message":"Method not found: Initialize"},"id":12,"jsonrpc":"2.0"})"},
        {R"({"jsonrpc":"2.0","id":13,"method":"validateTwc","params":["program \"x\""]})",
         R"({"error":{"code":-32602,"message":"params must be an object"},"id":13,"jsonrpc":"2.0"})"},
        // Fractions are dropped and booleans count as 0 and 1.
        {R"({"jsonrpc":"2.0","id":2.9,"method":"bogus"})",
         R"({"error":{"code":-32601,"message":"Method not found: bogus"},"id":2,"jsonrpc":"2.0"})"},
        {R"({"jsonrpc":"2.0","id":true,"method":"bogus"})",
         R"({"error":{"code":-32601,"message":"Method not found: bogus"},"id":1,"jsonrpc":"2.0"})"},
        {"{\"jsonrpc\":\"2.0\",\"id\":14,\"method\":\"x\"} trailing",
         R"({"error":{"code":-32700,"message":"Parse error: syntax error at line 1, column 40: expected nothing but )"
         R"(white space after the value, found 'trailing'"},"id":-1,"jsonrpc":"2.0"})"},
        // Nesting is refused while the line is read: 1,002 levels are read, the next one ends the
        // reading, as does a line of opening brackets.
        {R"({"jsonrpc":"2.0","id":15,"method":"bogus","params":)" + std::string(1001, '[') + std::string(1001, ']') + "}",
         R"({"error":{"code":-32601,"message":"Method not found: bogus"},"id":15,"jsonrpc":"2.0"})"},
        {R"({"jsonrpc":"2.0","id":16,"method":"bogus","params":)" + std::string(1002, '[') + std::string(1002, ']') + "}",
         R"({"error":{"code":-32700,"message":"Parse error: nested deeper than 1002 levels"},"id":-1,"jsonrpc":"2.0"})"},
        {std::string(100000, '['),
         R"({"error":{"code":-32700,"message":"Parse error: nested deeper than 1002 levels"},"id":-1,"jsonrpc":"2.0"})"},
    };
    // All rows go to one server in one input, so the test also shows that no bad line spoils the
    // reading of the next. Answers are matched by position: a row with an empty answer adds
    // nothing to the expected list, and an unexpected answer to it would shift the later ones and
    // fail the comparison.
    std::string input;
    std::vector<std::string> expected;
    for (const Row& row : rows) {
        input += row.line + "\n";
        if (!row.answer.empty()) {
            expected.push_back(row.answer);
        }
    }
    // Starts at -1 so that the check for 0 below can pass only if the exchange has stored a real
    // exit status.
    int status = -1;
    EXPECT_EQ(exchange(input, &status), expected);
    EXPECT_EQ(status, 0);
}

// The line is a quoted string holding two bytes that can occur nowhere in UTF-8. The answer may
// describe them but must not copy them raw, or the client could not decode the error itself.
TEST_F(StvccServer, InvalidUtf8InALineIsAnsweredAsValidUtf8) {
    const std::vector<std::string> answers = exchange("\"\xff\xfe\"\n");
    ASSERT_EQ(answers.size(), 1u);
    const Json answer = Json::parse(answers[0]);  // throws on bytes that are not UTF-8
    EXPECT_EQ(answer["error"]["code"], -32700);
    EXPECT_EQ(answer["id"], -1);
}

// The parameters here are an array and an object with an unrelated source. The array matters:
// validateTwc refuses array parameters with -32602, while initialize has to answer regardless.
TEST_F(StvccServer, IdentityMethodsAnswerTheirConstantsWhateverTheParams) {
    const Json initialize = resultOf(request(1, "initialize", Json::array({1, 2})));
    // The dumped text is compared, not the parsed value, because the JSON library treats 1 and 1.0
    // as equal while their text differs. The order within the arrays is part of the contract too,
    // so a new method or graph kind has to be added here at the position where the server lists
    // it.
    EXPECT_EQ(initialize.dump(),
              R"({"commands":["initialize","formatTwc","validateTwc","parseToEditorGraph","printFromEditorGraph",)"
              R"("parseToFlowGraph","printFromFlowGraph","getServerInfo","getEditorProfile","checkStructure"],)"
              R"("editorGraphVersion":1,"protocolVersion":"1.2.0"})");
    const Json info = resultOf(request(2, "getServerInfo", Json{{"source", "ignored"}}));
    EXPECT_EQ(info.dump(),
              R"({"capabilities":{"formatTwc":true,"graphKinds":["structured","readonly","flat"],)"
              R"("graphModes":["structured","flat"],"parseToEditorGraph":true,"printFromEditorGraph":true,)"
              R"("readonlyGraph":true,"scriptParams":true,"structuredEditing":true,"validateTwc":true},)"
              R"("editorGraphVersion":1,"profileVersion":"1.0.0","protocolVersion":"1.2.0","readonlyGraphVersion":1})");
}

TEST_F(StvccServer, EditorProfileDescribesTheEmbeddedSchema) {
    int status = -1;
    std::string err;
    const std::vector<std::string> answers = exchange(
        request(1, "getEditorProfile") + "\n" + request(2, "getEditorProfile", Json{{"x", 1}}) + "\n", &status, &err);
    // An assertion, not an expectation: the lines below index both answers, which would be out of
    // bounds if one were missing.
    ASSERT_EQ(answers.size(), 2u);
    // The same answer twice; the schema is loaded once, by the first request.
    EXPECT_EQ(Json::parse(answers[0])["result"], Json::parse(answers[1])["result"]);
    EXPECT_EQ(err, STARTED + SCHEMA_LOADED + STOPPED);

    // The profile is const, and the library's const operator[] must not be given a key that is
    // absent. Members read with brackets below are therefore expected to be there, even if their
    // value is null, and members that may be left out are tested with contains() instead.
    const Json profile = Json::parse(answers[0])["result"];
    EXPECT_EQ(profile["profileVersion"], "1.0.0");
    EXPECT_EQ(profile["edgeKinds"], Json::parse(R"(["Next","Then","Else","LoopBack","LoopExit"])"));
    EXPECT_EQ(profile["nodeKinds"], Json::parse(R"(["action","trigger","if","loop","join","end"])"));
    EXPECT_EQ(profile["constraints"]["edges"]["action_max_next"], 1);
    // These totals are the same 56 blocks and 10 triggers that the load message in
    // CommandLineSetUp spells out, so a block or trigger added to the schema changes both tests.
    EXPECT_EQ(profile["blocks"].size(), 56u);
    EXPECT_EQ(profile["triggers"].size(), 10u);

    // A block with two ways out: its two ports are named by id and listed with "then" first. The
    // two fields show the two kinds of typing, references for the left operand and an enumeration
    // for the operator, and a field of the second kind must not carry a refKind.
    const Json& ifBlock = profile["blocks"]["if"];
    EXPECT_EQ(ifBlock["hasElseBranch"], true);
    EXPECT_EQ(ifBlock["nodeType"], "ifNode");
    EXPECT_EQ(ifBlock["outputPorts"], Json::parse(R"([{"id":"then","label":"True"},{"id":"else","label":"False"}])"));
    EXPECT_EQ(ifBlock["fields"]["left"]["refKind"], Json::parse(R"(["global","const","localConst"])"));
    EXPECT_TRUE(ifBlock["fields"]["op"].contains("enumType"));
    EXPECT_FALSE(ifBlock["fields"]["op"].contains("refKind"));
    EXPECT_FALSE(ifBlock.contains("opcodeDomain"));

    // The opposite case to "if": a block that ends the flow has an empty port list, not a missing
    // one, and its fields member is present with the value null.
    const Json& finish = profile["blocks"]["return"];
    EXPECT_EQ(finish["nodeType"], "endNode");
    EXPECT_EQ(finish["outputPorts"], Json::array());
    EXPECT_EQ(finish["fields"], nullptr);
    EXPECT_EQ(finish["skipInBinary"], true);
    EXPECT_FALSE(finish.contains("hasElseBranch"));
    // An ordinary block has exactly one port, and its id and label are both empty strings. Flags
    // and lists that do not apply are left out of the entry and not written as false or empty,
    // while defaultProps stays as an empty object.
    const Json& savePoint = profile["blocks"]["save_point"];
    EXPECT_EQ(savePoint["outputPorts"], Json::parse(R"([{"id":"","label":""}])"));
    EXPECT_EQ(savePoint["defaultProps"], Json::object());
    EXPECT_FALSE(savePoint.contains("skipInBinary"));
    EXPECT_FALSE(savePoint.contains("fieldOrder"));
    // The default passed to value() is the very text being excluded, so the check fails both when
    // the member is missing and when it says "program". It passes only for a block that names some
    // other domain.
    EXPECT_NE(profile["blocks"]["math_filter"].value("opcodeDomain", "program"), "program");
    const Json& call = profile["triggers"]["incoming_call"];
    EXPECT_EQ(call["variadicField"]["prefix"], "phone");
    EXPECT_EQ(call["variadicField"]["type"], "ref");
    EXPECT_EQ(call["fieldOrder"], Json::parse(R"(["authorized_numbers"])"));
    EXPECT_EQ(profile["enums"]["CompareOp"]["values"]["GT"], Json::parse(R"({"id":0,"token":">"})"));
    EXPECT_TRUE(profile["categories"]["flow"]["color"].is_string());
    EXPECT_TRUE(profile["categories"]["flow"]["order"].is_number_integer());
}

// Every answer is one line in the JSON library's own compact form of itself: members in byte
// order at every depth, nothing escaped beyond what JSON requires, bytes that are not UTF-8
// replaced; the graphs the converters write go into the answers as they are, so they must be in
// that form already.
TEST_F(StvccServer, EveryAnswerIsTheCompactFormOfItself) {
    // The text is chosen to need care in both directions: quotes, backslashes, a tab and a line
    // feed that JSON must escape, two-byte UTF-8 characters that it must leave alone, and the
    // fractions 0.1 and 1.25, whose printed form has to match the library's shortest one.
    const std::string source =
        "program \"Z\xC3\xA9 \\\"q\\\" \\\\ end\"\nfloat level = 0.1\nstring label = \"tab\\there\\n\xC3\xBCn\xC3\xAF\"\n"
        "chain c on device_start {\n  level = level * 1.25\n  diag(\"\xC3\x9F\", level)\n}\n";
    // The lines cover results with graphs, printed text and diagnostics, the constant answers and
    // a parse error. The checks after the loop pick answers 0 and 3 by position, so a new line
    // belongs at the end or those indices must follow.
    const std::vector<std::string> lines = {
        request(1, "parseToEditorGraph", Json{{"source", source}}),
        request(2, "parseToEditorGraph", Json{{"source", source}, {"mode", "flat"}}),
        request(3, "parseToFlowGraph", Json{{"source", source}}),
        request(4, "formatTwc", Json{{"source", source}}),
        request(5, "validateTwc", Json{{"source", program("faulty.twc")}}),
        request(6, "getEditorProfile"),
        request(7, "getServerInfo"),
        request(8, "formatTwc", Json{{"source", "program \"x\" {"}}),
        "\"\xff\xfe\"",
    };
    std::string input;
    for (const std::string& line : lines) input += line + "\n";
    const std::vector<std::string> answers = exchange(input);
    ASSERT_EQ(answers.size(), lines.size());
    for (const std::string& answer : answers) {
        SCOPED_TRACE(answer.substr(0, 200));
        const Json read = Json::parse(answer);
        // Parsing and dumping again gives the library's own form: indent -1 means a single line
        // without spaces, false leaves non-ASCII characters unescaped, and strict throws on
        // invalid UTF-8. Any stray space, different member order or different number format in the
        // server's answer makes the two texts differ.
        EXPECT_EQ(read.dump(-1, ' ', false, Json::error_handler_t::strict), answer);
    }
    // An error answer is also in compact form, so the loop alone would pass if every request
    // failed. These two checks make sure that a graph and a printed program really went through
    // it.
    EXPECT_TRUE(Json::parse(answers[0])["result"].contains("graph"));
    EXPECT_EQ(Json::parse(answers[3])["result"]["ok"], true);
}

// Lines that are no JSON, each answered -32700 with id -1 in the reader's own words: where it
// stopped and what it expected and found there, control characters and other bytes shown by their
// value. Among them what a faster scan or the JSON library once took: control characters past the
// first sixteen bytes of a name, a NUL byte where only white space may follow the value.
TEST_F(StvccServer, LinesThatAreNoJsonAreParseErrorsInTheReadersWords) {
    // This request is valid on its own, so in the rows that append to it the fault can only lie in
    // what follows. A NUL is appended as std::string(1, '\0') because a plain literal converted to
    // a string would end at that byte and the row would test nothing.
    const std::string valid = request(1, "getServerInfo");
    // The first byte after the value stands at column size + 1. The row that appends a space and a
    // brace is reported one further, at size + 2, because the white space in between is allowed.
    const std::string after = "column " + std::to_string(valid.size() + 1) + ": expected nothing but white space after the value, found ";
    const struct {
        std::string line;
        std::string description;
    } rows[] = {
        {"{\"a\" 1}", "column 6: expected ':' after a member name, found '1'"},
        {"{1:2}", "column 2: expected a string for a member name, found '1'"},
        {"{\"a\":1]", "column 7: expected ',' or '}' after a member, found ']'"},
        {"[1}", "column 3: expected ',' or ']' after an element, found '}'"},
        {"[tru]", "column 2: expected a value, found 'tru'"},
        {"{\"a\":", "column 6: expected a value, found the end of the input"},
        {"{\"a\":\"x", "column 8: expected '\"' to end the string, found the end of the input"},
        {"{\"a\":\"\\q\"}", "column 8: expected an escape after '\\', found 'q'"},
        {"{\"a\":\"\\u12\"}", "column 7: \\u must be followed by four hexadecimal digits"},
        {"{\"a\":\"\\udc00\"}", "column 13: low surrogate without a high surrogate before it"},
        {"{\"a\":\"\xff\"}", "column 7: invalid UTF-8 in a string: byte 0xFF"},
        {"[-x]", "column 3: expected a digit after '-', found 'x'"},
        {"[1.]", "column 4: expected a digit after '.', found ']'"},
        {"[1e999]", "column 2: expected a number within the range of doubles, found '1e999'"},
        {"[1" + std::string(40, '0') + "e999]",
         "column 2: expected a number within the range of doubles, found '100000000000000000000000...'"},
        {"{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"getServerInfo\",\"a_rather_long_member_name_\x1c\":1}",
         "column 77: control character in a string: byte 0x1C"},
        {"{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"getServerInfo\",\"params\":{\"note\":\"sixteen bytes and more\x1f\"}}",
         "column 90: control character in a string: byte 0x1F"},
        {valid + std::string(1, '\0') + "{garbage", after + "byte 0x00"},
        {valid + std::string(1, '\0'), after + "byte 0x00"},
        {valid + " }", "column " + std::to_string(valid.size() + 2) + ": expected nothing but white space after the value, found '}'"},
    };
    std::string input;
    for (const auto& row : rows) input += row.line + "\n";
    const std::vector<std::string> answers = exchange(input);
    ASSERT_EQ(answers.size(), std::size(rows));
    for (std::size_t index = 0; index < answers.size(); ++index) {
        // The description goes through Json so that quotes and backslashes in it are escaped as
        // the server must escape them; pasted in directly, the row that expects a closing quote
        // would produce broken JSON. The index printed on failure names the row.
        EXPECT_EQ(answers[index], R"({"error":{"code":-32700,"message":)" +
                                      Json("Parse error: syntax error at line 1, " + rows[index].description).dump() +
                                      R"(},"id":-1,"jsonrpc":"2.0"})")
            << index;
    }
}

// A line whose document would take more than twice its length is refused unread, with its id when
// the request names a usable one, wherever in the line it stands; a line that is no JSON is still
// a parse error.
TEST_F(StvccServer, RequestsRefusedForTheirMemoryCarryTheirId) {
    // An empty object is the cheapest way to make a document far larger than its text: each one
    // after the first takes three bytes on the line but a whole value in memory. The loop stops at
    // 1,048,577 bytes, which is 349,526 objects.
    std::string emptyObjects = "{}";
    while (emptyObjects.size() < (std::size_t{1} << 20)) emptyObjects += ",{}";
    const std::string graph = R"({"flowGraph":{"nodes":[)" + emptyObjects + "]}}";
    // The first two lines differ only in where the id stands, before or after the mebibyte of
    // objects, so the server has to look through the whole line to find it. The third has no id
    // and the fourth has one of the wrong type. The last would be refused for its memory as well,
    // but a comma before the closing brace also makes it invalid JSON.
    const std::string lines[] = {
        R"({"jsonrpc":"2.0","id":42,"method":"printFromFlowGraph","params":)" + graph + "}",
        R"({"jsonrpc":"2.0","method":"printFromFlowGraph","params":)" + graph + R"(,"id":43})",
        R"({"jsonrpc":"2.0","method":"printFromFlowGraph","params":)" + graph + "}",
        R"({"jsonrpc":"2.0","id":"text","method":"printFromFlowGraph","params":)" + graph + "}",
        R"({"jsonrpc":"2.0","id":44,"method":"printFromFlowGraph","params":)" + graph + ",}",
    };
    std::string input;
    for (const std::string& line : lines) input += line + "\n";
    const std::vector<std::string> answers = exchange(input);
    ASSERT_EQ(answers.size(), std::size(lines));
    // Builds the whole answer, so that the four refusals are compared byte for byte and can differ
    // only in the id.
    const auto refused = [](int id) {
        return R"({"error":{"code":-32600,"message":"Invalid Request: request needs more than 1.6 bytes of memory per )"
               R"(byte of its line to read"},"id":)" +
               std::to_string(id) + R"(,"jsonrpc":"2.0"})";
    };
    EXPECT_EQ(answers[0], refused(42));
    EXPECT_EQ(answers[1], refused(43));
    EXPECT_EQ(answers[2], refused(-1));
    EXPECT_EQ(answers[3], refused(-1));
    // The syntax error comes at the very end of the line and still wins over the memory refusal.
    // The answer then carries -1, although a readable id 44 stands near the start.
    const Json malformed = Json::parse(answers[4]);
    EXPECT_EQ(malformed["error"]["code"], -32700);
    EXPECT_EQ(malformed["id"], -1);
}

TEST_F(StvccServer, ValidateTwcReportsEveryStepOnRealPrograms) {
    const std::string line = request(1, "validateTwc", Json{{"source", program("fleet.twc")}}) + "\n" +
                             request(2, "validateTwc", Json{{"source", program("faulty.twc")}}) + "\n" +
                             request(3, "validateTwc", Json{{"source", program("unreachable.twc")}}) + "\n" +
                             request(4, "validateTwc", Json{{"source", "program \"x\" {"}}) + "\n" +
                             request(5, "validateTwc") + "\n";
    const std::vector<std::string> answers = exchange(line);
    ASSERT_EQ(answers.size(), 5u);
    // Returns the diagnostics of one answer as "severity code" texts in the order reported, and
    // checks on the way that the answer belongs to its request: index 0 must carry id 1, index 1
    // id 2 and so on.
    const auto codes = [&](std::size_t index) {
        const Json answer = Json::parse(answers[index]);
        EXPECT_EQ(answer["id"], index + 1);
        std::vector<std::string> found;
        for (const Json& diagnostic : answer["result"]["diagnostics"]) {
            found.push_back(diagnostic["severity"].get<std::string>() + " " + diagnostic["code"].get<std::string>());
        }
        return found;
    };
    // An empty list means the program is clean. This is the case that shows the others fail
    // because of their programs and not because of the request.
    EXPECT_EQ(codes(0), std::vector<std::string>{});
    // Every AST pass runs; the graph checks do not after their errors.
    EXPECT_EQ(codes(1), (std::vector<std::string>{"error E108", "error E101", "error E104", "error E104"}));
    // A program whose passes are clean reaches the graph checks.
    EXPECT_EQ(codes(2), std::vector<std::string>{"error E301"});
    // One unclosed brace gives two errors, and their order is fixed.
    // FormatTwcAnswersFailuresWithDiagnostics expects the same pair for the same text.
    EXPECT_EQ(codes(3), (std::vector<std::string>{"error E629", "error E628"}));
    // An absent source is the empty text.
    EXPECT_EQ(codes(4), std::vector<std::string>{"error E621"});

    const Json unreachable = Json::parse(answers[2])["result"]["diagnostics"][0];
    EXPECT_EQ(unreachable["category"], "Validation");
    EXPECT_EQ(unreachable["spans"], Json::parse(R"([{"endByte":111,"endCol":8,"endLine":9,"startByte":106,)"
                                                R"("startCol":3,"startLine":9}])"));
    EXPECT_EQ(unreachable["nodeIds"][0]["kind"], "step");
    // Index 2 is the first of the two E104 entries in the list checked above, so a change in the
    // order of the passes would make this look at another diagnostic.
    const Json typeMismatch = Json::parse(answers[1])["result"]["diagnostics"][2];
    EXPECT_EQ(typeMismatch["message"],
              "Type mismatch for parameter 'id' in block 'semaphore_give': expected int, but variable $level is float");
}

// The printed text is read back three ways: the server validates it clean, formats it to itself,
// and the compiler makes the same device image of it as of the original.
TEST_F(StvccServer, FormatTwcPrintsTextThatReadsBackToTheSameProgram) {
    struct Row {
        std::string file;
        bool fullyStructured;
        std::string fallback;  // "chain reason", or empty
        bool compiles;         // the original passes the graph checks
    };
    // The three files are the three outcomes of printing: fully structured, one chain left in goto
    // form but still a valid program, and a chain in goto form whose original already fails the
    // graph checks with E301.
    const Row rows[] = {
        {"fleet.twc", true, "", true},
        {"irreducible.twc", false, "resend irreducible", true},
        {"unreachable.twc", false, "loop unreachable", false},
    };
    std::string lines;
    for (const Row& row : rows) {
        // Every request has the id 1, so the answers are told apart only by their order, which is
        // the order of the rows.
        lines += request(1, "formatTwc", Json{{"source", program(row.file)}}) + "\n";
    }
    const std::vector<std::string> answers = exchange(lines);
    ASSERT_EQ(answers.size(), std::size(rows));
    for (std::size_t index = 0; index < std::size(rows); ++index) {
        const Row& row = rows[index];
        SCOPED_TRACE(row.file);
        const Json result = Json::parse(answers[index])["result"];
        ASSERT_EQ(result["ok"], true) << answers[index];
        EXPECT_EQ(result["fullyStructured"], row.fullyStructured);
        // The entries are joined without a separator. With one expected fallback at most, a second
        // entry makes the text longer than "resend irreducible" and fails the comparison, so their
        // number needs no check of its own.
        std::string fallbacks;
        for (const Json& fallback : result["fallback"]) {
            fallbacks += fallback["chain"].get<std::string>() + " " + fallback["reason"].get<std::string>();
            EXPECT_EQ(fallback["page"], "");
            EXPECT_TRUE(fallback.contains("detail"));
        }
        EXPECT_EQ(fallbacks, row.fallback);
        // Goto form is announced as a warning, never as an error.
        for (const Json& diagnostic : result["diagnostics"]) {
            EXPECT_EQ(diagnostic["severity"], "warning") << diagnostic.dump();
        }

        const std::string printed = result["twc"];
        // Printing must be stable: text that came from the printer goes through it again without a
        // change. This holds for goto form too, so it is checked before the rows that do not
        // compile are left out.
        const Json again = resultOf(request(2, "formatTwc", Json{{"source", printed}}));
        EXPECT_EQ(again["twc"], printed);
        // The original of this row is rejected by the graph checks, and its printed text is the
        // same program. It can neither validate without diagnostics nor give an image to compare.
        if (!row.compiles) {
            continue;
        }
        EXPECT_EQ(resultOf(request(3, "validateTwc", Json{{"source", printed}})), Json::parse(R"({"diagnostics":[]})"));
        // The stream is a temporary, destroyed at the end of this statement, which flushes and
        // closes the file before the compiler opens it.
        std::ofstream(m_work / "printed.twc", std::ios::binary) << printed;
        for (const std::string& input : {row.file, std::string("printed.twc")}) {
            const Outcome compiled = runIn(EXECUTABLE, {input});
            ASSERT_EQ(compiled.status, 0) << input << ": " << compiled.err;
        }
        const std::string image = slurp(m_work / fs::path(row.file).replace_extension(".bin"));
        // Two empty images would compare equal, so the comparison below proves something only once
        // this one is known to have content.
        EXPECT_FALSE(image.empty());
        EXPECT_EQ(slurp(m_work / "printed.bin"), image);
    }
}

// Every failure is an answer with diagnostics, never a JSON-RPC error; no text unless ok.
TEST_F(StvccServer, FormatTwcAnswersFailuresWithDiagnostics) {
    // Four ways a request can turn out: a program that parses but cannot be printed, one that does
    // not parse, one without a source, and one that uses an unknown block. The ids 1 to 4 follow
    // the order, and summary() relies on that.
    const std::vector<std::string> answers = exchange(
        request(1, "formatTwc", Json{{"source", program("faulty.twc")}}) + "\n" +
        request(2, "formatTwc", Json{{"source", "program \"x\" {"}}) + "\n" + request(3, "formatTwc") + "\n" +
        // No validator runs: a block the schema does not know is printed as it stands.
        request(4, "formatTwc", Json{{"source", "program \"y\"\nchain a on device_start {\n  no_such(x: 1)\n}\n"}}) +
        "\n");
    ASSERT_EQ(answers.size(), 4u);
    // Condenses an answer into one text: whether it is ok, the word "twc" if it holds program
    // text, "structured" if it says so, then each diagnostic. A failure that still carried text
    // would read "not ok twc ..." and not match. The check on the fallback list applies to each
    // answer that is summarised.
    const auto summary = [&](std::size_t index) {
        const Json answer = Json::parse(answers[index]);
        EXPECT_EQ(answer["id"], index + 1);
        const Json& result = answer["result"];
        std::string text = std::string(result["ok"] ? "ok" : "not ok") + (result.contains("twc") ? " twc" : "") +
                           (result["fullyStructured"] ? " structured" : "");
        for (const Json& diagnostic : result["diagnostics"]) {
            text += " " + diagnostic["severity"].get<std::string>() + " " + diagnostic["code"].get<std::string>();
        }
        EXPECT_EQ(result["fallback"], Json::array());
        return text;
    };
    // The goto to a missing label parses, but no text can be printed for it.
    EXPECT_EQ(summary(0), "not ok error E500");
    EXPECT_EQ(summary(1), "not ok error E629 error E628");
    EXPECT_EQ(summary(2), "not ok error E621");
    EXPECT_EQ(summary(3), "ok twc structured warning E635");
    // The printer has its own layout: a blank line after the program line, the chain name in
    // quotes and four spaces of indent, although the source had none of these.
    EXPECT_EQ(Json::parse(answers[3])["result"]["twc"], "program \"y\"\n\nchain \"a\" on device_start {\n    no_such(x: 1)\n}\n");
}

// The command line and the server agree on what program text is: a file the command line refuses
// as binary data, every method of the server refuses as source for the same reason.
TEST_F(StvccServer, BinaryDataIsRefusedByTheCommandLineAndTheServerAlike) {
    using namespace std::string_literals;
    std::ofstream(m_work / "hello.twc", std::ios::binary) << "program \"hello\"\nint a = 0\nchain c on device_start {\n  a = 1\n}\n";
    // The program must compile first, because the first row below uses the image this run writes
    // as its binary input.
    ASSERT_EQ(runIn(EXECUTABLE, {"hello.twc"}).status, 0);
    // The expected byte is the offset, counted from 0, of the first byte that is refused. In the
    // archive "PK" passes and offset 2 is the first control byte. In the string literal the first
    // line takes 12 bytes, the second 26 and the text up to the NUL 9, which gives 47. The rows
    // with a NUL need the s suffix, since without it the string would end at the first one.
    const struct {
        const char* name;
        std::string bytes;
        std::size_t byte;
    } files[] = {
        {"a device image", slurp(m_work / "hello.bin"), 0},
        {"an archive", "PK\x03\x04\x14\0\0\0\x08\0"s, 2},
        {"NUL inside a string literal", "program \"x\"\nchain c on device_start {\n  diag(\"a\0b\")\n}\n"s, 47},
        {"a control byte outside any literal", "program \"x\"\n\x01\n"s, 12},
    };
    // parseToEditorGraph is listed twice because its flat mode is requested through a parameter
    // and has to refuse binary data as well.
    const std::vector<std::pair<std::string, Json>> methods = {{"formatTwc", Json::object()},
                                                               {"validateTwc", Json::object()},
                                                               {"parseToEditorGraph", Json::object()},
                                                               {"parseToEditorGraph", {{"mode", "flat"}}},
                                                               {"parseToFlowGraph", Json::object()}};
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        // The shared part of both messages. Only the beginning differs, "Error: input.twc " from
        // the command line and "source " from the server, so a change to the wording on one side
        // alone fails here.
        const std::string reason = "is not program text: it holds binary data (byte " + std::to_string(file.byte) + ")";
        std::ofstream(m_work / "input.twc", std::ios::binary) << file.bytes;
        const Outcome compiled = runIn(EXECUTABLE, {"input.twc"});
        EXPECT_EQ(compiled.status, 1);
        EXPECT_EQ(compiled.err, "Error: input.twc " + reason + "\n");

        std::string lines;
        for (const auto& [method, params] : methods) {
            Json line{{"jsonrpc", "2.0"}, {"id", 1}, {"method", method}, {"params", params}};
            // A NUL or control byte is written into the request as an escape, so the line itself
            // is valid JSON and the refusal has to come from the check of the source. A byte that
            // is not UTF-8 grows into the three bytes of the replacement character, which would
            // shift later offsets, but the image is already refused at offset 0.
            line["params"]["source"] = file.bytes;
            // A device image holds bytes that are no UTF-8; the editor could send only their replacement.
            lines += line.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
        }
        const std::vector<std::string> answers = exchange(lines);
        ASSERT_EQ(answers.size(), methods.size());
        for (std::size_t index = 0; index < answers.size(); ++index) {
            const Json result = Json::parse(answers[index])["result"];
            // Exactly one diagnostic: the refusal must stop the work, not be followed by syntax
            // errors about the same bytes. The lines below also index the first entry and need it
            // to exist.
            ASSERT_EQ(result["diagnostics"].size(), 1u) << methods[index].first << ": " << answers[index];
            EXPECT_EQ(result["diagnostics"][0]["message"], "source " + reason) << methods[index].first;
            EXPECT_EQ(result["diagnostics"][0]["severity"], "error") << methods[index].first;
            EXPECT_FALSE(result.contains("twc") || result.contains("graph")) << methods[index].first;
        }
    }
}

TEST_F(StvccServer, TwoRequestsInOneWriteAreBothAnsweredInOrder) {
    auto server = start();
    // The input stays open: the second request must not wait for more input.
    ASSERT_TRUE(server->send(request(1, "initialize") + "\n" + request(2, "getServerInfo") + "\n"));
    // The pipe carries the answers in the order they were written, so these two calls have to stay
    // in this order for the id checks to mean anything.
    const auto first = server->readLine();
    const auto second = server->readLine();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(Json::parse(*first)["id"], 1);
    EXPECT_EQ(Json::parse(*second)["id"], 2);
    // Closes the input, reads whatever is left and waits for the process. An empty result shows
    // that there were two answers and no more; the exit status may be asked for only after this
    // call.
    EXPECT_TRUE(server->finish().empty());
    EXPECT_EQ(server->status(), 0);
}

// The end of the input has to end the last line just as a line feed would. The log shows in
// passing that initialize loads the schema even when it is the only request.
TEST_F(StvccServer, ALastRequestWithoutLineFeedIsAnsweredBeforeTheEnd) {
    int status = -1;
    std::string err;
    const std::vector<std::string> answers = exchange(request(3, "initialize"), &status, &err);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(Json::parse(answers[0])["id"], 3);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(err, STARTED + SCHEMA_LOADED + STOPPED);
}

TEST_F(StvccServer, LogLinesOnStandardError) {
    int status = -1;
    std::string err;
    // No input at all is a normal run: no answer, no schema load, status 0.
    EXPECT_TRUE(exchange("", &status, &err).empty());
    EXPECT_EQ(status, 0);
    EXPECT_EQ(err, STARTED + STOPPED);

    // A request that needs no schema loads none; the first that does logs the load once.
    exchange(request(1, "bogus") + "\n" + request(2, "validateTwc", Json{{"source", "program \"a\""}}) + "\n" +
                 request(3, "initialize") + "\n",
             &status, &err);
    // The text begins with STARTED again, so it belongs to the second run alone and holds nothing
    // of the empty one before it.
    EXPECT_EQ(err, STARTED + SCHEMA_LOADED + STOPPED);
}

// The server has to keep reading the line after it has passed the limit. If it stopped, the pipe
// would fill up and send() would give up after a minute without progress; if it ended, send()
// would fail at once. It also has to find the line feed, or the request after it would be taken as
// part of the refused line.
TEST_F(StvccServer, ALineOverTheLimitIsRefusedAndTheNextIsServed) {
    auto server = start();
    // 512 MiB and one byte, sent a mebibyte at a time.
    const std::string mebibyte(std::size_t{1} << 20, 'x');
    // 512 times 1,048,576 is 536,870,912, exactly the limit named in the message. The single x in
    // the last send is the byte that goes over it. One buffer is sent repeatedly so that the test
    // never holds the whole line itself.
    for (int sent = 0; sent < 512; ++sent) {
        ASSERT_TRUE(server->send(mebibyte));
    }
    ASSERT_TRUE(server->send("x\n" + request(2, "initialize") + "\n"));
    const std::vector<std::string> answers = server->finish();
    ASSERT_EQ(answers.size(), 2u);
    // A line of x characters is not JSON either, so the code -32600 instead of -32700 shows that
    // the length is judged before the content.
    EXPECT_EQ(answers[0],
              R"({"error":{"code":-32600,"message":"Invalid Request: request line longer than 536870912 bytes"},)"
              R"("id":-1,"jsonrpc":"2.0"})");
    EXPECT_EQ(Json::parse(answers[1])["id"], 2);
    EXPECT_EQ(server->status(), 0);
}

// Random bytes, truncated requests, wrong member types, huge numbers and deep nesting: each line
// gets one error answer and the server lives on to the end of its input.
TEST_F(StvccServer, TenThousandMalformedLinesAreEachAnsweredWithAnError) {
    // The seed is fixed and the values are reduced with % instead of a library distribution. The
    // standard defines the output of mt19937 exactly, so a failing line number means the same line
    // on every run.
    std::mt19937 random(20261216);
    const std::string valid = request(1, "validateTwc", Json{{"source", "program \"x\"\nchain a on device_start {}"}});
    // These fail at different stages: 1e400 and the lone surrogate already in the reader, a
    // numeric version or a null id in the envelope, and a source of the wrong type in the
    // parameters.
    const std::vector<std::string> wrongTypes = {
        R"({"jsonrpc":2.0,"id":1,"method":"initialize"})",
        R"({"jsonrpc":"2.0","id":{},"method":"initialize"})",
        R"({"jsonrpc":"2.0","id":null,"method":"initialize"})",
        R"({"jsonrpc":"2.0","id":1,"method":["initialize"]})",
        R"({"jsonrpc":"2.0","id":1,"method":"validateTwc","params":"program"})",
        R"({"jsonrpc":"2.0","id":1,"method":"validateTwc","params":{"source":["x"]}})",
        R"({"jsonrpc":"2.0","id":1e400,"method":"initialize"})",
        R"({"jsonrpc":"2.0","id":-1e300,"method":"initialize"})",
        R"({"jsonrpc":"2.0","id":123456789012345678901234567890,"method":"initialize"})",
        "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"\\ud800\"}",
    };
    // The index modulo 5 chooses the kind of line, so each of the five kinds appears 2,000 times.
    // Each case must produce at least one byte without a line feed, because an empty line gets no
    // answer and the count below would no longer match.
    constexpr int LINES = 10000;
    std::string input;
    for (int index = 0; index < LINES; ++index) {
        std::string line;
        switch (index % 5) {
            case 0: {
                const int length = 1 + static_cast<int>(random() % 200);
                for (int at = 0; at < length; ++at) {
                    char byte = static_cast<char>(random() % 256);
                    // A line feed would split this line in two and bring an extra answer. Random
                    // bytes may happen to be valid JSON, such as a single digit, but that is still
                    // not a request object and is answered with an error too.
                    line += byte == '\n' ? ' ' : byte;
                }
                break;
            }
            // The length runs from 1 to one less than the whole, so the closing brace is always
            // missing and the result can never be a valid request.
            case 1: line = valid.substr(0, 1 + random() % (valid.size() - 1)); break;
            case 2: line = wrongTypes[random() % wrongTypes.size()]; break;
            // Between 1 and 400 nines stand where the method name belongs. Up to 308 of them fit
            // into a double, and the request merely lacks a method name; from 309 on the number is
            // out of range and the line fails in the reader.
            case 3: line = "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":" + std::string(1 + random() % 400, '9') + "}"; break;
            case 4: {
                // Only the indices 4 and 5004 get the depth of 100,000, far over the nesting
                // limit; the others stay between 1 and 64. Both are even, so the deep lines
                // consist of square brackets, while the short ones alternate between the two
                // kinds.
                const std::size_t depth = index % 5000 == 4 ? 100000 : 1 + random() % 64;
                line = std::string(depth, index % 2 == 0 ? '[' : '{');
                break;
            }
        }
        input += line + "\n";
    }
    int status = -1;
    const std::vector<std::string> answers = exchange(input, &status);
    ASSERT_EQ(answers.size(), static_cast<std::size_t>(LINES));
    // Valid JSON (so valid UTF-8), and an error answer.
    for (std::size_t index = 0; index < answers.size(); ++index) {
        // accept() returns false on bad input where parse() would throw, so a failure is reported
        // with its line number.
        ASSERT_TRUE(Json::accept(answers[index])) << "line " << index;
        // rfind with position 0 tests only for a match at the start. The prefix covers every code
        // that begins with -32, since the kind of error differs from line to line, and it relies
        // on "error" being the first member.
        ASSERT_EQ(answers[index].rfind("{\"error\":{\"code\":-32", 0), 0u) << "line " << index << ": " << answers[index];
    }
    EXPECT_EQ(status, 0);
}

TEST_F(StvccServer, CommandLineSetUp) {
    // Starts a server with the given options, sends one request and returns the number of answers,
    // the log and the exit status. The result of send() is ignored on purpose: with bad options
    // the process may already be gone and the write fails. finish() has to run before err() and
    // status(), because only then is the log complete and the status known.
    const auto run = [&](const std::vector<std::string>& args) {
        auto server = start(args);
        server->send(request(1, "initialize") + "\n");
        const std::vector<std::string> answers = server->finish();
        return std::tuple{answers.size(), server->err(), server->status()};
    };
    // The key options must resolve before the server starts.
    EXPECT_EQ(run({"--script-key-hex", "abc"}),
              std::tuple(std::size_t{0},
                         std::string("Error: --script-key-hex: expected 64 hex digits (32 bytes)\n"), 1));
    EXPECT_EQ(run({"--local-const", "missing.json"}),
              std::tuple(std::size_t{0}, std::string("Error: --local-const: missing.json: file not found\n"), 1));
    std::ofstream(m_work / "broken.json") << "{";
    // Only the start of this message is compared, so the rest of the wording for a broken
    // catalogue is left open here. The answer count and the status are checked in full.
    const auto [brokenAnswers, brokenErr, brokenStatus] = run({"--local-const", "broken.json"});
    EXPECT_EQ(brokenAnswers, 0u);
    EXPECT_EQ(brokenStatus, 1);
    EXPECT_NE(brokenErr.find("Error: --local-const: "), std::string::npos) << brokenErr;

    // A named catalogue is applied at start-up, before the loop starts.
    std::ofstream(m_work / "lc.json") << R"({"localConst": {"IGNITION": {"id": 3}}})";
    // This row uses the form with an equals sign, where the rows above pass the value as a
    // separate argument. The load messages come before STARTED, unlike in the other tests, and
    // initialize must not load the schema a second time, so nothing stands between STARTED and
    // STOPPED.
    EXPECT_EQ(run({"--local-const=lc.json"}),
              std::tuple(std::size_t{1},
                         "[stvcc-server] Loading embedded schema...\n[stvcc-server] Schema loaded: 56 blocks, 10 "
                         "triggers, 1 localConsts\n" +
                             STARTED + STOPPED,
                         0));
}

}  // namespace
}  // namespace stvcc::e2e
