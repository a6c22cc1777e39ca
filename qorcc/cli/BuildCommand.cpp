// The build road: builds the project's artifact through the worker and prints the build document.
#include "qorcc/cli/BuildCommand.h"

#include <optional>
#include <set>
#include <string>

#include "qorcc/cli/Discovery.h"
#include "qorcc/cli/InfoCommand.h"
#include "qorcc/cli/OutputDocument.h"
#include "qorcc/cli/ProjectInput.h"
#include "qorcc/cli/SteadyClock.h"
#include "qorcc/cli/StderrSink.h"
#include "qorcc/cli/WorkerInputs.h"
#include "qorcc/domain/ProjectTextRules.h"
#include "qorcc/infrastructure/CppCodeGenerator.h"
#include "qorcc/infrastructure/JsonProjectLoader.h"
#include "qorcc/infrastructure/PawnWorkerAdapter.h"
#include "qorcc/infrastructure/StdFilesystem.h"
#include "qorcc/infrastructure/StdProcessSpawner.h"
#include "qorcc/usecases/BuildOrchestrator.h"
#include "qorcc/usecases/ValidateProjectUseCase.h"
#include "qorcc/wire/DiagnosticJson.h"

namespace qorcc::cli {

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t kBuildWorkerSeconds = 60;
constexpr const char* kImageFolderPrefix = "qorcc-image-";

// Removes the build's private temporary folder, with the compiled image in it, however the road ends.
class PrivateFolder {
public:
    PrivateFolder(ports::IFileSystem& files, fs::path path) : files_(files), path_(std::move(path)) {}
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;
    ~PrivateFolder() { files_.removeAll(path_); }

    const fs::path& path() const { return path_; }

private:
    ports::IFileSystem& files_;
    fs::path path_;
};

// The build's own diagnostics, each once: the key leaves out the source and the column.
nlohmann::json withoutRepeats(const std::vector<domain::Diagnostic>& diagnostics, nlohmann::json list) {
    std::set<std::string> seen;
    for (const domain::Diagnostic& diagnostic : diagnostics) {
        const std::string key = std::to_string(static_cast<std::uint32_t>(diagnostic.severity)) + "|" + diagnostic.code +
                                "|" + diagnostic.sourceDetail + "|" +
                                (diagnostic.line ? std::to_string(*diagnostic.line) : "") + "|" + diagnostic.message;
        if (seen.insert(key).second) list.push_back(wire::diagnosticToJson(diagnostic));
    }
    return list;
}

void writeBuildDocument(std::ostream& out, const domain::BuildArtifact& artifact, nlohmann::json diagnostics, bool ok) {
    writeJson({{"binPath", artifact.binPath.string()},
               {"binSize", artifact.binSize},
               {"buildId", artifact.buildId},
               {"diagnostics", std::move(diagnostics)},
               {"header", {{"crc32", artifact.crc32}, {"size", artifact.header.payloadSize}}},
               {"mock", false},
               {"ok", ok}},
              out);
}

std::string artifactStem(const domain::Project& project) {
    if (!project.name.empty()) return project.name;
    if (!project.scriptId.empty()) return project.scriptId;
    return "script";
}

}  // namespace

int runBuild(const RunContext& context, const fs::path& projectDir, bool verbose) {
    if (!checkProjectFolder(context.out, projectDir)) return 2;
    const WorkerInputs inputs = findWorkerInputs(context, projectDir,
                                                 "tw_natives.inc not found in project (or via QORCC_NATIVES_INC_PATH / "
                                                 "sibling-of-binary fallback)");
    if (inputs.failureStatus != 0) return inputs.failureStatus;

    infrastructure::StdFilesystem files;
    infrastructure::JsonProjectLoader loader(files);
    infrastructure::StdProcessSpawner spawner;
    infrastructure::PawnWorkerAdapter compiler(spawner, makeWorkerConfig(inputs.worker, kBuildWorkerSeconds));
    SteadyClock clock;
    StderrSink sink(verbose, context.err);
    const usecases::ServerInfoUseCase serverInfo(makeIdentity());
    const infrastructure::CppCodeGenerator generator;
    usecases::BuildOrchestrator orchestrator(files, clock, sink, compiler, generator, serverInfo);

    const std::optional<ports::LoadResult> loaded = loadProject(context.out, loader, projectDir);
    if (!loaded) return 1;
    nlohmann::json diagnostics = nlohmann::json::array();
    appendDiagnostics(diagnostics, loaded->diagnostics);
    // What the loader could not read is missing from the project: no artifact is built without
    // it. The rules still run, so every problem shows at once.
    if (domain::hasSeverity(loaded->diagnostics, domain::Severity::Error)) {
        appendDiagnostics(diagnostics, usecases::ValidateProjectUseCase().validate(loaded->project).diagnostics);
        writeBuildDocument(context.out, domain::BuildArtifact(), std::move(diagnostics), false);
        return 1;
    }

    // The artifact and descriptor names come from the project: they must stay inside its folder.
    const std::string stem = artifactStem(loaded->project);
    if (!domain::isPlainFileName(stem)) {
        return failEarly(context.out, "CLI_BAD_ARTIFACT_NAME",
                         "the project name cannot name the artifact file: \"" + stem + "\"", 1);
    }
    const std::string& scriptId = loaded->project.scriptId;
    if (!scriptId.empty() && !domain::isPlainFileName(scriptId)) {
        return failEarly(context.out, "CLI_BAD_ARTIFACT_NAME",
                         "the scriptId cannot name the descriptor file: \"" + scriptId + "\"", 1);
    }

    usecases::BuildRequest request;
    request.project = loaded->project;
    request.mainPath = inputs.mainPath;
    request.nativesPath = inputs.natives;
    request.projectIncPath = projectDir / "project.inc";
    if (!scriptId.empty()) request.descPath = projectDir / (scriptId + ".desc.bin");
    request.binPath = projectDir / (stem + ".bin");
    request.buildId = "cli-" + std::to_string(clock.nowMonotonicMs());
    request.defines = {"NO_MAIN", "PAWN_NO_CODEPAGE"};
    // The compiled image goes to a folder of its own that only this user can enter; those of
    // builds that were killed first go now.
    const fs::path temporary = fs::temp_directory_path();
    files.removeAbandoned(temporary, kImageFolderPrefix);
    const PrivateFolder imageFolder(files, files.mkdtemp(temporary, kImageFolderPrefix));
    request.amxPath = imageFolder.path() / ("qorcc-" + request.buildId + ".amx");

    const domain::BuildArtifact artifact = orchestrator.build(request, nullptr);
    writeBuildDocument(context.out, artifact, withoutRepeats(artifact.diagnostics, std::move(diagnostics)),
                       !artifact.hasErrors());
    return artifact.hasErrors() ? 1 : 0;
}

}  // namespace qorcc::cli
