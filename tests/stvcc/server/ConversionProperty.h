// One program through every conversion of the editor service and back, each print compiled.
#pragma once

#include <string>
#include <vector>

#include "stvcc/json/DocumentReader.h"
#include "stvcc/server/EditorService.h"
#include "tests/stvcc/corpus/CorpusImages.h"
#include "tests/stvcc/twc/BuiltInSchema.h"

namespace stvcc::testing {

// Why a compile stopped: its message, or every step's diagnostics.
inline std::string compileFailure(const CompileOutcome& outcome) {
    std::string why = outcome.error + diagnosticsText(outcome.diagnostics);
    for (const StepReport& step : outcome.steps) {
        if (outcome.diagnostics.empty() && !step.diagnostics.empty()) {
            why += step.header + " " + diagnosticsText(step.diagnostics);
        }
    }
    return why;
}

// The first way the program `text` does not come back to its own device image through
// "formatTwc" and through the structured editor graph, the flat editor graph and the flow graph
// each printed back, every printed text compiled; empty when it always does.
inline std::string conversionFailure(server::EditorService& service, const std::string& text) {
    const schema::Schema& schema = twc::testing::builtInSchemaWithCatalogue();
    const CompileOutcome original = compileCorpusText(text, schema);
    if (!original.succeeded()) return "the program itself does not compile: " + compileFailure(original);
    const auto sameImage = [&](const std::string& route, const server::FormatResult& printed) -> std::string {
        if (!printed.ok) return route + " prints nothing: " + diagnosticsText(printed.diagnostics);
        const CompileOutcome compiled = compileCorpusText(printed.text, schema);
        if (!compiled.succeeded()) {
            return route + " prints text that does not compile: " + compileFailure(compiled) + printed.text;
        }
        if (compiled.image != original.image) return route + " prints text of another image:\n" + printed.text;
        return {};
    };
    if (std::string failure = sameImage("formatTwc", service.formatTwc(text)); !failure.empty()) return failure;

    struct Route {
        const char* name;
        int kind;  // 0 structured, 1 flat, 2 flow graph
    };
    for (const Route route : {Route{"the structured editor graph", 0}, Route{"the flat editor graph", 1},
                              Route{"the flow graph", 2}}) {
        const server::GraphResult graph =
            route.kind == 2 ? service.parseToFlowGraph(text, server::SourceFormat::Twc, {})
                            : service.parseToEditorGraph(text, server::SourceFormat::Twc, route.kind == 1, {});
        if (graph.graphJson.empty() || hasErrors(graph.diagnostics)) {
            return std::string(route.name) + " is refused: " + diagnosticsText(graph.diagnostics);
        }
        json::ReadResult read = json::readDocument(graph.graphJson);
        if (read.outcome != json::ReadResult::Outcome::Read) return std::string(route.name) + ": " + read.problem;
        const json::Value document = read.document.root();
        const server::FormatResult printed =
            route.kind == 2 ? service.printFromFlowGraph(document) : service.printFromEditorGraph(document);
        if (std::string failure = sameImage(route.name, printed); !failure.empty()) return failure;
    }
    return {};
}

}  // namespace stvcc::testing
