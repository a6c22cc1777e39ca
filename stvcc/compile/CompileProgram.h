#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "stvcc/Diagnostic.h"
#include "stvcc/Result.h"
#include "stvcc/SymbolTable.h"
#include "stvcc/ast/Program.h"
#include "stvcc/cfg/Graph.h"
#include "stvcc/linear/Linearizer.h"
#include "stvcc/linear/VariableIndexMap.h"
#include "stvcc/ports/IFileReader.h"
#include "stvcc/schema/Schema.h"

namespace stvcc::compile {

enum class CompileStep {
    Parse,
    ReferenceResolution,
    AstValidation,
    Configuration,
    CfgValidation,
    ScriptCompilation,
    Linearization,
    ImageEmission,
};

// The header a failed step's diagnostics are printed under ("Parse error:", ...).
const char* stepHeader(CompileStep step);

struct StepDiagnostics {
    CompileStep step = CompileStep::Parse;
    Diagnostics diagnostics;  // this step's own diagnostics
};

struct CompileOptions {
    std::string fileName;                        // used in spans
    ports::IFileReader* fileReader = nullptr;    // for imports; may be null
    bool strictVariableTypes = true;             // false: type mismatches of variables are warnings
    std::vector<std::string> scriptIncludeDirs;  // followed by the pruning of unused declarations
    std::function<void(const std::string&)> onIncludeRead;
    // Runs on the parsed program before the passes; the driver folds goto-only steps into the step
    // before them here, which decides the action order of the image.
    std::function<void(ast::Program&)> normalizeProgram;
    // Compiles the graph's scripts to images; without it a program with scripts fails at that step.
    std::function<Result<linear::CompiledScripts, Diagnostics>(const cfg::Graph&, const adapters::VariableIndexMap&)>
        compileScripts;
};

struct CompileResult {
    // Every step that ran, in order, with its own diagnostics (empty lists included).
    std::vector<StepDiagnostics> steps;
    // The step that stopped the run; none when the image was made.
    std::optional<CompileStep> failedStep;
    std::vector<std::uint8_t> image;
    // Set once the checks passed: the graph and symbols the image was made from.
    std::optional<cfg::Graph> graph;
    SymbolTable symbols;

    bool succeeded() const { return !failedStep.has_value(); }
    // All diagnostics so far in step order: what a failed step's header is printed over.
    Diagnostics allDiagnostics() const;
    // The warnings of a successful run.
    Diagnostics warnings() const;
};

// Program text to device image in one process: parse, the AST passes, pruning of unused
// declarations, lowering to the graph, the three graph checks, script compilation (through the
// hook), linearization and the image. A configuration section is not compiled here.
CompileResult compileProgramText(const std::string& text, const schema::Schema& schema, const CompileOptions& options);

// The three graph checks (reachability, integrity, value ranges), findings in that order.
Diagnostics checkGraph(const cfg::Graph& graph, const schema::Schema& schema, const SymbolTable& symbols);

// The back end alone: linearize a checked graph and write its image.
Result<std::vector<std::uint8_t>, std::pair<CompileStep, Diagnostics>> emitImage(
    const cfg::Graph& graph, const SymbolTable& symbols, const schema::Schema* schema,
    const linear::CompiledScripts* compiledScripts);

}  // namespace stvcc::compile
