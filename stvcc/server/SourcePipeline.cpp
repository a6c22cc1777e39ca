// The text and container pipelines over the compile road.
#include "stvcc/server/SourcePipeline.h"

#include <optional>

#include "stvcc/cli/road/CompileRoad.h"
#include "stvcc/server/IncludePathFileReader.h"
#include "stvcc/server/StrictBase64.h"

namespace stvcc::server {

namespace {

// Decoder and key failures of a container request.
Diagnostic containerFailure(const std::string& message) {
    return Diagnostic(Severity::Error, 10, message, DiagnosticCategory::Syntax);
}

CheckDepth depthOf(PipelineStage stage) {
    switch (stage) {
        case PipelineStage::Parse: return CheckDepth::Parse;
        case PipelineStage::AstPasses: return CheckDepth::AstPasses;
        case PipelineStage::GraphChecks: return CheckDepth::GraphChecks;
    }
    return CheckDepth::GraphChecks;
}

// The compile road in check mode over the held schema, nothing shown.
PipelineResult runCheck(CompileInput input, const SchemaStore& schemas, CheckDepth depth) {
    CompileRequest request;
    request.input = std::move(input);
    request.schema = schemas.schema();
    request.schemaIndex = schemas.index();
    request.mode = RoadMode::Check;
    request.checkDepth = depth;
    SilentCompileSink sink;
    CompileOutcome outcome = runCompileRoad(request, sink);

    PipelineResult result;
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
        result.diagnostics.emplace_back(Severity::Error, 10, outcome.error, DiagnosticCategory::Syntax);
    }
    result.hasErrors = !result.parseFailed && hasErrors(result.diagnostics);
    result.ok = !result.parseFailed && !result.hasErrors;
    return result;
}

// A pipeline that cannot start: the schema's load failed.
PipelineResult withoutSchema(const SchemaStore& schemas) {
    PipelineResult result;
    result.parseFailed = true;
    result.diagnostics = schemas.diagnostics();
    return result;
}

}  // namespace

PipelineResult SourcePipeline::runText(std::string_view source, PipelineStage stage,
                                       const std::vector<std::string>& includePaths) {
    if (!m_schemas.load()) {
        return withoutSchema(m_schemas);
    }
    // Without include paths the parser has no reader at all.
    std::optional<IncludePathFileReader> reader;
    if (!includePaths.empty()) {
        reader.emplace(includePaths);
    }
    return runCheck(ProgramTextInput{std::string(source), "", reader ? &*reader : nullptr}, m_schemas, depthOf(stage));
}

PipelineResult SourcePipeline::runContainer(std::string_view source) {
    PipelineResult failed;
    failed.parseFailed = true;

    auto bytes = decodeStrictBase64(source);
    if (!bytes.isOk()) {
        failed.diagnostics.push_back(containerFailure(bytes.error()));
        return failed;
    }
    if (!m_schemas.load()) {
        return withoutSchema(m_schemas);
    }
    // Key files and the environment are read anew for every container.
    auto key = resolveScriptKey(m_keyOptions);
    if (!key.isOk()) {
        failed.diagnostics.push_back(containerFailure(key.error()));
        return failed;
    }
    return runCheck(ContainerBytesInput{std::move(bytes.value()), std::move(key.value())}, m_schemas,
                    CheckDepth::AstPasses);
}

PipelineResult SourcePipeline::runSource(std::string_view source, SourceFormat format,
                                         const std::vector<std::string>& includePaths) {
    if (format == SourceFormat::Tws) {
        return runContainer(source);
    }
    return runText(source, PipelineStage::AstPasses, includePaths);
}

}  // namespace stvcc::server
