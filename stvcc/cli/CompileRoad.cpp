/*
 * Runs a whole compile in one pass, from the options to the written artifacts. The schema is
 * loaded first, because both ways of reading the input need it; the program then goes through the
 * AST passes, pruning, lowering to a graph, linearizing and emitting. Diagnostics gather in one
 * list along the way: a step that finds errors reports and ends the run with status 1, while
 * warnings wait until the artifacts are written. The path ledger is shared by the steps that read
 * files, and the output and log paths are checked against it again as it grows.
 */
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <system_error>

#include "stvcc/SymbolTable.h"
#include "stvcc/adapters/transformers/UnusedDeclarationsPass.h"
#include "stvcc/adapters/validators/AstPassRunner.h"
#include "stvcc/cfg/CfgLowering.h"
#include "stvcc/cli/ArtifactPlan.h"
#include "stvcc/cli/ArtifactWriter.h"
#include "stvcc/cli/ContainerInput.h"
#include "stvcc/cli/Driver.h"
#include "stvcc/cli/FileIo.h"
#include "stvcc/cli/FilesystemFileReader.h"
#include "stvcc/cli/InputPath.h"
#include "stvcc/cli/LocalConsts.h"
#include "stvcc/cli/Refusals.h"
#include "stvcc/cli/Reporting.h"
#include "stvcc/cli/StepNormalization.h"
#include "stvcc/compile/CompileProgram.h"
#include "stvcc/embedded/DefaultSchema.h"
#include "stvcc/linear/BinaryEmitter.h"
#include "stvcc/linear/Linearizer.h"
#include "stvcc/schema/SchemaLoader.h"
#include "stvcc/twc/TwcParser.h"

namespace fs = std::filesystem;

namespace {

// Prints progress lines in a verbose run and nothing otherwise. The parts are streamed one after
// another by a fold, so numbers and strings mix without being joined first.
class Progress {
public:
    explicit Progress(bool verbose) : m_verbose(verbose) {}
    template <typename... Parts>
    void line(const Parts&... parts) const {
        if (m_verbose) {
            (std::cout << ... << parts) << "\n";
        }
    }

private:
    bool m_verbose;
};

// Returns the exit status, so a caller can report and leave in one statement.
int failStep(const std::string& header, const stvcc::Diagnostics& diagnostics) {
    reportDiagnostics(header, diagnostics);
    return 1;
}

void append(stvcc::Diagnostics& into, const stvcc::Diagnostics& more) {
    into.insert(into.end(), more.begin(), more.end());
}

int compile(Options& options, const stvcc::ScriptKeySelection& key, stvcc::RunLog* log, stvcc::PathLedger& ledger) {
    const Progress progress(options.verbose);
    // Stored back into the options so that the clash checks and the writer see the same resolved
    // path.
    options.output = effectiveOutputPath(options);
    // Checked before a file is read, so an obvious clash costs no compile; the check is repeated
    // just before writing, when the ledger may hold more.
    if (refuseArtifactClash(options, ledger)) {
        return 1;
    }

    stvcc::adapters::SchemaLoader loader;
    std::string schemaText;
    if (options.useBuiltinSchema) {
        progress.line("Using built-in schema");
        schemaText = std::string(stvcc::embedded::DEFAULT_SCHEMA);
    } else {
        progress.line("Loading schema: ", options.schemaPath);
        schemaText = readFile(options.schemaPath);
    }
    auto loaded = loader.load(schemaText);
    if (!loaded.isOk()) {
        return failStep("Error loading schema:", loaded.error());
    }
    stvcc::schema::Schema schema = std::move(loaded.value());
    // The local constants are merged into the schema before the input is read against it. The
    // built-in schema has no file, so an empty path is passed in its place.
    if (!applyLocalConsts(loader, schema, options, options.useBuiltinSchema ? "" : options.schemaPath, ledger)) {
        return 1;
    }
    progress.line("  Blocks: ", schema.blocks.size());
    progress.line("  Triggers: ", schema.triggers.size());
    if (!schema.localConsts.empty()) {
        progress.line("  LocalConsts: ", schema.localConsts.size());
    }
    progress.line("Parsing: ", options.input);

    // Files that the program names are looked up from the input's directory, not from the working
    // directory; the include directories below start from it too.
    const fs::path inputDir = inputDirectory(options.input);
    // Collects diagnostics from reading to graph checking, so that a failing AST or graph step
    // also shows the warnings found before it.
    stvcc::Diagnostics diagnostics;
    stvcc::ast::Program parsed;
    // Both branches leave the same things behind: a parsed program and its warnings in the list.
    // The steps that follow do not ask where it came from.
    if (inputExtension(options.input) == "tws") {
        std::optional<ContainerProgram> container = readContainerInput(schema, key, options.input);
        if (!container) {
            return 1;
        }
        append(diagnostics, container->warnings);
        parsed = std::move(container->program);
        progress.line("  TWS parsed directly to AST");
    } else {
        const std::string source = readFile(options.input);
        // Binary bytes would drown the user in one lexer error per byte; one line says it all.
        if (const auto offset = firstBinaryByte(source)) {
            std::cerr << "Error: " << options.input << " is not program text: it holds binary data (byte "
                      << *offset << ")\n";
            return 1;
        }
        // The reader gets the ledger along with the directory, so that the files it opens for the
        // parser can count in the later clash checks.
        FilesystemFileReader reader(inputDir.string(), &ledger);
        stvcc::twc::TwcParser parser;
        auto result = parser.parse(source, schema, &reader, options.input);
        if (!result.isOk()) {
            return failStep("Parse error:", result.error());
        }
        append(diagnostics, parser.warnings());
        parsed = std::move(result.value());
        normalizeTwcAst(parsed);
        progress.line("  TWC parsed directly to AST");
    }
    progress.line("  Pages: ", parsed.pages.size());

    stvcc::passes::AstPassOptions passOptions;
    passOptions.strictVariableTypes = !options.ignoreTypeErrors;
    stvcc::passes::AstPassResult passes = stvcc::passes::runAstPasses(parsed, schema, passOptions);
    append(diagnostics, passes.diagnostics);
    // Errors can be in the list although the passes ran to the end. Such a run fails too, and as
    // there is no stop to name, it is reported under the validation heading.
    if (passes.stop != stvcc::passes::AstPassStop::None || stvcc::hasErrors(diagnostics)) {
        const auto stop = passes.stop == stvcc::passes::AstPassStop::None ? stvcc::passes::AstPassStop::Validation
                                                                            : passes.stop;
        return failStep(stvcc::passes::stopHeader(stop), diagnostics);
    }
    stvcc::ast::Program program = std::move(passes.program);
    stvcc::SymbolTable symbols = std::move(passes.symbols);

    // Tested after the AST passes, so errors in the program itself are reported ahead of this
    // refusal.
    if (parsed.config) {
        std::cerr << "Error: programs with a configuration section are not yet supported\n";
        return 1;
    }

    // A declared directory is joined to the input's directory: "inc" in "proj/main.twc" gives
    // "proj/inc", while an absolute one replaces it. An existing directory is made canonical;
    // otherwise the joined path is kept. The error_code overloads keep a file system error from
    // being thrown here.
    if (!program.pawnIncludes.empty()) {
        for (const std::string& declared : program.pawnIncludes) {
            fs::path directory = inputDir / declared;
            std::error_code error;
            if (fs::exists(directory, error)) {
                const fs::path canonical = fs::canonical(directory, error);
                if (!error) {
                    directory = canonical;
                }
            }
            options.pawnIncludeDirs.push_back(directory.string());
        }
        progress.line("  PAWN include directories: ", program.pawnIncludes.size());
    }

    // Pruning needs the include directories, so it must follow the block that adds the declared
    // ones. The script dependencies it meets are reserved in the ledger through the callback.
    stvcc::adapters::transformers::UnusedDeclarationsPass().prune(
        program, schema, options.pawnIncludeDirs,
        [&ledger](const std::string& path) { ledger.reserve(path, ROLE_SCRIPT_DEPENDENCY); });
    // The ledger has just grown by those dependencies, so the log path is tested again before more
    // work is done.
    if (refuseLogClash(options, ledger)) {
        return 1;
    }

    progress.line("Lowering to CFG...");
    const stvcc::cfg::Graph graph = stvcc::adapters::CfgLowering().lower(program);
    progress.line("  Chains: ", graph.chains.size());
    append(diagnostics, stvcc::compile::checkGraph(graph, schema, symbols));
    // Earlier errors have already ended the run, so an error found here was added by the graph
    // check; the older warnings are printed with it.
    if (stvcc::hasErrors(diagnostics)) {
        return failStep("CFG validation errors:", diagnostics);
    }

    // Looks at the lowered graph and not at the parsed program, so a script that pruning removed
    // does not stop the run.
    if (!graph.scripts.empty()) {
        std::cerr << "Error: programs with scripts are not yet supported (the script compiler is not built in)\n";
        return 1;
    }

    progress.line("Linearizing...");
    stvcc::adapters::Linearizer linearizer(&schema, nullptr);
    auto linear = linearizer.linearize(graph, symbols);
    if (!linear.isOk()) {
        return failStep("Linearization errors:", linear.error());
    }
    progress.line("  Linear chains: ", linear.value().chains.size());
    progress.line("Emitting binary...");
    auto emitted = stvcc::adapters::BinaryEmitter().emit(linear.value());
    if (!emitted.isOk()) {
        return failStep("Emitting errors:", emitted.error());
    }
    // A reference into the emitter's result, which therefore has to stay alive until the artifacts
    // are written.
    const std::vector<std::uint8_t>& image = emitted.value();

    // Logged before the last checks and the writing, so the log keeps the image even if one of
    // those fails.
    if (log != nullptr) {
        log->addArtifact("local-raw", image);
    }
    // The last moment to refuse: the inputs have been read, and no artifact has been replaced yet.
    if (refuseLogClash(options, ledger) || refuseArtifactClash(options, ledger)) {
        return 1;
    }
    if (!writeArtifacts(image, options, key, program.name)) {
        return 1;
    }
    // The warnings are held back to this point, so a run that fails late, in linearizing or
    // emitting, ends without printing them.
    stvcc::Diagnostics warnings;
    for (const stvcc::Diagnostic& diagnostic : diagnostics) {
        if (diagnostic.severity == stvcc::Severity::Warning) {
            warnings.push_back(diagnostic);
        }
    }
    if (!warnings.empty()) {
        reportDiagnostics("", warnings);
    }
    return 0;
}

}  // namespace

int runCompileRoad(Options& options, const stvcc::ScriptKeySelection& key, stvcc::RunLog* log,
                   stvcc::PathLedger& ledger) {
    // An exception thrown by a step becomes an error line and status 1, like a failure the step
    // reports itself.
    try {
        return compile(options, key, log, ledger);
    } catch (const std::exception& error) {
        std::cerr << "Error: " << error.what() << "\n";
        return 1;
    }
}
