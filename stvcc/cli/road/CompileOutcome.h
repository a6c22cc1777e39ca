// What one run of the compile road did: its steps with their diagnostics, its error, program, image.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "stvcc/Diagnostic.h"
#include "stvcc/SymbolTable.h"
#include "stvcc/ast/Program.h"
#include "stvcc/cfg/Graph.h"
#include "stvcc/cli/road/PathLedger.h"
#include "stvcc/scripts/ConfigDescriptor.h"

namespace stvcc {

// The steps of the compile road in the order they run.
enum class CompileStep {
    LoadSchema,
    LocalConsts,
    Parse,
    ReferenceResolution,
    AstValidation,
    Configuration,
    Pruning,
    CfgValidation,
    ScriptCompilation,
    Linearization,
    ImageEmission,
};

// The header a failing step's diagnostics are reported under ("Parse error:", ...); empty for the
// steps that report by message alone.
const char* stepHeader(CompileStep step);
// What the step does, in the words of "out of memory while ...": "lowering the program to its graph".
const char* stepActivity(CompileStep step);

struct StepReport {
    CompileStep step = CompileStep::LoadSchema;
    std::string header;
    Diagnostics diagnostics;  // this step's own
};

struct CompileOutcome {
    // Every step that ran, in order, with its own diagnostics (empty lists included).
    std::vector<StepReport> steps;
    // The step that stopped the road; none when it ran to its end.
    std::optional<CompileStep> failedStep;
    // What stopped it when that was a message rather than diagnostics (a refusal, an unreadable
    // file), without "Error: ".
    std::string error;

    // The run's diagnostics in step order: the reader's or parser's own, then every AST pass and
    // graph check. A failing step reports them all under its header; a successful compile shows
    // their warnings.
    Diagnostics diagnostics;

    // The name of the program read, kept even when the program is not.
    std::string programName;
    // The program after reference resolution (and pruning), its symbols and its graph, as far as
    // the road got (unless the request asked not to keep them).
    ast::Program program;
    SymbolTable symbols;
    std::optional<cfg::Graph> graph;
    // The script search list the road ended with.
    std::vector<std::string> scriptIncludeDirs;

    // The descriptor of a configured program's configuration section.
    std::optional<config::ConfigDescriptor> descriptor;

    // The device image as the emitter wrote it, and the local-raw artifact made of it: the image
    // itself, or for a configured program the image, the descriptor archive and its footer.
    std::vector<std::uint8_t> image;
    std::vector<std::uint8_t> artifact;

    // Every file the road read or depends on, with its role.
    std::vector<PathLedger::Entry> paths;

    bool succeeded() const { return !failedStep.has_value(); }
    Diagnostics warnings() const;
};

}  // namespace stvcc
