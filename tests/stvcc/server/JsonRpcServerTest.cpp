/*
 * Drives the server mostly as a client does, with JSON-RPC request text in and answer text out,
 * and calls its C++ methods directly where a request cannot carry the input or reach the step.
 * Each server gets its own log stream, so the whole log can be compared to prove that the schema
 * is loaded once and a failure is kept. The order of calls matters: the local constant path has to
 * be set before anything loads the schema. The later tests compare the form of graph answers and
 * the members of the editor profile.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "stvcc/server/JsonRpcServer.h"

namespace stvcc::server {
namespace {

using Json = nlohmann::json;
namespace fs = std::filesystem;

std::string request(int id, const std::string& method, const Json& params = Json::object()) {
    return Json{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}}.dump();
}

// The id is fixed at 1 because each request is answered before the next is sent. An answer without
// a result fails the test but does not end it, and the caller then gets a null value.
Json resultOf(JsonRpcServer& server, const std::string& method, const Json& params = Json::object()) {
    const Json answer = Json::parse(server.processRequest(request(1, method, params)));
    EXPECT_TRUE(answer.contains("result")) << answer.dump();
    return answer.value("result", Json());
}

TEST(JsonRpcServer, TheLocalConstPathMustComeBeforeTheSchemaIsLoaded) {
    std::ostringstream log;
    JsonRpcServer server(log);
    // The initialize request already loads the schema, so the path set after it comes too late and
    // is refused.
    resultOf(server, "initialize");
    EXPECT_EQ(server.setLocalConstPath("lc.json"), "--local-const must be set before the schema is loaded");
}

TEST(JsonRpcServer, AFailedCatalogueKeepsTheSchemaButEveryProgramMethodAnswersWithTheFailure) {
    std::ostringstream log;
    JsonRpcServer server(log);
    // Setting the path loads the schema and then the catalogue at once, which is why the error is
    // returned here and not by the first request.
    const std::string error = server.setLocalConstPath("no/such/lc.json");
    // Only the start of the message is compared, since the reason after the path comes from
    // reading the file.
    ASSERT_EQ(error.rfind("--local-const: no/such/lc.json: ", 0), 0u) << error;
    EXPECT_EQ(log.str(), "[stvcc-server] Loading embedded schema...\n[stvcc-server] " + error + "\n");

    const Json validated = resultOf(server, "validateTwc", {{"source", "program \"x\""}});
    ASSERT_EQ(validated["diagnostics"].size(), 1u);
    EXPECT_EQ(validated["diagnostics"][0]["code"], "E207");
    EXPECT_EQ(validated["diagnostics"][0]["category"], "Schema");
    EXPECT_EQ(validated["diagnostics"][0]["message"], error);
    // Comparing the whole object also proves that no twc member is written when formatting fails.
    EXPECT_EQ(resultOf(server, "formatTwc", {{"source", "program \"x\""}}),
              Json::parse(R"({"diagnostics":)" + validated["diagnostics"].dump() +
                          R"(,"fallback":[],"fullyStructured":false,"ok":false})"));
    // The held schema is still described.
    EXPECT_EQ(resultOf(server, "getEditorProfile")["blocks"].size(), 56u);
    // Never retried.
    EXPECT_EQ(log.str(), "[stvcc-server] Loading embedded schema...\n[stvcc-server] " + error + "\n");
}

TEST(JsonRpcServer, ASchemaThatDoesNotLoadIsReportedByEveryMethodThatNeedsIt) {
    // The texts fail at different depths: JSON that is cut off, a block that is a number instead
    // of an object, and a block that has an id and nothing else.
    for (const char* schemaText : {"{", "{\"blocks\": {\"b\": 1}}", "{\"blocks\": {\"b\": {\"id\": \"0x01\"}}}"}) {
        std::ostringstream log;
        JsonRpcServer server(log, schemaText);
        // This call makes the one load attempt; every later answer in the loop repeats its stored
        // diagnostics.
        EXPECT_EQ(server.setLocalConstPath("lc.json"), "failed to load the built-in schema") << schemaText;
        EXPECT_EQ(server.schema(), nullptr);
        // The test stops here on an empty list, because the checks below index the first
        // diagnostic.
        ASSERT_FALSE(server.schemaDiagnostics().empty());

        const Json validated = resultOf(server, "validateTwc", {{"source", "program \"x\""}});
        EXPECT_EQ(validated["diagnostics"].size(), server.schemaDiagnostics().size()) << schemaText;
        EXPECT_EQ(validated["diagnostics"][0]["category"], "Schema");
        // The count equals the load's own, so the pipeline adds no diagnostics of its own to those
        // of the schema.
        EXPECT_EQ(server.runTwsPipeline("QUJD").diagnostics.size(), server.schemaDiagnostics().size());
        const Json formatted = resultOf(server, "formatTwc", {{"source", "program \"x\""}});
        EXPECT_EQ(formatted["ok"], false);
        EXPECT_FALSE(formatted.contains("twc"));
        EXPECT_EQ(formatted["diagnostics"], validated["diagnostics"]);
        // The graph print methods reach the printer with a program of their own: no schema, no print.
        ast::Program program;
        JsonRpcServer::FormatResult printed;
        server.printAndJudge(program, JsonRpcServer::SourceFormat::Twc, printed);
        EXPECT_FALSE(printed.ok);
        EXPECT_TRUE(printed.text.empty());
        EXPECT_EQ(printed.diagnostics.size(), server.schemaDiagnostics().size());
        // Every graph method answers with the load's diagnostics and makes or reads no graph.
        for (const char* method : {"parseToEditorGraph", "parseToFlowGraph"}) {
            // Both methods get the same parameters, mode included, and must give the same refusal.
            const Json parsed = resultOf(server, method, {{"source", "program \"x\""}, {"mode", "flat"}});
            EXPECT_EQ(parsed["diagnostics"], validated["diagnostics"]) << method;
            EXPECT_EQ(parsed["editable"], false);
            EXPECT_FALSE(parsed.contains("graph"));
        }
        for (const auto& [method, key] : {std::pair{"printFromEditorGraph", "graph"}, {"printFromFlowGraph", "flowGraph"}}) {
            // An empty object is sent as the graph, yet the answer equals that of formatTwc, so
            // the load's diagnostics are all that is reported and none concerns the graph.
            EXPECT_EQ(resultOf(server, method, {{key, Json::object()}}), formatted) << method;
        }
        const Json checked = resultOf(server, "checkStructure", {{"flowGraph", Json::object()}});
        EXPECT_EQ(checked["diagnostics"], validated["diagnostics"]);
        EXPECT_EQ(checked["fullyStructured"], false);
        // Each load diagnostic also appears as one violation, so a caller that reads only the
        // violations still sees the failure.
        EXPECT_EQ(checked["violations"].size(), server.schemaDiagnostics().size());
        EXPECT_EQ(checked["violations"][0]["type"], "parse_error");

        // Identity and profile still answer; the profile without the schema's members.
        EXPECT_EQ(resultOf(server, "initialize")["protocolVersion"], "1.2.0");
        const Json profile = resultOf(server, "getEditorProfile");
        EXPECT_FALSE(profile.contains("blocks"));
        EXPECT_FALSE(profile.contains("categories"));
        EXPECT_EQ(profile["profileVersion"], "1.0.0");
        // After all the requests above the log still holds one loading line and one failure line,
        // so no request tried the load again.
        EXPECT_EQ(log.str(), "[stvcc-server] Loading embedded schema...\n[stvcc-server] Schema load failed with " +
                                 std::to_string(server.schemaDiagnostics().size()) + " errors\n");
    }
}

// Bytes that are not UTF-8 can reach a program only past the request's JSON (a file or a
// container); neither graph writer can hold them, and both say so instead of throwing.
TEST(JsonRpcServer, ProgramTextThatIsNotUtf8BecomesNoGraphButADiagnostic) {
    std::ostringstream log;
    JsonRpcServer server(log);
    // The byte 0xFF never occurs in UTF-8. The hex escape ends at the backslash that follows it; a
    // hex digit there would be taken into the escape.
    const std::string source = "program \"p\"\nchain c on device_start {\n  diag(\"\xff\")\n}\n";
    using Format = JsonRpcServer::SourceFormat;
    for (const auto& graph : {server.doParseToEditorGraph(source, Format::Twc, false, {}),
                              server.doParseToEditorGraph(source, Format::Twc, true, {}),
                              server.doParseToFlowGraph(source, Format::Twc, {})}) {
        EXPECT_FALSE(graph.editable);
        EXPECT_TRUE(graph.graphJson.empty());
        // The size is asserted first because the next checks index the only diagnostic.
        ASSERT_EQ(graph.diagnostics.size(), 1u);
        EXPECT_EQ(codeNumber(graph.diagnostics[0].code), 511);
        EXPECT_EQ(graph.diagnostics[0].message.rfind("Cannot write ", 0), 0u) << graph.diagnostics[0].message;
    }
}

// The parse methods put the converters' graph text into the answer as it is: it must already be
// the answer's own compact form, whatever the program's texts and numbers hold.
TEST(JsonRpcServer, GraphAnswersAreWrittenInTheAnswersCompactForm) {
    std::ostringstream log;
    JsonRpcServer server(log);
    // The program holds what a JSON writer could spell in more than one way: escaped quotes and
    // backslashes, tab and line feed escapes, letters outside ASCII, and the fractions 0.1 and
    // 1.25.
    const std::string source =
        "program \"Zé \\\"q\\\" \\\\ end\"\nfloat level = 0.1\nstring label = \"tab\\there\\nünï\"\n"
        "chain c on device_start {\n  level = level * 1.25\n  diag(\"ß\", level)\n}\n";
    const Json editor{{"source", source}};
    const Json flat{{"source", source}, {"mode", "flat"}};
    for (const auto& [method, params] : {std::pair{"parseToEditorGraph", editor}, std::pair{"parseToEditorGraph", flat},
                                         std::pair{"parseToFlowGraph", editor}}) {
        const std::string answer = server.processRequest(request(4, method, params));
        SCOPED_TRACE(answer);
        const Json read = Json::parse(answer);
        ASSERT_TRUE(read["result"].contains("graph"));
        // Parsing the answer and dumping it again must give the same bytes. Indent -1 means no
        // white space, and false keeps letters such as ß unescaped. The parsed objects sort their
        // keys, so the graph text must have sorted members too: {"b":1,"a":2} would come back as
        // {"a":2,"b":1} and fail.
        EXPECT_EQ(read.dump(-1, ' ', false, Json::error_handler_t::replace), answer);
    }
}

TEST(JsonRpcServer, TheEditorProfileFollowsEachDefinitionOfTheSchema) {
    std::ostringstream log;
    JsonRpcServer server(log);
    const Json profile = resultOf(server, "getEditorProfile");

    const Json& finish = profile["blocks"]["return"];
    EXPECT_EQ(finish["nodeType"], "endNode");
    EXPECT_EQ(finish["outputPorts"], Json::array());
    // The member is present with a null value, not left out; reading a missing key through a const
    // reference is not allowed by the JSON library.
    EXPECT_EQ(finish["fields"], nullptr);
    EXPECT_EQ(finish["skipInBinary"], true);
    // A flag that does not apply is left out rather than written as false, so absence is what a
    // reader has to test for.
    EXPECT_FALSE(finish.contains("hasElseBranch"));

    const Json& savePoint = profile["blocks"]["save_point"];
    // A block that simply continues has one output with empty id and label, unlike return, whose
    // list is empty.
    EXPECT_EQ(savePoint["outputPorts"], Json::parse(R"([{"id":"","label":""}])"));
    EXPECT_EQ(savePoint["defaultProps"], Json::object());
    EXPECT_FALSE(savePoint.contains("skipInBinary"));
    EXPECT_FALSE(savePoint.contains("fieldOrder"));

    EXPECT_TRUE(profile["blocks"]["math_filter"].contains("opcodeDomain"));
    EXPECT_NE(profile["blocks"]["math_filter"]["opcodeDomain"], "program");

    const Json& call = profile["triggers"]["incoming_call"];
    EXPECT_EQ(call["variadicField"]["prefix"], "phone");
    EXPECT_EQ(call["variadicField"]["type"], "ref");
    EXPECT_EQ(call["fieldOrder"], Json::parse(R"(["authorized_numbers"])"));

    // The id 0 is a real value and is written like any other.
    EXPECT_EQ(profile["enums"]["CompareOp"]["values"]["GT"], Json::parse(R"({"id":0,"token":">"})"));
    const Json& category = profile["categories"]["flow"];
    // Colour and order are checked by type alone, so the schema may change their values without
    // breaking this test.
    EXPECT_TRUE(category["color"].is_string());
    EXPECT_TRUE(category["order"].is_number_integer());
}

}  // namespace
}  // namespace stvcc::server
