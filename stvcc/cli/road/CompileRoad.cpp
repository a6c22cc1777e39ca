// The compile road's steps, run in order, reported through the sink, gathered into the outcome.
#include "stvcc/cli/road/CompileRoad.h"

#include <exception>
#include <filesystem>
#include <optional>
#include <system_error>
#include <type_traits>

#include "stvcc/OutOfMemory.h"
#include "stvcc/adapters/transformers/UnusedDeclarationsPass.h"
#include "stvcc/adapters/validators/AstPassRunner.h"
#include "stvcc/ast/ImageLimits.h"
#include "stvcc/cfg/CfgLowering.h"
#include "stvcc/cfg/GraphChecks.h"
#include "stvcc/cli/DescriptorRecord.h"
#include "stvcc/cli/road/ConfigResolver.h"
#include "stvcc/cli/road/ConfigSection.h"
#include "stvcc/cli/road/ContainerInput.h"
#include "stvcc/cli/road/FileIo.h"
#include "stvcc/cli/road/FilesystemFileReader.h"
#include "stvcc/cli/road/InputPath.h"
#include "stvcc/cli/road/LocalConsts.h"
#include "stvcc/cli/road/PathRoles.h"
#include "stvcc/cli/road/RunPaths.h"
#include "stvcc/cli/road/StepNormalization.h"
#include "stvcc/linear/BinaryEmitter.h"
#include "stvcc/linear/Linearizer.h"
#include "stvcc/linear/VariableIndexingPass.h"
#include "stvcc/schema/SchemaIndex.h"
#include "stvcc/schema/SchemaLoader.h"
#include "stvcc/scripts/NativesFile.h"
#include "stvcc/twc/ProgramText.h"
#include "stvcc/twc/TwcParser.h"

namespace stvcc {

namespace fs = std::filesystem;

namespace {

// Carries a compile from schema and input to the device image, or only as far as a check asks. A
// Road object holds the state of one run: runSteps calls the step methods in order, each reads
// what earlier ones left in m_parsed and m_out, and the first to return false ends the run. A step
// names itself with enter, then records its result through passed, failed or stopped, so m_current
// must be right before either is called. Reports go to the sink while the run goes on, and run
// hands the gathered outcome to the caller.
void append(Diagnostics& into, const Diagnostics& more) { into.insert(into.end(), more.begin(), more.end()); }

// The first of pawn-include, pawn/include and share/stvcc/pawn-include holding float.inc, in the
// executable's directory or one of its four nearest ancestors.
std::optional<std::string> findStandardIncludeDir(const std::string& executableDir) {
    // An empty executableDir skips the loop and finds nothing. From /opt/tool/bin the search
    // visits /opt/tool/bin, /opt/tool, /opt and /, so a folder at
    // /opt/tool/share/stvcc/pawn-include is found on the second level.
    fs::path directory = executableDir;
    for (int level = 0; level < 5 && !directory.empty(); ++level) {
        for (const fs::path& candidate :
             {directory / "pawn-include", directory / "pawn" / "include", directory / "share" / "stvcc" / "pawn-include"}) {
            std::error_code error;
            // The overload with an error code keeps an unreadable folder from throwing; such a
            // candidate is passed over like a missing one.
            if (fs::exists(candidate / "float.inc", error) && !error) {
                return candidate.string();
            }
        }
        const fs::path parent = directory.parent_path();
        // The parent of a root directory is the root itself, so this stops the walk there. A
        // relative path ends in an empty parent instead, which the loop condition catches.
        if (parent == directory) {
            break;
        }
        directory = parent;
    }
    return std::nullopt;
}

// The state of a single run, to be run once: run moves m_out away at its end. The request and the
// sink are held by reference and must outlive the object.
class Road {
public:
    Road(const CompileRequest& request, ICompileSink& sink)
        : m_request(request), m_sink(sink), m_paths(m_out.paths, request.paths) {}

    // Turns whatever the steps threw or recorded into one outcome. Steps that stop in the ordinary
    // way have already filled in m_out by the time runSteps returns, so only exceptions need work
    // here.
    CompileOutcome run() {
        try {
            runSteps();
        } catch (const OutOfMemory&) {
            throw;
        } catch (const std::bad_alloc&) {
            // Not a failure of the program: reported once, at the top, with the step it hit.
            throw OutOfMemory(stepActivity(m_current));
        } catch (const std::exception& error) {
            // An exception counts against the step entered last. Its text goes to the outcome
            // without the prefix that the sink's line carries.
            m_out.error = error.what();
            m_sink.message("Error: " + m_out.error);
            stopped();
        }
        // A member is not moved implicitly on return; without std::move the whole program, graph
        // and image would be copied.
        return std::move(m_out);
    }

private:
    bool checking() const { return m_request.mode == RoadMode::Check; }

    // Also decides which step an exception is blamed on, so a step calls it before work that can
    // throw.
    void enter(CompileStep step) { m_current = step; }

    // Files the report under m_current, so it has to be called before the next enter.
    void passed(Diagnostics own) { m_out.steps.push_back(StepReport{m_current, stepHeader(m_current), std::move(own)}); }

    // The step stops the road; what was shown under its header is `shown`, its own part `own`.
    void failed(const Diagnostics& shown, Diagnostics own) {
        m_sink.report(stepHeader(m_current), shown);
        stopped(std::move(own));
    }

    // The step stops the road after its message (or after the observer's refusal).
    void stopped(Diagnostics own = {}) {
        m_out.steps.push_back(StepReport{m_current, stepHeader(m_current), std::move(own)});
        m_out.failedStep = m_current;
    }

    // For failures that are one sentence and not a list of diagnostics: the step's report stays
    // empty and the text goes into m_out.error.
    void refuse(const std::string& message) {
        m_out.error = message;
        m_sink.message("Error: " + message);
        stopped();
    }

    // Like refuse, but the sink also gets the message as a diagnostic, for callers that keep
    // diagnostics instead of lines.
    void refuseNatives(const std::string& message) {
        m_out.error = message;
        m_sink.codedMessage("Error: " + message, adapters::nativesFileDiagnostic(message));
        stopped();
    }

    // Returns nothing, since a step that returns false has already recorded its failure in m_out.
    void runSteps() {
        if (!loadSchema() || !readProgram()) {
            return;
        }
        // At this depth no pass has run, so the outcome holds the program as read, with empty
        // symbols and no graph.
        if (checking() && m_request.checkDepth == CheckDepth::Parse) {
            m_out.program = std::move(m_parsed);
            return;
        }
        if (!runAstPasses()) {
            return;
        }
        if (checking()) {
            // The result can be ignored: a check ends here either way, and a failure is already in
            // m_out.
            if (m_request.checkDepth == CheckDepth::GraphChecks) {
                lowerAndCheck();
            }
            return;
        }
        // The order matters. Configuration replaces the program, pruning then drops declarations
        // from it, the graph is lowered from what remains, the scripts are compiled from the
        // graph, and the linearizer needs both the graph and the script images. The first false
        // skips the rest.
        if (!lowerConfiguration() || !prune() || !lowerAndCheck() || !compileScripts() || !emitImage()) {
            return;
        }
        // A configured program carries its descriptor archive and footer behind the image.
        if (m_out.descriptor) {
            m_out.artifact = container::buildRecord(m_out.image, m_out.descriptor->zip, m_out.descriptor->scriptId);
        } else {
            m_out.artifact = m_out.image;
        }
    }

    bool loadSchema() {
        enter(CompileStep::LoadSchema);
        // A schema given by the caller is used as it stands, so the LocalConsts step is neither
        // run nor listed in the outcome. The pointer must not be null, since readProgram
        // dereferences it.
        if (const auto* given = std::get_if<const schema::Schema*>(&m_request.schema)) {
            m_schema = *given;
            passed({});
            return true;
        }
        std::string schemaPath;
        adapters::SchemaLoader loader;
        // The lambda lets both ways of loading initialise one Result. For a schema file it also
        // sets schemaPath, which stays empty for the built-in schema and is handed on to the
        // search for local constants.
        Result<schema::Schema, std::vector<Diagnostic>> loaded = [&] {
            if (const auto* file = std::get_if<SchemaFile>(&m_request.schema)) {
                m_sink.progress("Loading schema: " + file->path);
                schemaPath = file->path;
                return loader.load(readFile(file->path), schemaPath.empty() ? "" : "--schema: " + schemaPath);
            }
            m_sink.progress("Using built-in schema");
            return loader.loadBuiltIn();
        }();
        if (!loaded.isOk()) {
            failed(loaded.error(), loaded.error());
            return false;
        }
        m_ownSchema = std::move(loaded.value());
        // Points into m_ownSchema, so that object must stay in place for the rest of the run. The
        // local constants are applied to the same object below and are therefore seen through this
        // pointer.
        m_schema = &*m_ownSchema;
        passed({});

        enter(CompileStep::LocalConsts);
        LocalConstsApplied applied = applyLocalConsts(
            loader, *m_ownSchema, LocalConstSource{m_request.executableDir, schemaPath, m_request.localConstPath}, m_sink,
            m_paths);
        // Only the outcome is filled in here; applyLocalConsts was handed the sink itself, so no
        // message is repeated.
        if (!applied.goOn) {
            m_out.error = std::move(applied.error);
            stopped();
            return false;
        }
        passed({});
        return true;
    }

    // The name of the input in progress lines and the base of the folders the program declares.
    std::string inputName() const {
        return std::visit(
            [](const auto& input) -> std::string {
                using Input = std::decay_t<decltype(input)>;
                if constexpr (std::is_same_v<Input, ContainerBytesInput>) {
                    return "";
                } else if constexpr (std::is_same_v<Input, ProgramFileInput> ||
                                     std::is_same_v<Input, ContainerFileInput>) {
                    return input.path;
                } else {
                    return input.fileName;
                }
            },
            m_request.input);
    }

    // Fills m_parsed from whichever kind of input the request holds. The schema must be loaded
    // first, because the counts below and the text and container readers use it.
    bool readProgram() {
        m_sink.progress("  Blocks: " + std::to_string(m_schema->blocks.size()));
        m_sink.progress("  Triggers: " + std::to_string(m_schema->triggers.size()));
        if (!m_schema->localConsts.empty()) {
            m_sink.progress("  LocalConsts: " + std::to_string(m_schema->localConsts.size()));
        }
        m_sink.progress("Parsing: " + inputName());
        // Entered before the input is opened, so an exception from reading the file is reported as
        // a failure of Parse.
        enter(CompileStep::Parse);

        if (const auto* file = std::get_if<ProgramFileInput>(&m_request.input)) {
            const std::string source = readFile(file->path);
            // The reader lives only inside this branch, which is enough because parseText finishes
            // with it before returning. Each path it passes to the callback is recorded as an
            // import.
            FilesystemFileReader reader(inputDirectory(file->path).string(),
                                        [this](const std::string& path) { m_paths.use(path, ROLE_IMPORT); });
            if (!parseText(source, &reader, file->path)) {
                return false;
            }
        } else if (const auto* text = std::get_if<ProgramTextInput>(&m_request.input)) {
            if (!parseText(text->text, text->reader, text->fileName)) {
                return false;
            }
        } else if (const auto* given = std::get_if<ProgramInput>(&m_request.input)) {
            // The request is const, so the program is copied. It is also not normalised: only
            // parseText does that.
            m_parsed = given->program;
            passed({});
        } else if (const auto* container = std::get_if<ContainerFileInput>(&m_request.input)) {
            if (!takeContainer(readContainerInput(*m_schema, container->key, container->path, m_sink))) {
                return false;
            }
        } else if (const auto* bytes = std::get_if<ContainerBytesInput>(&m_request.input)) {
            if (!takeContainer(readContainerBytes(*m_schema, bytes->key, bytes->bytes, m_sink))) {
                return false;
            }
        }
        // Taken here because runAstPasses may move m_parsed away. Since no pass has run yet, the
        // name survives when a later step fails.
        m_out.programName = m_parsed.name;
        m_sink.progress("  Pages: " + std::to_string(m_parsed.pages.size()));
        return true;
    }

    // The container reader has reported its own failure.
    bool takeContainer(Result<ContainerProgram, Diagnostics> read) {
        // Calls stopped and not failed, which would show the same diagnostics a second time.
        if (!read.isOk()) {
            stopped(std::move(read.error()));
            return false;
        }
        append(m_out.diagnostics, read.value().warnings);
        passed(read.value().warnings);
        m_parsed = std::move(read.value().program);
        m_sink.progress("  TWS parsed directly to AST");
        return true;
    }

    // Built once the schema is final, on first use: the stages that look names up share it.
    const schema::SchemaIndex* schemaIndex() {
        // The caller's index is used only together with the caller's schema. With a schema loaded
        // here it would describe a different object, so it is ignored and an own index is built.
        if (m_request.schemaIndex != nullptr && std::holds_alternative<const schema::Schema*>(m_request.schema)) {
            return m_request.schemaIndex;
        }
        if (!m_schemaIndex) m_schemaIndex.emplace(*m_schema);
        return &*m_schemaIndex;
    }

    bool parseText(const std::string& source, ports::IFileReader* reader, const std::string& fileName) {
        // Binary bytes would drown the user in one lexer error per byte; one line says it all. A
        // file and the editor server's text pass the same test, so neither takes what the other
        // refuses.
        if (const auto offset = twc::firstBinaryByte(source)) {
            refuse((fileName.empty() ? std::string("source") : fileName) +
                   " is not program text: it holds binary data (byte " + std::to_string(*offset) + ")");
            return false;
        }
        twc::TwcParser parser(schemaIndex());
        auto result = parser.parse(source, *m_schema, reader, fileName);
        if (!result.isOk()) {
            failed(result.error(), result.error());
            return false;
        }
        append(m_out.diagnostics, parser.warnings());
        passed(parser.warnings());
        m_parsed = std::move(result.value());
        // Folding goto-only steps decides the action order of the image; the editor server
        // checks the program as it was written.
        if (!checking()) {
            normalizeTwcAst(m_parsed);
        }
        m_sink.progress("  TWC parsed directly to AST");
        return true;
    }

    // Hands the program to the passes and takes back the resolved program and its symbols. Both
    // are stored before the failure test, so a failed outcome still carries them.
    bool runAstPasses() {
        enter(CompileStep::AstValidation);
        passes::AstPassOptions options;
        options.mode = checking() ? passes::PassRunMode::Server : passes::PassRunMode::Compile;
        options.strictVariableTypes = m_request.strictVariableTypes;
        options.schemaIndex = schemaIndex();
        // Only the configuration lowering starts again from the program as read, and a check
        // never lowers it; otherwise the passes take the program over.
        const bool keepParsed = m_parsed.config && !checking();
        passes::AstPassResult checked =
            passes::runAstPasses(keepParsed ? ast::Program(m_parsed) : std::move(m_parsed), *m_schema, options);
        append(m_out.diagnostics, checked.diagnostics);
        m_out.program = std::move(checked.program);
        m_out.symbols = std::move(checked.symbols);
        // The passes run as one call, so the step is corrected afterwards: when reference
        // resolution stopped them, the failure is filed under that step and AstValidation gets no
        // report.
        if (checked.stop == passes::AstPassStop::ReferenceResolution) {
            enter(CompileStep::ReferenceResolution);
        }
        // Both tests are needed: an error among the diagnostics stops the road even when the
        // passes report no stop of their own.
        if (checked.stop != passes::AstPassStop::None || hasErrors(m_out.diagnostics)) {
            failed(m_out.diagnostics, std::move(checked.diagnostics));
            return false;
        }
        passed(std::move(checked.diagnostics));
        return true;
    }

    // The generated service module joins the program as it was read, before reference resolution.
    bool lowerConfiguration() {
        if (!m_out.program.config) {
            return true;
        }
        enter(CompileStep::Configuration);
        auto lowered = lowerConfigSection(m_parsed, *m_schema, m_request.strictVariableTypes);
        if (!lowered.isOk()) {
            failed(lowered.error(), lowered.error());
            return false;
        }
        passed({});
        m_out.program = std::move(lowered.value().program);
        m_out.symbols = std::move(lowered.value().symbols);
        m_out.descriptor = std::move(lowered.value().descriptor);
        return true;
    }

    // Completes the script search list before dropping unused declarations, because the pass is
    // given that list. Folders from the request come first, then the declared ones in their order.
    bool prune() {
        enter(CompileStep::Pruning);
        m_out.scriptIncludeDirs = m_request.scriptIncludeDirs;
        const ast::Program& program = m_out.program;
        if (!program.pawnIncludes.empty()) {
            const fs::path base = inputDirectory(inputName());
            for (const std::string& declared : program.pawnIncludes) {
                // A relative folder is joined to the input's directory, so "inc" declared in
                // /p/a.twc becomes /p/inc; an absolute one replaces the base.
                fs::path directory = base / declared;
                std::error_code error;
                // A folder that is missing or cannot be resolved stays in the list in its joined
                // form and is not an error here.
                if (fs::exists(directory, error)) {
                    const fs::path canonical = fs::canonical(directory, error);
                    if (!error) {
                        directory = canonical;
                    }
                }
                m_out.scriptIncludeDirs.push_back(directory.string());
            }
            m_sink.progress("  PAWN include directories: " + std::to_string(program.pawnIncludes.size()));
        }
        adapters::transformers::UnusedDeclarationsPass().prune(
            m_out.program, *m_schema, m_out.scriptIncludeDirs,
            [this](const std::string& path) { m_paths.use(path, ROLE_SCRIPT_DEPENDENCY); });
        // Asked once the pass has named the script files it depends on. A refusal stops the road
        // with no message from here and leaves m_out.error empty.
        if (m_paths.refused()) {
            stopped();
            return false;
        }
        passed({});
        return true;
    }

    // Shared by compile and check. Counts the program against the limits, lowers it to m_out.graph
    // and checks that graph; both later steps of a compile work from it.
    bool lowerAndCheck() {
        enter(CompileStep::CfgValidation);
        // A program read from a container has not been counted while it was read; one beyond the
        // image's counts stops here rather than after the graph, its checks and the linearizer. The
        // tables are counted only once unused declarations are dropped (a compile, not a check).
        auto breach = ast::findImageLimitBreach(m_out.program, *m_schema);
        if (!breach && !checking()) {
            breach = ast::findTableLimitBreach(m_out.program);
        }
        if (breach) {
            // Copied here first and moved into the step's own list on the next line; the other way
            // round, the outcome would receive a moved-from diagnostic.
            m_out.diagnostics.push_back(*breach);
            failed(m_out.diagnostics, {std::move(*breach)});
            return false;
        }
        m_sink.progress("Lowering to CFG...");
        if (m_request.keepProgramAndGraph) {
            m_out.graph = adapters::CfgLowering().lower(m_out.program);
        } else {
            m_out.graph = adapters::CfgLowering().lower(std::move(m_out.program));
            // A moved-from program may still hold leftovers; assigning an empty one makes sure the
            // outcome carries none. The symbols are kept, as the graph checks and the linearizer
            // still read them.
            m_out.program = ast::Program();
        }
        m_sink.progress("  Chains: " + std::to_string(m_out.graph->chains.size()));
        Diagnostics found = adapters::validators::runGraphChecks(*m_out.graph, *m_schema, m_out.symbols, schemaIndex());
        append(m_out.diagnostics, found);
        // Earlier errors have already stopped the road, so an error found here comes from the
        // graph checks, while the list shown also includes earlier warnings.
        if (hasErrors(m_out.diagnostics)) {
            failed(m_out.diagnostics, std::move(found));
            return false;
        }
        passed(std::move(found));
        return true;
    }

    // Compiles the scripts held by the graph and leaves their images in m_scripts for the
    // linearizer. A graph without scripts passes without listing the step and needs neither a
    // script compiler nor a natives file.
    bool compileScripts() {
        const cfg::Graph& graph = *m_out.graph;
        if (graph.scripts.empty()) {
            return true;
        }
        enter(CompileStep::ScriptCompilation);
        if (m_request.scriptCompiler == nullptr) {
            refuse("this program has scripts, and the caller gave no script compiler to compile them");
            return false;
        }
        m_sink.progress("Compiling PAWN scripts...");
        const adapters::VariableIndexMap indices = adapters::VariableIndexingPass().build(graph, m_schema);

        using adapters::config::ConfigResolver;
        using adapters::config::ConfigResolverOptions;
        const auto natives =
            ConfigResolver(ConfigResolverOptions{m_request.executableDir, "", "", m_request.pawnNativesPath})
                .resolvePawnNatives();
        if (!natives.isOk()) {
            refuse(natives.error());
            return false;
        }
        const std::string& nativesPath = natives.value().path;
        m_paths.use(nativesPath, natives.value().explicitlyNamed ? ROLE_PAWN_NATIVES : ROLE_FOUND_PAWN_NATIVES);
        // Asked before the compiler runs, so a refusal over the natives file costs no compilation.
        if (m_paths.refused()) {
            stopped();
            return false;
        }
        // Names the source of the file in an error message: the option when the user chose it, the
        // plain file name when it was discovered.
        const std::string label = natives.value().explicitlyNamed ? "--pawn-natives" : "pawn_natives.json";
        m_sink.progress("  Using natives: " + nativesPath);

        ports::ScriptCompileSettings settings;
        settings.nativesPath = nativesPath;
        if (const auto standard = findStandardIncludeDir(m_request.executableDir)) {
            // Added last, so the request's folders and those the program declares stand before it
            // in the search list.
            m_out.scriptIncludeDirs.push_back(*standard);
        }
        settings.includeDirs = m_out.scriptIncludeDirs;
        settings.debugLevel = m_request.pawnDebug ? 2 : 1;
        settings.onSourceOpened = [this](const std::string& path) { m_paths.use(path, ROLE_SCRIPT_INCLUDE); };
        ports::ScriptCompileResult compiled = m_request.scriptCompiler->compileScripts(graph, indices, settings);
        // Looked at before the script errors, so a natives file that could not be used is reported
        // as such and not as a fault in a script.
        if (!compiled.nativesError.empty()) {
            refuseNatives(label + ": " + nativesPath + ": " + compiled.nativesError);
            return false;
        }
        m_sink.progress("  Natives loaded: " + std::to_string(compiled.nativesLoaded));
        if (!compiled.errors.empty()) {
            failed(compiled.errors, compiled.errors);
            return false;
        }
        // Asked again because sources opened during compilation were recorded through
        // onSourceOpened. Script errors are handled first, so they win over a refusal.
        if (m_paths.refused()) {
            stopped();
            return false;
        }
        if (!compiled.warnings.empty()) {
            m_sink.report("PAWN compilation warnings:", compiled.warnings);
        }
        m_sink.progress("  Compiled " + std::to_string(compiled.images.size()) + " scripts");
        passed(std::move(compiled.warnings));
        m_scripts = std::move(compiled.images);
        return true;
    }

    // Covers two steps, Linearization and ImageEmission, each with its own report; the first must
    // be recorded before the second is entered.
    bool emitImage() {
        enter(CompileStep::Linearization);
        m_sink.progress("Linearizing...");
        // A null pointer tells the linearizer that no scripts were compiled, which is the case
        // when compileScripts returned early.
        adapters::Linearizer linearizer(m_schema, m_scripts ? &*m_scripts : nullptr);
        auto linear = m_request.keepProgramAndGraph ? linearizer.linearize(*m_out.graph, m_out.symbols)
                                                    : linearizer.linearize(std::move(*m_out.graph), m_out.symbols);
        if (!m_request.keepProgramAndGraph) {
            // Moving from the graph leaves the optional engaged, so it is reset explicitly. This
            // comes before the error test, so a failed run does not keep the remains either.
            m_out.graph.reset();
        }
        if (!linear.isOk()) {
            failed(linear.error(), linear.error());
            return false;
        }
        passed({});
        m_sink.progress("  Linear chains: " + std::to_string(linear.value().chains.size()));

        enter(CompileStep::ImageEmission);
        m_sink.progress("Emitting binary...");
        // Consumes the linear form, which is why its chains are counted in the progress line
        // above.
        auto emitted = adapters::BinaryEmitter().emit(std::move(linear.value()));
        if (!emitted.isOk()) {
            failed(emitted.error(), emitted.error());
            return false;
        }
        passed({});
        m_out.image = std::move(emitted.value());
        return true;
    }

    const CompileRequest& m_request;
    // Declared before m_paths, which is constructed from m_out.paths: members are initialised in
    // the order of declaration.
    CompileOutcome m_out;
    ICompileSink& m_sink;
    RunPaths m_paths;
    CompileStep m_current = CompileStep::LoadSchema;
    std::optional<schema::Schema> m_ownSchema;
    // The schema that the steps read: the caller's, or the one in m_ownSchema. Null until
    // loadSchema has run.
    const schema::Schema* m_schema = nullptr;
    std::optional<schema::SchemaIndex> m_schemaIndex;
    // The program as read, before the passes: the configuration lowering starts from it. The
    // passes take it over when the program has no configuration section.
    ast::Program m_parsed;
    std::optional<linear::CompiledScripts> m_scripts;
};

}  // namespace

// The Road is a temporary that lives until run has returned, so the references it keeps to the
// request and the sink stay valid throughout.
CompileOutcome runCompileRoad(const CompileRequest& request, ICompileSink& sink) { return Road(request, sink).run(); }

// The request built here names no script compiler and no import reader, so a program whose graph
// has scripts is refused at ScriptCompilation. With a silent sink, failures are seen only in the
// returned outcome.
CompileOutcome compileProgramText(const std::string& text, const schema::Schema& schema, const std::string& fileName) {
    SilentCompileSink sink;
    return runCompileRoad(programTextRequest(text, schema, fileName), sink);
}

}  // namespace stvcc
