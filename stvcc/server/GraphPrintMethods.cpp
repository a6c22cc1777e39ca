/*
 * Takes graph documents back from the editor and either prints them as source or reports whether
 * their control flow is structured. Both routes start in readGraph, which loads the schema, bounds
 * the nesting and picks the reader, and both hand a successfully read program to printAndJudge.
 * Diagnostics from reading are placed in the result before printing starts. The handlers wrap the
 * outcome as a response for the request id.
 */
#include "stvcc/adapters/editor/DocumentInput.h"
#include "stvcc/adapters/editor/EditorGraphDocument.h"
#include "stvcc/adapters/editor/FlowGraphConverter.h"
#include "stvcc/server/DiagnosticsJson.h"
#include "stvcc/server/GraphDepth.h"
#include "stvcc/server/JsonRpcServer.h"

namespace stvcc::server {

namespace {

using adapters::editor::FromFlowGraphResult;

nlohmann::json violationsToJson(const std::vector<JsonRpcServer::CheckStructureResult::Violation>& violations) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& violation : violations) {
        nlohmann::json entry{{"type", violation.type}, {"message", violation.message}};
        // doCheckStructure passes an empty node id in each violation it makes, so its answers
        // carry no nodeId key.
        if (!violation.nodeId.empty()) {
            entry["nodeId"] = violation.nodeId;
        }
        list.push_back(std::move(entry));
    }
    return list;
}

}  // namespace

FromFlowGraphResult JsonRpcServer::readGraph(GraphDocument document, const Json& graph) {
    FromFlowGraphResult read;
    // The readers need the schema; without it the load's diagnostics are the answer.
    if (!loadSchema()) {
        // Copied rather than moved, because the member must keep its content for later calls that
        // find the schema not loaded.
        read.diagnostics = m_schemaDiagnostics;
        return read;
    }
    const std::string_view name = document == GraphDocument::Editor ? adapters::editor::EDITOR_GRAPH_DOCUMENT
                                                                    : adapters::editor::FLOW_GRAPH_DOCUMENT;
    // This must stay ahead of both readers below. Depth 1000 still passes and 1001 is refused, in
    // a message naming the kind of document.
    if (nestsDeeperThan(graph, MAX_GRAPH_DEPTH)) {
        read.diagnostics.emplace_back(Severity::Error, adapters::editor::EDITOR_SHAPE_CODE,
                                      "Invalid " + std::string(name) + " JSON: nested deeper than " +
                                          std::to_string(MAX_GRAPH_DEPTH) + " levels",
                                      DiagnosticCategory::Editor);
        return read;
    }
    if (document == GraphDocument::Editor) {
        return adapters::editor::EditorGraphConverter().fromEditorGraphDocument(graph, *m_schema);
    }
    return adapters::editor::FlowGraphConverter(*m_schema).fromFlowGraphDocument(graph);
}

JsonRpcServer::FormatResult JsonRpcServer::printFromGraph(GraphDocument document, const Json& graph,
                                                          SourceFormat format) {
    FormatResult result;
    FromFlowGraphResult read = readGraph(document, graph);
    result.diagnostics = std::move(read.diagnostics);
    // A failed read leaves the rest of the result at its defaults and returns only the
    // diagnostics; after a successful one they are already in place when printAndJudge is handed
    // the result.
    if (read.ok) {
        printAndJudge(read.program, format, result);
    }
    return result;
}

JsonRpcServer::FormatResult JsonRpcServer::doPrintFromEditorGraph(const Json& graph, SourceFormat format) {
    return printFromGraph(GraphDocument::Editor, graph, format);
}

JsonRpcServer::FormatResult JsonRpcServer::doPrintFromFlowGraph(const Json& flowGraph, SourceFormat format) {
    return printFromGraph(GraphDocument::Flow, flowGraph, format);
}

// Decides structure by actually printing the graph as TWC and taking over the verdict; the printed
// text itself is not passed on.
JsonRpcServer::CheckStructureResult JsonRpcServer::doCheckStructure(const Json& flowGraph) {
    CheckStructureResult result;
    FromFlowGraphResult read = readGraph(GraphDocument::Flow, flowGraph);
    if (!read.ok) {
        result.fullyStructured = false;
        result.diagnostics = std::move(read.diagnostics);
        // Loops over result.diagnostics because read.diagnostics has just been moved from. Two
        // errors and one warning give three diagnostics but two parse_error violations.
        for (const Diagnostic& diagnostic : result.diagnostics) {
            if (diagnostic.severity == Severity::Error) {
                result.violations.push_back({"parse_error", "", diagnostic.message});
            }
        }
        return result;
    }
    FormatResult printed;
    printed.diagnostics = std::move(read.diagnostics);
    printAndJudge(read.program, SourceFormat::Twc, printed);
    result.diagnostics = std::move(printed.diagnostics);
    result.fullyStructured = printed.fullyStructured;
    result.fallbacks = std::move(printed.fallbacks);
    // A failed print takes precedence, so print_error and unstructured_control_flow never appear
    // together. However many fallbacks there are, they add one violation; the fallbacks themselves
    // travel in their own field, even after a failed print.
    if (!printed.ok) {
        result.violations.push_back({"print_error", "", "TWC generation failed"});
    } else if (!result.fallbacks.empty()) {
        result.violations.push_back({"unstructured_control_flow", "", "Control flow requires explicit goto lowering"});
    }
    return result;
}

std::string JsonRpcServer::handlePrintFromEditorGraph(int id, const Json& graph, SourceFormat format) {
    return formatAnswer(id, doPrintFromEditorGraph(graph, format));
}

std::string JsonRpcServer::handlePrintFromFlowGraph(int id, const Json& flowGraph, SourceFormat format) {
    return formatAnswer(id, doPrintFromFlowGraph(flowGraph, format));
}

std::string JsonRpcServer::handleCheckStructure(int id, const Json& flowGraph) {
    const CheckStructureResult checked = doCheckStructure(flowGraph);
    return makeSuccessResponse(id, nlohmann::json{{"diagnostics", diagnosticsToJson(checked.diagnostics)},
                                                  {"fallback", fallbacksToJson(checked.fallbacks)},
                                                  {"fullyStructured", checked.fullyStructured},
                                                  {"violations", violationsToJson(checked.violations)}});
}

}  // namespace stvcc::server
