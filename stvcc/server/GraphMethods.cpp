/*
 * Turns program source into a graph answer for the editor. Each handler passes its arguments to
 * its do-method, which runs the source pipeline, stops there if the source has errors, and
 * otherwise converts the pipeline's program into a graph. Diagnostics of the pipeline come before
 * those of the conversion in the one result record. parseAnswer then writes that record as a
 * JSON-RPC response by joining pieces of text.
 */
#include "stvcc/adapters/editor/DocumentInput.h"
#include "stvcc/adapters/editor/EditorGraphDocument.h"
#include "stvcc/adapters/editor/FlowGraphConverter.h"
#include "stvcc/cfg/CfgLowering.h"
#include "stvcc/server/CompactJson.h"
#include "stvcc/server/DiagnosticsJson.h"
#include "stvcc/server/JsonRpcServer.h"

namespace stvcc::server {

namespace {

using adapters::editor::ToEditorGraphResult;

// The answer of both parse methods, the graph only when one was made. The converters write the
// graph in the answer's own compact form (members in byte order, no escaping beyond JSON's), so
// its text goes into the answer as it is rather than being read and written again.
std::string parseAnswer(int id, const ToEditorGraphResult& result) {
    // The keys are spelled out by hand in byte order, and a new one must keep to it: diagnostics,
    // editable, graph, graphKind. For id 7 with no diagnostics, not editable, no graph and kind
    // flat, the text is
    // {"id":7,"jsonrpc":"2.0","result":{"diagnostics":[],"editable":false,"graphKind":"flat"}}.
    std::string answer = R"({"id":)" + std::to_string(id) + R"(,"jsonrpc":"2.0","result":{"diagnostics":)" +
                         compactJson(diagnosticsToJson(result.diagnostics)) +
                         (result.editable ? R"(,"editable":true)" : R"(,"editable":false)");
    if (!result.graphJson.empty()) {
        answer += R"(,"graph":)";
        answer += result.graphJson;
    }
    if (!result.graphKind.empty()) {
        answer += R"(,"graphKind":)";
        // compactJson adds the quotes and any escaping here; graphJson above is already JSON and
        // must not pass through it, or it would become a string literal.
        answer += compactJson(result.graphKind);
    }
    answer += "}}";
    return answer;
}

void append(Diagnostics& to, Diagnostics from) {
    to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

}  // namespace

JsonRpcServer::PipelineResult JsonRpcServer::runSourcePipeline(const std::string& source, SourceFormat format,
                                                               const std::vector<std::string>& includePaths) {
    // Include paths matter only to TWC source; the TWS pipeline is not given them.
    if (format == SourceFormat::Tws) {
        return runTwsPipeline(source);
    }
    return runTwcPipeline(source, PipelineStage::AstPasses, includePaths);
}

ToEditorGraphResult JsonRpcServer::doParseToEditorGraph(const std::string& source, SourceFormat format, bool flat,
                                                        const std::vector<std::string>& includePaths) {
    ToEditorGraphResult result;
    // The kind asked for is reported even when the source fails.
    result.graphKind = flat ? "flat" : "structured";
    PipelineResult pipeline = runSourcePipeline(source, format, includePaths);
    result.diagnostics = std::move(pipeline.diagnostics);
    // The diagnostics were moved into the result first, so this return still carries them, while
    // the empty graphJson makes parseAnswer leave out the graph.
    if (pipeline.parseFailed || pipeline.hasErrors) {
        return result;
    }
    // Kept apart from result so that a throwing conversion leaves the pipeline's diagnostics and
    // the requested kind untouched.
    ToEditorGraphResult converted;
    try {
        if (flat) {
            converted = adapters::editor::EditorGraphConverter().toEditorGraph(pipeline.program,
                                                                              adapters::editor::EditorGraphMode::Flat);
        } else {
            // The converter is given the address of lowering, which is therefore declared first
            // and destroyed last.
            adapters::CfgLowering lowering;
            adapters::editor::EditorGraphConverter converter(&lowering);
            converter.setFlowTrace(m_flowTrace);
            converted = converter.toEditorGraph(pipeline.program, adapters::editor::EditorGraphMode::Structured);
        }
    } catch (const nlohmann::json::exception& error) {
        // Text of the program that is not valid UTF-8 has no JSON form; the flow-graph writer
        // reports it the same way.
        result.diagnostics.emplace_back(Severity::Error, adapters::editor::EDITOR_SHAPE_CODE,
                                        "Cannot write " + std::string(adapters::editor::EDITOR_GRAPH_DOCUMENT) +
                                            " JSON: " + error.what(),
                                        DiagnosticCategory::Editor);
        return result;
    }
    result.editable = converted.editable;
    // From here the converter's own kind replaces the requested one, so a successful answer
    // reports what the converter returned.
    result.graphKind = std::move(converted.graphKind);
    result.graphJson = std::move(converted.graphJson);
    append(result.diagnostics, std::move(converted.diagnostics));
    return result;
}

ToEditorGraphResult JsonRpcServer::doParseToFlowGraph(const std::string& source, SourceFormat format,
                                                      const std::vector<std::string>& includePaths) {
    ToEditorGraphResult result;
    result.graphKind = "structured";
    PipelineResult pipeline = runSourcePipeline(source, format, includePaths);
    result.diagnostics = std::move(pipeline.diagnostics);
    if (pipeline.parseFailed || pipeline.hasErrors) {
        return result;
    }
    // A pipeline that read a program has loaded the schema.
    adapters::editor::ToFlowGraphResult converted =
        adapters::editor::FlowGraphConverter(*m_schema).toFlowGraph(pipeline.program);
    // Judged before the diagnostics are moved away below. Pipeline errors have already returned,
    // so only conversion errors can clear the flag; a graph text that comes with them is still
    // passed on, marked not editable.
    result.editable = !hasErrors(converted.diagnostics);
    result.graphJson = std::move(converted.graphJson);
    append(result.diagnostics, std::move(converted.diagnostics));
    return result;
}

std::string JsonRpcServer::handleParseToEditorGraph(int id, const std::string& source, SourceFormat format, bool flat,
                                                    const std::vector<std::string>& includePaths) {
    return parseAnswer(id, doParseToEditorGraph(source, format, flat, includePaths));
}

std::string JsonRpcServer::handleParseToFlowGraph(int id, const std::string& source, SourceFormat format,
                                                  const std::vector<std::string>& includePaths) {
    return parseAnswer(id, doParseToFlowGraph(source, format, includePaths));
}

}  // namespace stvcc::server
