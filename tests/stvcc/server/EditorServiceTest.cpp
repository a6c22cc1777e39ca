// The editor service driven through its methods: the schema's one load and its failures, and the
// graph writers' refusal of text that has no JSON form.
#include "stvcc/server/EditorService.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "stvcc/json/DocumentReader.h"

namespace stvcc::server {
namespace {

// "severity code" of each diagnostic, in order.
std::vector<std::string> codes(const Diagnostics& diagnostics) {
    std::vector<std::string> found;
    for (const Diagnostic& diagnostic : diagnostics) {
        found.push_back(std::string(severityText(diagnostic.severity)) + " " +
                        std::to_string(codeNumber(diagnostic.code)));
    }
    return found;
}

std::vector<std::string> messages(const Diagnostics& diagnostics) {
    std::vector<std::string> found;
    for (const Diagnostic& diagnostic : diagnostics) found.push_back(diagnostic.message);
    return found;
}

json::Document document(const std::string& text) {
    json::ReadResult read = json::readDocument(text);
    EXPECT_EQ(read.outcome, json::ReadResult::Outcome::Read) << read.problem;
    return std::move(read.document);
}

TEST(EditorService, TheLocalConstPathMustComeBeforeTheSchemaIsLoaded) {
    std::ostringstream log;
    EditorService service(log);
    service.identity();
    EXPECT_EQ(service.setLocalConstPath("lc.json"), "--local-const must be set before the schema is loaded");
}

TEST(EditorService, AFailedCatalogueKeepsTheSchemaButEveryProgramMethodAnswersWithTheFailure) {
    std::ostringstream log;
    EditorService service(log);
    const std::string error = service.setLocalConstPath("no/such/lc.json");
    ASSERT_EQ(error.rfind("--local-const: no/such/lc.json: ", 0), 0u) << error;
    EXPECT_EQ(log.str(), "[stvcc-server] Loading embedded schema...\n[stvcc-server] " + error + "\n");

    const Diagnostics validated = service.validateTwc("program \"x\"").diagnostics;
    EXPECT_EQ(codes(validated), std::vector<std::string>{"error 207"});
    EXPECT_EQ(validated.at(0).category, DiagnosticCategory::Schema);
    EXPECT_EQ(validated.at(0).message, error);
    const FormatResult formatted = service.formatTwc("program \"x\"");
    EXPECT_FALSE(formatted.ok);
    EXPECT_EQ(messages(formatted.diagnostics), messages(validated));
    // The held schema is still described.
    ASSERT_NE(service.editorProfile().schema, nullptr);
    EXPECT_EQ(service.editorProfile().schema->blocks.size(), 56u);
    // Never retried.
    EXPECT_EQ(log.str(), "[stvcc-server] Loading embedded schema...\n[stvcc-server] " + error + "\n");
}

TEST(EditorService, ASchemaThatDoesNotLoadIsReportedByEveryMethodThatNeedsIt) {
    const json::Document empty = document("{}");
    for (const char* schemaText : {"{", "{\"blocks\": {\"b\": 1}}", "{\"blocks\": {\"b\": {\"id\": \"0x01\"}}}"}) {
        SCOPED_TRACE(schemaText);
        std::ostringstream log;
        EditorService service(log, schemaText);
        EXPECT_EQ(service.setLocalConstPath("lc.json"), "failed to load the built-in schema");
        EXPECT_EQ(service.editorProfile().schema, nullptr);

        const std::vector<std::string> load = messages(service.validateTwc("program \"x\"").diagnostics);
        ASSERT_FALSE(load.empty());
        const FormatResult formatted = service.formatTwc("program \"x\"");
        EXPECT_FALSE(formatted.ok);
        EXPECT_TRUE(formatted.text.empty());
        EXPECT_EQ(messages(formatted.diagnostics), load);
        // Every graph method answers with the load's diagnostics and makes or reads no graph;
        // a container that decodes meets the missing schema too.
        for (const GraphResult& parsed :
             {service.parseToEditorGraph("program \"x\"", SourceFormat::Twc, true, {}),
              service.parseToFlowGraph("program \"x\"", SourceFormat::Twc, {}),
              service.parseToFlowGraph("QUJD", SourceFormat::Tws, {})}) {
            EXPECT_EQ(messages(parsed.diagnostics), load);
            EXPECT_FALSE(parsed.editable);
            EXPECT_TRUE(parsed.graphJson.empty());
        }
        for (const FormatResult& printed :
             {service.printFromEditorGraph(empty.root()), service.printFromFlowGraph(empty.root())}) {
            EXPECT_FALSE(printed.ok);
            EXPECT_EQ(messages(printed.diagnostics), load);
        }
        const CheckStructureResult checked = service.checkStructure(empty.root());
        EXPECT_EQ(messages(checked.diagnostics), load);
        EXPECT_FALSE(checked.fullyStructured);
        ASSERT_EQ(checked.violations.size(), load.size());
        EXPECT_EQ(checked.violations[0].type, "parse_error");

        EXPECT_EQ(service.identity().protocolVersion, "1.2.0");
        EXPECT_EQ(log.str(), "[stvcc-server] Loading embedded schema...\n[stvcc-server] Schema load failed with " +
                                 std::to_string(load.size()) + " errors\n");
    }
}

// Bytes that are not UTF-8 can reach a program only past the request's JSON (a file or a
// container); neither graph writer can hold them, and both say so instead of throwing.
TEST(EditorService, ProgramTextThatIsNotUtf8BecomesNoGraphButADiagnostic) {
    std::ostringstream log;
    EditorService service(log);
    const std::string source = "program \"p\"\nchain c on device_start {\n  diag(\"\xff\")\n}\n";
    for (const GraphResult& graph : {service.parseToEditorGraph(source, SourceFormat::Twc, false, {}),
                                     service.parseToEditorGraph(source, SourceFormat::Twc, true, {}),
                                     service.parseToFlowGraph(source, SourceFormat::Twc, {})}) {
        EXPECT_FALSE(graph.editable);
        EXPECT_TRUE(graph.graphJson.empty());
        ASSERT_EQ(graph.diagnostics.size(), 1u);
        EXPECT_EQ(codeNumber(graph.diagnostics[0].code), 511);
        EXPECT_EQ(graph.diagnostics[0].message.rfind("Cannot write ", 0), 0u) << graph.diagnostics[0].message;
    }
}

// A graph the reader takes is printed; one it refuses is not, and its diagnostics say why.
TEST(EditorService, GraphsArePrintedOnlyWhenTheReaderTakesThem) {
    std::ostringstream log;
    EditorService service(log);
    const GraphResult flow = service.parseToFlowGraph(
        "program \"p\"\nint n = 0\nchain a on device_start {\n  n += 1\n}\n", SourceFormat::Twc, {});
    ASSERT_TRUE(flow.editable);
    const json::Document clean = document(flow.graphJson);
    const FormatResult printed = service.printFromFlowGraph(clean.root());
    EXPECT_TRUE(printed.ok);
    EXPECT_TRUE(printed.fullyStructured);
    EXPECT_EQ(printed.text.rfind("program \"p\"\n", 0), 0u);

    // The same graph with an edge whose target is a number.
    std::string broken = flow.graphJson;
    broken.replace(broken.find("\"edges\":[") + 9, 0, R"({"source":"x","target":5},)");
    const json::Document faulty = document(broken);
    const FormatResult refused = service.printFromFlowGraph(faulty.root());
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(codes(refused.diagnostics), std::vector<std::string>{"error 511"});
    EXPECT_TRUE(refused.text.empty());
}

// A parse answers only a graph that reads back to its program: a writer made to lose the edge
// of one chain's branch gets that chain named and no graph answered.
TEST(EditorService, AGraphThatLosesAnEdgeIsRefusedNamingItsChain) {
    const std::string source =
        "program \"p\"\nint a = 0\npage \"P\" {\nchain kept on device_start {\n  a = 1\n}\n"
        "chain hurt on device_start {\n  if a == 1 {\n    a = 2\n  }\n  a = 5\n}\n}\n";
    std::ostringstream log;
    EditorService service(log);
    // The flow graph loses the edge taken when a != 1; the flat editor graph loses the branch's step.
    const auto dropEdge = [](std::string& graph) {
        auto document = nlohmann::json::parse(graph);
        auto& edges = document["edges"];
        for (auto edge = edges.begin(); edge != edges.end(); ++edge) {
            if (edge->value("sourceHandle", "") == "else") {
                edges.erase(edge);
                break;
            }
        }
        graph = document.dump();
    };
    const auto dropBranchStep = [](std::string& graph) {
        auto document = nlohmann::json::parse(graph);
        for (auto& page : document["program"]["pages"]) {
            for (auto& chain : page["chains"]) {
                for (auto& step : chain["steps"]) {
                    if (step.contains("then")) step["then"] = nlohmann::json::array();
                }
            }
        }
        graph = document.dump();
    };
    for (const bool flow : {true, false}) {
        SCOPED_TRACE(flow ? "flow graph" : "flat editor graph");
        const GraphResult honest = flow ? service.parseToFlowGraph(source, SourceFormat::Twc, {})
                                        : service.parseToEditorGraph(source, SourceFormat::Twc, true, {});
        EXPECT_TRUE(honest.editable);
        EXPECT_EQ(codes(honest.diagnostics), std::vector<std::string>{});

        service.setWrittenGraphEdit(flow ? std::function<void(std::string&)>(dropEdge) : dropBranchStep);
        const GraphResult refused = flow ? service.parseToFlowGraph(source, SourceFormat::Twc, {})
                                         : service.parseToEditorGraph(source, SourceFormat::Twc, true, {});
        service.setWrittenGraphEdit(nullptr);
        EXPECT_FALSE(refused.editable);
        EXPECT_TRUE(refused.graphJson.empty());
        ASSERT_EQ(codes(refused.diagnostics), std::vector<std::string>{"error 721"});
        const std::string& message = refused.diagnostics[0].message;
        const std::string named = std::string(flow ? "FlowGraph" : "EditorGraph") +
                                  " does not reproduce chain 'hurt' on page 'P': ";
        EXPECT_EQ(message.rfind(named, 0), 0u) << message;
    }
}

}  // namespace
}  // namespace stvcc::server
