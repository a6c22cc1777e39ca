#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "stvcc/Diagnostic.h"
#include "stvcc/SymbolTable.h"
#include "stvcc/adapters/editor/EditorGraphConverter.h"
#include "stvcc/ast/Program.h"
#include "stvcc/cfg/structure/FlowTrace.h"
#include "stvcc/container/ScriptKey.h"
#include "stvcc/schema/Schema.h"
#include "stvcc/schema/SchemaIndex.h"
#include "stvcc/twc/printer/VerifiedPrint.h"

namespace stvcc::server {

struct RunOptions {
    // Milliseconds without input after which `run` gives up; 0 or less waits for ever.
    std::int32_t idleTimeoutMs = 0;
};

// The editor's JSON-RPC 2.0 server: one request per line on standard input, one compact answer per
// line on standard output, its life cycle logged on the log stream (standard error by default).
// Across requests it keeps the key options, the schema with its load diagnostics, the catalogue
// path and its capabilities; everything else lives for one request.
class JsonRpcServer {
public:
    using Json = nlohmann::json;

    struct Capabilities {
        std::string protocolVersion = "1.2.0";
        std::int32_t editorGraphVersion = 1;
    };

    // How the "source" parameter is encoded: program text, or a Base64 container.
    enum class SourceFormat { Twc = 0, Tws = 1 };

    // How far a pipeline goes.
    enum class PipelineStage { Parse = 0, AstPasses = 1, GraphChecks = 2 };

    struct PipelineResult {
        bool ok = false;
        ast::Program program;
        SymbolTable symbols;
        Diagnostics diagnostics;
        // The source was not read into a program (syntax, undecodable container, key, schema).
        bool parseFailed = false;
        // A validator reported an error.
        bool hasErrors = false;
    };

    struct ValidateResult {
        Diagnostics diagnostics;
    };

    // A program printed as text: the outcome of "formatTwc" and of the graph print methods.
    struct FormatResult {
        // Printed, verified, and no error among all diagnostics of the request.
        bool ok = false;
        // Set whenever printing ran; sent only when ok.
        std::string text;
        // The steps before printing, then the print's own.
        Diagnostics diagnostics;
        // Ok and no chain fell back to goto form.
        bool fullyStructured = false;
        // The chains printed in goto form; filled only when ok.
        std::vector<twc::TwcFallback> fallbacks;
    };

    // Whether a flow graph prints as structured text, and what stands in the way.
    struct CheckStructureResult {
        struct Violation {
            // "parse_error", "print_error" or "unstructured_control_flow".
            std::string type;
            // The editor node concerned; the check names none.
            std::string nodeId;
            std::string message;
        };
        bool fullyStructured = true;
        std::vector<Violation> violations;
        std::vector<twc::TwcFallback> fallbacks;
        // The reader's, then the printer's.
        Diagnostics diagnostics;
    };

    // The two graph documents the editor sends back.
    enum class GraphDocument { Editor, Flow };

    JsonRpcServer();
    // Logs to `log`; `schemaText` stands in for the embedded block schema (tests of a failing load).
    explicit JsonRpcServer(std::ostream& log, std::string_view schemaText = {});
    ~JsonRpcServer();
    JsonRpcServer(const JsonRpcServer&) = delete;
    JsonRpcServer& operator=(const JsonRpcServer&) = delete;

    // Configuration by the command line, before `run`.
    void setScriptKeyOptions(const ScriptKeyOptions& options);
    // Empty on success, else why the catalogue could not be applied; loads the schema at once.
    std::string setLocalConstPath(const std::string& path);
    // Where the flow analyses of the graph and print methods write their trace lines.
    void setFlowTrace(const cfg::FlowTrace& trace) { m_flowTrace = trace; }

    // Serves standard input and output: 0 at the end of input, 1 after the idle timeout, 2 when
    // waiting for input fails.
    int run(const RunOptions& options);
    // The same loop over a readable descriptor and an output stream.
    int serve(const RunOptions& options, int inputFd, std::ostream& out);

    // The answer (without line feed) to one non-empty request line.
    std::string processRequest(const std::string& line);

    static std::string makeErrorResponse(int id, int code, const std::string& message);
    // `result` is the compact JSON text of the method's result object.
    static std::string makeSuccessResponse(int id, const std::string& result);
    static std::string makeSuccessResponse(int id, Json result);

    // Method handlers: each returns the complete response text for the request id.
    std::string handleInitialize(int id);
    std::string handleFormatTwc(int id, const std::string& source);
    std::string handleValidateTwc(int id, const std::string& source);
    std::string handleGetServerInfo(int id);
    std::string handleGetEditorProfile(int id);
    std::string handleParseToEditorGraph(int id, const std::string& source, SourceFormat format, bool flat,
                                         const std::vector<std::string>& includePaths);
    std::string handleParseToFlowGraph(int id, const std::string& source, SourceFormat format,
                                       const std::vector<std::string>& includePaths);
    std::string handlePrintFromEditorGraph(int id, const Json& graph, SourceFormat format);
    std::string handlePrintFromFlowGraph(int id, const Json& flowGraph, SourceFormat format);
    std::string handleCheckStructure(int id, const Json& flowGraph);

    FormatResult doFormatTwc(const std::string& source);
    ValidateResult doValidateTwc(const std::string& source);
    // The program of the source (text or container) as the editor graph, structured or flat, or
    // as the flow graph; no graph when the source does not read or validate.
    adapters::editor::ToEditorGraphResult doParseToEditorGraph(const std::string& source, SourceFormat format,
                                                               bool flat,
                                                               const std::vector<std::string>& includePaths);
    adapters::editor::ToEditorGraphResult doParseToFlowGraph(const std::string& source, SourceFormat format,
                                                             const std::vector<std::string>& includePaths);
    // A graph document read into a program and printed; the source format changes nothing.
    FormatResult doPrintFromEditorGraph(const Json& graph, SourceFormat format);
    FormatResult doPrintFromFlowGraph(const Json& flowGraph, SourceFormat format);
    CheckStructureResult doCheckStructure(const Json& flowGraph);

    // Prints `program` with verified printing into `result`, keeping the diagnostics already there
    // and judging ok over all of them. The source format changes nothing in the print.
    void printAndJudge(ast::Program& program, SourceFormat format, FormatResult& result);
    // The result object of "formatTwc" and the graph print methods.
    static Json formatResultToJson(const FormatResult& result);
    // The whole answer to "formatTwc" or a graph print method: the answer of formatResultToJson.
    static std::string formatAnswer(int id, const FormatResult& result);

    // True when a schema is held and no load diagnostic stands; loads it on the first call.
    bool loadSchema();
    // The held schema, or null when the load failed before a schema existed.
    const schema::Schema* schema() const { return m_schema.get(); }
    const Diagnostics& schemaDiagnostics() const { return m_schemaDiagnostics; }
    const Capabilities& capabilities() const { return m_capabilities; }

    // Program text (with `import`s read from the include folders) or a Base64 container, read and
    // checked to the given stage. Containers stop after the AST passes.
    PipelineResult runTwcPipeline(const std::string& source, PipelineStage stage,
                                  const std::vector<std::string>& includePaths);
    PipelineResult runTwsPipeline(const std::string& source);
    // The pipeline a parse method runs: text to the AST passes with its include folders, or the
    // container pipeline (which reads no folder).
    PipelineResult runSourcePipeline(const std::string& source, SourceFormat format,
                                     const std::vector<std::string>& includePaths);

    // The program of a graph document with the held schema. Without a schema the load's
    // diagnostics are the answer; a document nested deeper than the readers take is refused.
    adapters::editor::FromFlowGraphResult readGraph(GraphDocument document, const Json& graph);

    // The editor profile's schema members, from the held schema.
    Json serializeBlocks() const;
    Json serializeTriggers() const;
    Json serializeEnums() const;
    Json serializeCategories() const;

private:
    FormatResult printFromGraph(GraphDocument document, const Json& graph, SourceFormat format);

    std::ostream& m_log;
    std::string m_schemaText;
    ScriptKeyOptions m_keyOptions;
    std::unique_ptr<schema::Schema> m_schema;
    // Built once the schema is loaded whole: every check reads the same one.
    std::unique_ptr<schema::SchemaIndex> m_schemaIndex;
    bool m_schemaLoadAttempted = false;
    Diagnostics m_schemaDiagnostics;
    std::string m_localConstPath;
    std::string m_lastError;
    Capabilities m_capabilities;
    cfg::FlowTrace m_flowTrace;
};

}  // namespace stvcc::server
