#include <iterator>
#include <optional>

#include "stvcc/server/CompactJson.h"
#include "stvcc/server/DiagnosticsJson.h"
#include "stvcc/server/JsonRpcServer.h"

namespace stvcc::server {

// Parsing only: "formatTwc" prints any program that parses, known blocks or not.
JsonRpcServer::FormatResult JsonRpcServer::doFormatTwc(const std::string& source) {
    PipelineResult parsed = runTwcPipeline(source, PipelineStage::Parse, {});
    FormatResult result;
    result.diagnostics = std::move(parsed.diagnostics);
    if (parsed.parseFailed) {
        return result;
    }
    printAndJudge(parsed.program, SourceFormat::Twc, result);
    return result;
}

void JsonRpcServer::printAndJudge(ast::Program& program, SourceFormat /*format*/, FormatResult& result) {
    if (!loadSchema()) {
        // Nothing to print with: the load's diagnostics explain why.
        result.ok = false;
        result.fullyStructured = false;
        result.fallbacks.clear();
        result.diagnostics.insert(result.diagnostics.end(), m_schemaDiagnostics.begin(), m_schemaDiagnostics.end());
        return;
    }
    twc::VerifiedPrintHooks hooks;
    hooks.trace = m_flowTrace;
    twc::VerifiedPrintResult printed = twc::printVerifiedTwc(program, *m_schema, hooks);
    // A print left unproven for what the printer could not express carries only its warnings; the
    // refusal itself is an error.
    std::optional<Diagnostic> refusal;
    if (!printed.verified && !printed.diagnostics.empty() && !hasErrors(printed.diagnostics)) {
        refusal = Diagnostic(Severity::Error, diagCode(720),
                             "printed TWC does not reproduce the program: " + printed.diagnostics.front().message,
                             DiagnosticCategory::Editor);
    }
    result.text = std::move(printed.text);
    result.diagnostics.insert(result.diagnostics.end(), std::make_move_iterator(printed.diagnostics.begin()),
                              std::make_move_iterator(printed.diagnostics.end()));
    if (refusal) result.diagnostics.push_back(std::move(*refusal));
    result.ok = printed.verified && !hasErrors(result.diagnostics);
    result.fallbacks = result.ok ? std::move(printed.fallbacks) : std::vector<twc::TwcFallback>{};
    result.fullyStructured = result.ok && result.fallbacks.empty();
}

namespace {

// The members of a format result but its text.
JsonRpcServer::Json formatResultWithoutText(const JsonRpcServer::FormatResult& result) {
    return {{"diagnostics", diagnosticsToJson(result.diagnostics)},
            {"fallback", fallbacksToJson(result.fallbacks)},
            {"fullyStructured", result.fullyStructured},
            {"ok", result.ok}};
}

}  // namespace

JsonRpcServer::Json JsonRpcServer::formatResultToJson(const FormatResult& result) {
    Json object = formatResultWithoutText(result);
    if (result.ok) {
        object["twc"] = result.text;
    }
    return object;
}

std::string JsonRpcServer::formatAnswer(int id, const FormatResult& result) {
    std::string answer = makeSuccessResponse(id, formatResultWithoutText(result));
    if (!result.ok) {
        return answer;
    }
    // "twc" sorts after every other member and the result closes the answer, so the text goes in
    // before the last two braces, written straight from the result instead of copied into a value.
    answer.resize(answer.size() - 2);
    answer += ",\"twc\":";
    appendJsonString(answer, result.text);
    answer += "}}";
    return answer;
}

std::string JsonRpcServer::handleFormatTwc(int id, const std::string& source) {
    return formatAnswer(id, doFormatTwc(source));
}

// Parsing, the six AST passes, the lowering and the three graph checks; never the configuration
// generator, the scripts or the image. Program text only, imports without include paths.
JsonRpcServer::ValidateResult JsonRpcServer::doValidateTwc(const std::string& source) {
    return ValidateResult{runTwcPipeline(source, PipelineStage::GraphChecks, {}).diagnostics};
}

std::string JsonRpcServer::handleValidateTwc(int id, const std::string& source) {
    return makeSuccessResponse(id, Json{{"diagnostics", diagnosticsToJson(doValidateTwc(source).diagnostics)}});
}

}  // namespace stvcc::server
