// The editor service's methods.
#include "stvcc/server/EditorService.h"

#include <iterator>

#include "stvcc/adapters/editor/DocumentInput.h"
#include "stvcc/adapters/editor/EditorGraphDocument.h"
#include "stvcc/adapters/editor/FlowGraphConverter.h"
#include "stvcc/json/JsonWriter.h"
#include "stvcc/server/GraphProof.h"

namespace stvcc::server {

namespace {

using adapters::editor::FromFlowGraphResult;

// Takes `from` by value so that callers can move their list in. Its entries go behind those
// already in `to`, which keeps earlier stages ahead of later ones in the answer.
void append(Diagnostics& to, Diagnostics from) {
    to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

}  // namespace

EditorService::EditorService(std::ostream& log, std::string_view schemaText) : m_schemas(log, schemaText) {}

ServerIdentity EditorService::identity() {
    m_schemas.load();
    return ServerIdentity{};
}

EditorProfile EditorService::editorProfile() {
    m_schemas.load();
    // The load has to run before the schema is asked for. The pointer may still be null, and the
    // profile writer then leaves the schema's maps out.
    return EditorProfile{ServerIdentity{}, m_schemas.schema()};
}

FormatResult EditorService::formatTwc(std::string_view source) {
    PipelineResult parsed = m_pipeline.runText(source, PipelineStage::Parse, {});
    FormatResult result;
    // Set before the parse test, so a failed parse still returns its reasons. The printer then
    // gets the same result to fill.
    result.diagnostics = std::move(parsed.diagnostics);
    if (parsed.parseFailed) {
        return result;
    }
    m_printer.printInto(parsed.program, result);
    return result;
}

ValidateResult EditorService::validateTwc(std::string_view source) {
    // Never the configuration generator, the scripts or the image; imports without include paths.
    return ValidateResult{m_pipeline.runText(source, PipelineStage::GraphChecks, {}).diagnostics};
}

// Runs the source through the pipeline, converts the program and, for the flat form, proves the
// written graph by reading it back. The result is filled step by step, so each early return
// carries the kind asked for and the diagnostics found up to then.
GraphResult EditorService::parseToEditorGraph(std::string_view source, SourceFormat format, bool flat,
                                              const std::vector<std::string>& includePaths) {
    GraphResult result;
    result.graphKind = flat ? "flat" : "structured";
    PipelineResult pipeline = m_pipeline.runSource(source, format, includePaths);
    result.diagnostics = std::move(pipeline.diagnostics);
    // A program that parsed but has errors gets no graph either; the diagnostics say why.
    if (pipeline.parseFailed || pipeline.hasErrors) {
        return result;
    }
    // The converter's answer is kept apart from `result` until it is complete. If the conversion
    // throws, the pipeline's diagnostics and the kind asked for are untouched and no partial graph
    // is sent.
    GraphResult converted;
    try {
        // Without a lowering of its own the converter lowers each chain as it writes it.
        adapters::editor::EditorGraphConverter converter;
        converter.setFlowTrace(m_flowTrace);
        converter.setSourceSize(source.size());
        converted = converter.toEditorGraph(pipeline.program, flat ? adapters::editor::EditorGraphMode::Flat
                                                                   : adapters::editor::EditorGraphMode::Structured);
    } catch (const json::NotUtf8Error& error) {
        // Text of the program that is not valid UTF-8 has no JSON form; the flow-graph writer
        // reports it the same way.
        result.diagnostics.emplace_back(Severity::Error, adapters::editor::EDITOR_SHAPE_CODE,
                                        "Cannot write " + std::string(adapters::editor::EDITOR_GRAPH_DOCUMENT) +
                                            " JSON: " + error.what(),
                                        DiagnosticCategory::Editor);
        return result;
    }
    result.editable = converted.editable;
    result.graphKind = std::move(converted.graphKind);
    result.graphJson = std::move(converted.graphJson);
    append(result.diagnostics, std::move(converted.diagnostics));
    // The structured writer proves each chain's steps as it writes them.
    if (flat) proveAnswer(std::move(pipeline.program), GraphDocument::Editor, result, source, format, includePaths);
    return result;
}

GraphResult EditorService::parseToFlowGraph(std::string_view source, SourceFormat format,
                                            const std::vector<std::string>& includePaths) {
    GraphResult result;
    result.graphKind = "structured";
    PipelineResult pipeline = m_pipeline.runSource(source, format, includePaths);
    result.diagnostics = std::move(pipeline.diagnostics);
    if (pipeline.parseFailed || pipeline.hasErrors) {
        return result;
    }
    // A pipeline that read a program has loaded the schema.
    adapters::editor::FlowGraphConverter converter(*m_schemas.schema());
    converter.setSourceSize(source.size());
    adapters::editor::ToFlowGraphResult converted = converter.toFlowGraph(pipeline.program);
    // Looks only at the converter's own diagnostics, and has to do so before they are moved into
    // the answer below. A warning from the pipeline therefore does not make the graph read-only.
    // The proof can still set the flag to false afterwards.
    result.editable = !hasErrors(converted.diagnostics);
    result.graphJson = std::move(converted.graphJson);
    append(result.diagnostics, std::move(converted.diagnostics));
    proveAnswer(std::move(pipeline.program), GraphDocument::Flow, result, source, format, includePaths);
    return result;
}

void EditorService::proveAnswer(ast::Program&& program, GraphDocument document, GraphResult& result,
                                std::string_view source, SourceFormat format,
                                const std::vector<std::string>& includePaths) {
    // Without a written graph there is nothing to read back, and the answer stays as it is.
    if (result.graphJson.empty()) return;
    // The edit runs before the proof, so the proof judges the changed text. The test is needed
    // because calling an empty std::function throws.
    if (m_writtenGraphEdit) m_writtenGraphEdit(result.graphJson);
    // The first program is moved into the proof, so a second one can only come from running the
    // source again. The lambda holds its captures by reference and must not be kept beyond this
    // call. It returns nothing if the second run fails.
    const auto programAgain = [&]() -> std::optional<ast::Program> {
        PipelineResult again = m_pipeline.runSource(source, format, includePaths);
        if (again.parseFailed || again.hasErrors) return std::nullopt;
        return std::move(again.program);
    };
    Diagnostics refusals =
        proveWrittenGraph(std::move(program), document, result.graphJson, *m_schemas.schema(), programAgain);
    if (refusals.empty()) return;
    // A graph that would change the program is never answered.
    result.graphJson.clear();
    result.editable = false;
    append(result.diagnostics, std::move(refusals));
}

FromFlowGraphResult EditorService::readGraph(GraphDocument document, const json::Value& graph) {
    // The outcome of the load matters here, unlike in identity(), because the schema is
    // dereferenced below.
    if (!m_schemas.load()) {
        FromFlowGraphResult read;
        read.diagnostics = m_schemas.diagnostics();
        return read;
    }
    return readGraphDocument(document, graph, *m_schemas.schema());
}

FormatResult EditorService::printFromGraph(GraphDocument document, const json::Value& graph) {
    FormatResult result;
    FromFlowGraphResult read = readGraph(document, graph);
    // Moved over before the test, so that the diagnostics of a successful read reach the answer
    // too.
    result.diagnostics = std::move(read.diagnostics);
    if (read.ok) {
        m_printer.printInto(read.program, result);
    }
    return result;
}

FormatResult EditorService::printFromEditorGraph(const json::Value& graph) {
    return printFromGraph(GraphDocument::Editor, graph);
}

FormatResult EditorService::printFromFlowGraph(const json::Value& flowGraph) {
    return printFromGraph(GraphDocument::Flow, flowGraph);
}

// Reads the flow graph and prints it only to learn how the printing went; the text itself is not
// returned. A failed read gives one violation per error: two errors and a warning make three
// diagnostics but two violations.
CheckStructureResult EditorService::checkStructure(const json::Value& flowGraph) {
    CheckStructureResult result;
    FromFlowGraphResult read = readGraph(GraphDocument::Flow, flowGraph);
    if (!read.ok) {
        result.fullyStructured = false;
        result.diagnostics = std::move(read.diagnostics);
        for (const Diagnostic& diagnostic : result.diagnostics) {
            if (diagnostic.severity == Severity::Error) {
                result.violations.push_back({"parse_error", "", diagnostic.message});
            }
        }
        return result;
    }
    FormatResult printed;
    // The reader's diagnostics go in before printing, so one list carries both steps into the
    // answer.
    printed.diagnostics = std::move(read.diagnostics);
    m_printer.printInto(read.program, printed);
    result.diagnostics = std::move(printed.diagnostics);
    result.fullyStructured = printed.fullyStructured;
    result.fallbacks = std::move(printed.fallbacks);
    // A failed print is reported alone, even if there are fallbacks. Otherwise any number of
    // fallbacks gives a single violation, and the chains themselves are listed in
    // result.fallbacks. That list is the one tested because printed.fallbacks has already been
    // moved from.
    if (!printed.ok) {
        result.violations.push_back({"print_error", "", "TWC generation failed"});
    } else if (!result.fallbacks.empty()) {
        result.violations.push_back({"unstructured_control_flow", "", "Control flow requires explicit goto lowering"});
    }
    return result;
}

}  // namespace stvcc::server
