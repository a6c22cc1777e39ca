/*
 * Turns a request's program, as text or as a base64 container, into one result record by running
 * the compile road in check mode. Both entry points load the schema first, because the road
 * borrows it by pointer, and hand a tagged input with a depth to runCheck. Whatever stops a
 * request before the road runs comes back in the same shape as a failed parse, parseFailed set
 * with diagnostics, so callers have a single failure path to test.
 */
#include <optional>

#include "stvcc/cli/CompileRoad.h"
#include "stvcc/server/IncludePathFileReader.h"
#include "stvcc/server/JsonRpcServer.h"
#include "stvcc/server/StrictBase64.h"

namespace stvcc::server {

namespace {

// Decoder and key failures of a container request.
Diagnostic containerFailure(const std::string& message) {
    return Diagnostic(Severity::Error, 10, message, DiagnosticCategory::Syntax);
}

CheckDepth depthOf(JsonRpcServer::PipelineStage stage) {
    switch (stage) {
        case JsonRpcServer::PipelineStage::Parse: return CheckDepth::Parse;
        case JsonRpcServer::PipelineStage::AstPasses: return CheckDepth::AstPasses;
        case JsonRpcServer::PipelineStage::GraphChecks: return CheckDepth::GraphChecks;
    }
    // Reached only by a value outside the enumerators, which then gets the graph checks rather
    // than a shallower run.
    return CheckDepth::GraphChecks;
}

// The compile road in check mode over the server's schema, nothing shown.
JsonRpcServer::PipelineResult runCheck(CompileInput input, const schema::Schema& schema,
                                       const schema::SchemaIndex& index, CheckDepth depth) {
    CompileRequest request;
    request.input = std::move(input);
    request.schema = &schema;
    request.schemaIndex = &index;
    request.mode = RoadMode::Check;
    request.checkDepth = depth;
    SilentCompileSink sink;
    CompileOutcome outcome = runCompileRoad(request, sink);

    JsonRpcServer::PipelineResult result;
    // A failed parse yields only the diagnostics of the last step run; program and symbols stay
    // default, so test parseFailed before using them.
    if (outcome.failedStep == CompileStep::Parse) {
        result.parseFailed = true;
        result.diagnostics = std::move(outcome.steps.back().diagnostics);
    } else {
        result.program = std::move(outcome.program);
        result.symbols = std::move(outcome.symbols);
        result.diagnostics = std::move(outcome.diagnostics);
    }
    // A fault inside a step stops the road with a message and maybe no diagnostic to show for it.
    if (outcome.failedStep && !outcome.error.empty() && !hasErrors(result.diagnostics)) {
        // For example, a later step that fails with a message and only warnings gains one error
        // here, so hasErrors becomes true and ok false. This must come before the flags are
        // computed.
        result.diagnostics.emplace_back(Severity::Error, 10, outcome.error, DiagnosticCategory::Syntax);
    }
    // The two failures exclude each other: after a failed parse hasErrors stays false even though
    // the diagnostics hold errors.
    result.hasErrors = !result.parseFailed && hasErrors(result.diagnostics);
    result.ok = !result.parseFailed && !result.hasErrors;
    return result;
}

}  // namespace

JsonRpcServer::PipelineResult JsonRpcServer::runTwcPipeline(const std::string& source, PipelineStage stage,
                                                            const std::vector<std::string>& includePaths) {
    if (!loadSchema()) {
        PipelineResult result;
        result.parseFailed = true;
        result.diagnostics = m_schemaDiagnostics;
        return result;
    }
    // Without include paths the parser has no reader at all.
    std::optional<IncludePathFileReader> reader;
    if (!includePaths.empty()) {
        reader.emplace(includePaths);
    }
    // The input points at the reader in this frame, which outlives the check because runCheck
    // finishes before returning.
    return runCheck(ProgramTextInput{source, "", reader ? &*reader : nullptr}, *m_schema, *m_schemaIndex,
                    depthOf(stage));
}

JsonRpcServer::PipelineResult JsonRpcServer::runTwsPipeline(const std::string& source) {
    PipelineResult failed;
    failed.parseFailed = true;

    // Decoding comes first, so text that is not base64 is refused without loading the schema or
    // resolving a key.
    auto bytes = decodeStrictBase64(source);
    if (!bytes.isOk()) {
        failed.diagnostics.push_back(containerFailure(bytes.error()));
        return failed;
    }
    if (!loadSchema()) {
        failed.diagnostics = m_schemaDiagnostics;
        return failed;
    }
    // Key files and the environment are read anew for every container.
    auto key = resolveScriptKey(m_keyOptions);
    if (!key.isOk()) {
        failed.diagnostics.push_back(containerFailure(key.error()));
        return failed;
    }
    // The depth is fixed at the AST passes; unlike program text, a container has no stage to
    // choose.
    return runCheck(ContainerBytesInput{std::move(bytes.value()), std::move(key.value())}, *m_schema,
                    *m_schemaIndex, CheckDepth::AstPasses);
}

}  // namespace stvcc::server
