// The editor service: every method of the editor server, taking and returning records.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "stvcc/cfg/structure/FlowTrace.h"
#include "stvcc/container/ScriptKey.h"
#include "stvcc/json/Document.h"
#include "stvcc/server/GraphDocumentReader.h"
#include "stvcc/server/ProgramPrinter.h"
#include "stvcc/server/SchemaStore.h"
#include "stvcc/server/ServiceRecords.h"
#include "stvcc/server/SourcePipeline.h"

namespace stvcc::server {

// What the editor asks of a program: checks, proven text, the two graph documents and back.
// Across calls it keeps the key options, the schema with its load diagnostics and the catalogue
// path; everything else lives for one call. It speaks no JSON: the protocol layer
// (JsonRpcServer) reads requests into these calls and writes their records as answers. A graph
// document comes as the request's own read document.
class EditorService {
public:
    // Logs to `log`; `schemaText` stands in for the embedded block schema (tests of a failing load).
    explicit EditorService(std::ostream& log, std::string_view schemaText = {});
    EditorService(const EditorService&) = delete;
    EditorService& operator=(const EditorService&) = delete;

    // Configuration by the command line, before the first call.
    void setScriptKeyOptions(const ScriptKeyOptions& options) { m_keyOptions = options; }
    // Empty on success, else why the catalogue could not be applied; loads the schema at once.
    std::string setLocalConstPath(const std::string& path) { return m_schemas.setLocalConstPath(path); }
    // Where the flow analyses of the graph and print methods write their trace lines.
    void setFlowTrace(const cfg::FlowTrace& trace) { m_flowTrace = trace; }
    // Tests only: changes each graph a parse method wrote before it is read back, as a faulty
    // writer would.
    void setWrittenGraphEdit(std::function<void(std::string&)> edit) { m_writtenGraphEdit = std::move(edit); }

    // Both load the schema first, so the first of them pays for the load and logs it; the outcome
    // does not change their answers.
    ServerIdentity identity();
    EditorProfile editorProfile();

    // Parsing only: any program that parses is printed, known blocks or not.
    FormatResult formatTwc(std::string_view source);
    // Parsing, the six AST passes, the lowering and the three graph checks.
    ValidateResult validateTwc(std::string_view source);
    // The program of the source (text or container) as the editor graph, structured or flat, or
    // as the flow graph; no graph when the source does not read or validate. The kind asked for
    // is reported whatever happens.
    GraphResult parseToEditorGraph(std::string_view source, SourceFormat format, bool flat,
                                   const std::vector<std::string>& includePaths);
    GraphResult parseToFlowGraph(std::string_view source, SourceFormat format,
                                 const std::vector<std::string>& includePaths);
    // A graph document read into a program and printed.
    FormatResult printFromEditorGraph(const json::Value& graph);
    FormatResult printFromFlowGraph(const json::Value& flowGraph);
    CheckStructureResult checkStructure(const json::Value& flowGraph);

private:
    // The program of a graph document; without a schema the load's diagnostics are the answer.
    adapters::editor::FromFlowGraphResult readGraph(GraphDocument document, const json::Value& graph);
    FormatResult printFromGraph(GraphDocument document, const json::Value& graph);
    // Reads the graph of a parse answer back; one that does not reproduce `program` is taken out
    // of the answer and refused chain by chain.
    // `program` goes to the proof; a refusal runs the parse again to word what differs.
    void proveAnswer(ast::Program&& program, GraphDocument document, GraphResult& result, std::string_view source,
                     SourceFormat format, const std::vector<std::string>& includePaths);

    SchemaStore m_schemas;
    ScriptKeyOptions m_keyOptions;
    cfg::FlowTrace m_flowTrace;
    std::function<void(std::string&)> m_writtenGraphEdit;
    SourcePipeline m_pipeline{m_schemas, m_keyOptions};
    ProgramPrinter m_printer{m_schemas, m_flowTrace};
};

}  // namespace stvcc::server
