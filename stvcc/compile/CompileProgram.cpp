/*
 * Turns program text into a device image by passing it through a fixed chain of steps, each
 * working on what the one before it produced. compileProgramText drives the chain and files the
 * diagnostics of each step in one CompileResult; the first step that fails ends the run and is
 * named there. The graph checks and the back end are functions of their own that need only a
 * graph, its symbols and the schema, so they can also run without program text. Failures travel as
 * values: the back end returns its failing step together with the diagnostics, and the driver
 * passes both on.
 */
#include "stvcc/compile/CompileProgram.h"

#include "stvcc/adapters/transformers/UnusedDeclarationsPass.h"
#include "stvcc/adapters/validators/AstPassRunner.h"
#include "stvcc/cfg/CfgIntegrityPass.h"
#include "stvcc/cfg/CfgLowering.h"
#include "stvcc/cfg/RangePass.h"
#include "stvcc/cfg/ReachabilityPass.h"
#include "stvcc/linear/BinaryEmitter.h"
#include "stvcc/linear/VariableIndexingPass.h"
#include "stvcc/twc/TwcParser.h"

namespace stvcc::compile {

// The two AST steps take their words from the pass runner, so both places print the same header.
// The empty text is reached only by a value outside the enumeration.
const char* stepHeader(CompileStep step) {
    switch (step) {
        case CompileStep::Parse: return "Parse error:";
        case CompileStep::ReferenceResolution: return passes::stopHeader(passes::AstPassStop::ReferenceResolution);
        case CompileStep::AstValidation: return passes::stopHeader(passes::AstPassStop::Validation);
        case CompileStep::Configuration: return "Configuration errors:";
        case CompileStep::CfgValidation: return "CFG validation errors:";
        case CompileStep::ScriptCompilation: return "PAWN compilation errors:";
        case CompileStep::Linearization: return "Linearization errors:";
        case CompileStep::ImageEmission: return "Image emission errors:";
    }
    return "";
}

// Copies the lists, so the result stays usable afterwards. A failing step's list is included,
// because it is recorded before the run stops.
Diagnostics CompileResult::allDiagnostics() const {
    Diagnostics all;
    for (const auto& step : steps) all.insert(all.end(), step.diagnostics.begin(), step.diagnostics.end());
    return all;
}

// Filters by severity alone and does not look at failedStep, so on a failed run it gives the
// warnings gathered up to that point.
Diagnostics CompileResult::warnings() const {
    Diagnostics out;
    for (const auto& step : steps) {
        for (const auto& d : step.diagnostics) {
            if (d.severity == Severity::Warning) out.push_back(d);
        }
    }
    return out;
}

// The step in the error pair tells the caller which of the two stages failed, and so which header
// fits. compiledScripts is null when the graph has no scripts.
Result<std::vector<std::uint8_t>, std::pair<CompileStep, Diagnostics>> emitImage(
    const cfg::Graph& graph, const SymbolTable& symbols, const schema::Schema* schema,
    const linear::CompiledScripts* compiledScripts) {
    using Out = Result<std::vector<std::uint8_t>, std::pair<CompileStep, Diagnostics>>;
    adapters::Linearizer linearizer(schema, compiledScripts);
    auto program = linearizer.linearize(graph, symbols);
    if (!program.isOk()) return Out(std::make_pair(CompileStep::Linearization, std::move(program.error())));
    auto image = adapters::BinaryEmitter().emit(program.value());
    if (!image.isOk()) return Out(std::make_pair(CompileStep::ImageEmission, std::move(image.error())));
    return Out::ok(std::move(image.value()));
}

namespace {

// Both errors the driver raises itself share this code and category, so only the message and the
// step tell them apart.
Diagnostic stepError(const std::string& message) {
    return Diagnostic(Severity::Error, 1120, message, DiagnosticCategory::Validation);
}

}  // namespace

// Runs each check even when an earlier one found errors, so one run reports all findings. It does
// not judge them; the caller decides with hasErrors.
Diagnostics checkGraph(const cfg::Graph& graph, const schema::Schema& schema, const SymbolTable& symbols) {
    Diagnostics found;
    adapters::validators::ReachabilityPass reachability;
    adapters::validators::CfgIntegrityPass integrity;
    adapters::validators::RangePass range;
    // The list type is spelled out because the three pointers have different types, from which a
    // bare braced list could not deduce a common one.
    for (ports::validators::ICfgValidator* check :
         std::initializer_list<ports::validators::ICfgValidator*>{&reachability, &integrity, &range}) {
        auto more = check->validate(graph, schema, symbols);
        found.insert(found.end(), more.begin(), more.end());
    }
    return found;
}

CompileResult compileProgramText(const std::string& text, const schema::Schema& schema, const CompileOptions& options) {
    CompileResult result;
    // result is captured by reference and returned as a copy, so whatever was stored in it before
    // the call reaches the caller, and nothing stored later does.
    auto stop = [&](CompileStep step, Diagnostics diagnostics) {
        result.steps.push_back({step, std::move(diagnostics)});
        result.failedStep = step;
        return result;
    };

    twc::TwcParser parser;
    auto parsed = parser.parse(text, schema, options.fileReader, options.fileName);
    if (!parsed.isOk()) return stop(CompileStep::Parse, std::move(parsed.error()));
    result.steps.push_back({CompileStep::Parse, parser.warnings()});
    if (options.normalizeProgram) options.normalizeProgram(parsed.value());

    passes::AstPassOptions passOptions;
    passOptions.strictVariableTypes = options.strictVariableTypes;
    passes::AstPassResult checked = passes::runAstPasses(parsed.value(), schema, passOptions);
    // Reference resolution gets an entry of its own only when it stops the run; otherwise the
    // findings of the AST passes are filed under AstValidation.
    if (checked.stop == passes::AstPassStop::ReferenceResolution) {
        return stop(CompileStep::ReferenceResolution, std::move(checked.diagnostics));
    }
    // An error in the list stops the run even if the runner reported no stop; warnings alone let
    // it go on.
    if (checked.stop != passes::AstPassStop::None || hasErrors(checked.diagnostics)) {
        return stop(CompileStep::AstValidation, std::move(checked.diagnostics));
    }
    result.steps.push_back({CompileStep::AstValidation, std::move(checked.diagnostics)});

    ast::Program program = std::move(checked.program);
    // Tested after the AST passes, so a program with a configuration section still gets their
    // findings first.
    if (program.config) {
        return stop(CompileStep::Configuration,
                    {stepError("a program with a configuration section needs the configuration generator")});
    }
    // Pruning follows the passes, so unused declarations are still checked, and precedes lowering,
    // so the graph is built from the pruned program.
    adapters::transformers::UnusedDeclarationsPass().prune(program, schema, options.scriptIncludeDirs,
                                                           options.onIncludeRead);

    cfg::Graph graph = adapters::CfgLowering().lower(program);
    Diagnostics cfgDiagnostics = checkGraph(graph, schema, checked.symbols);
    if (hasErrors(cfgDiagnostics)) return stop(CompileStep::CfgValidation, std::move(cfgDiagnostics));
    result.steps.push_back({CompileStep::CfgValidation, std::move(cfgDiagnostics)});

    linear::CompiledScripts compiled;
    const bool hasScripts = !graph.scripts.empty();
    if (hasScripts) {
        if (!options.compileScripts) {
            return stop(CompileStep::ScriptCompilation,
                        {stepError("the program has scripts, and no script compiler was given")});
        }
        // The map is built from the same graph that is linearized below; changing the graph in
        // between would leave the scripts compiled against outdated indexes.
        const adapters::VariableIndexMap indexMap = adapters::VariableIndexingPass().build(graph, &schema);
        auto scripts = options.compileScripts(graph, indexMap);
        if (!scripts.isOk()) return stop(CompileStep::ScriptCompilation, std::move(scripts.error()));
        compiled = std::move(scripts.value());
    }

    auto image = emitImage(graph, checked.symbols, &schema, hasScripts ? &compiled : nullptr);
    // Moved only after emitImage has read them, and before the failure test, so a failed
    // linearization or emission still hands back the graph and symbols.
    result.symbols = std::move(checked.symbols);
    result.graph = std::move(graph);
    if (!image.isOk()) return stop(image.error().first, std::move(image.error().second));
    result.image = std::move(image.value());
    return result;
}

}  // namespace stvcc::compile
