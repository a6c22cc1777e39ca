// Builds one loaded project into its artifact: both compiler passes, the header and the files written.
#include "qorcc/usecases/BuildOrchestrator.h"

#include <iterator>
#include <optional>
#include <utility>

#include "qorcc/ports/FileSystemError.h"
#include "qorcc/usecases/ArtifactHeaderFields.h"

namespace qorcc::usecases {

namespace fs = std::filesystem;
using domain::BuildArtifact;
using domain::Diagnostic;
using domain::DiagnosticSource;
using domain::Severity;
using ports::CompileRequest;
using ports::CompileResult;
using ports::CompileStatus;
using ports::FileSystemError;
using ports::PawnCompilerError;

namespace {

// Stack cells pass 2 gets on top of the estimate of pass 1.
constexpr std::uint32_t kStackMarginCells = 32;
// Both mkdtemp and removeAbandoned get this prefix. They must agree, or the folders left by killed
// builds are no longer recognised and stay beside the targets.
constexpr const char* kStagingPrefix = ".qorcc-build-";

std::vector<std::uint8_t> bytesOf(const std::string& text) {
    return {text.begin(), text.end()};
}

// A bare file name such as "out.bin" has an empty parent path; "." stands in for it, so that the
// staging folder is made in the directory the target will land in.
fs::path folderOf(const fs::path& target) {
    return target.has_parent_path() ? target.parent_path() : fs::path(".");
}

// One call of `build`: the artifact grows as the phases run.
class BuildRun {
public:
    // The clock is read on construction, so the total time that finish() computes covers the whole
    // of `build`, validation included.
    BuildRun(ports::IClock& clock, ports::IDiagnosticsSink& sink, const std::atomic<bool>* cancel)
        : clock_(clock), sink_(sink), cancel_(cancel), start_(clock.nowMonotonicMs()) {}

    BuildArtifact artifact;

    std::int64_t now() const { return clock_.nowMonotonicMs(); }

    // The sink must see the diagnostic before it is moved into the artifact; the other way round
    // it would receive an emptied one. The overload below and reportAll both end here, so sink and
    // artifact get the same diagnostics in the same order.
    void report(Diagnostic diagnostic) {
        sink_.report(diagnostic);
        artifact.diagnostics.push_back(std::move(diagnostic));
    }

    void report(Severity severity, std::string code, DiagnosticSource source, std::string message) {
        Diagnostic diagnostic;
        diagnostic.severity = severity;
        diagnostic.code = std::move(code);
        diagnostic.message = std::move(message);
        diagnostic.source = source;
        report(std::move(diagnostic));
    }

    void reportAll(std::vector<Diagnostic> diagnostics) {
        for (Diagnostic& diagnostic : diagnostics) report(std::move(diagnostic));
    }

    // True (after a note) when the caller asked to stop.
    bool cancelled(const char* message) {
        // A null pointer means the caller can't cancel. The flag is only polled here, so a request
        // made while a pass runs takes effect at the next call. The caller has to return finish()
        // itself after a true result.
        if (cancel_ == nullptr || !cancel_->load()) return false;
        report(Severity::Note, "BUILD_CANCELLED", DiagnosticSource::Project, message);
        return true;
    }

    // Each return of `build` goes through here, so failed and cancelled builds also carry a total
    // time and the diagnostics gathered so far.
    BuildArtifact finish() {
        artifact.totalMs = now() - start_;
        return artifact;
    }

private:
    ports::IClock& clock_;
    ports::IDiagnosticsSink& sink_;
    const std::atomic<bool>* cancel_;
    std::int64_t start_;
};

// Temporary folders beside the build's targets, so every final rename stays inside one file
// system; whatever is left in them goes when the write phase ends, however it ends. Those of
// builds that were killed before they could clean up go when the next build writes there.
class StagingFolders {
public:
    explicit StagingFolders(ports::IFileSystem& fs) : fs_(fs) {}
    StagingFolders(const StagingFolders&) = delete;
    StagingFolders& operator=(const StagingFolders&) = delete;
    // Runs on normal return, on cancellation and while an exception unwinds. After successful
    // renames the folders no longer hold the staged files; otherwise the unfinished copies go with
    // them. removeAll is noexcept, so clean-up can't replace an error already in flight.
    ~StagingFolders() {
        for (const auto& [folder, staging] : made_) fs_.removeAll(staging);
    }

    // Where `target` is written before its rename.
    fs::path stagedPath(const fs::path& target) {
        const fs::path folder = folderOf(target);
        // Targets in one folder share one staging folder: "out/a.bin" and "out/a.amx" cause a
        // single mkdtemp. The staged file keeps the target's file name, so the two targets must
        // differ in name when they share a folder.
        for (const auto& [known, staging] : made_) {
            if (known == folder) return staging / target.filename();
        }
        // Reached once per folder, since a known folder has returned above. Leftovers go before
        // the new folder is made.
        fs_.removeAbandoned(folder, kStagingPrefix);
        // The list grows before the folder exists, so running out of memory here leaves nothing on
        // disk. Copying the two paths into the list can still throw, which the handler below
        // covers.
        made_.reserve(made_.size() + 1);
        const fs::path staging = fs_.mkdtemp(folder, kStagingPrefix);
        try {
            made_.emplace_back(folder, staging);
        } catch (...) {
            fs_.removeAll(staging);  // memory ran out: the folder is not left behind unlisted
            throw;
        }
        return made_.back().second / target.filename();
    }

private:
    ports::IFileSystem& fs_;
    std::vector<std::pair<fs::path, fs::path>> made_;
};

// Runs one pass; a failing pass has reported why and gives nothing.
std::optional<CompileResult> runPass(BuildRun& run, ports::IPawnCompiler& compiler, const CompileRequest& request,
                                     std::int64_t& elapsedMs, const char* failure) {
    // The elapsed time is stored on the throwing path as well as the normal one, so the artifact
    // shows how long a failed pass took.
    const std::int64_t started = run.now();
    CompileResult result;
    try {
        result = compiler.compile(request);
    } catch (const PawnCompilerError& error) {
        elapsedMs = run.now() - started;
        run.report(Severity::Error, "PAWN_SPAWN_FAILED", DiagnosticSource::Project, error.what());
        return std::nullopt;
    }
    elapsedMs = run.now() - started;
    // The worker's own messages are reported before the summarising error below, so a reader meets
    // the cause first. They belong to the artifact from here on, and the returned result carries
    // none.
    run.reportAll(std::move(result.diagnostics));
    result.diagnostics.clear();
    if (result.status != CompileStatus::Ok) {
        run.report(Severity::Error, compileStatusCode(result.status), DiagnosticSource::Project, failure);
        return std::nullopt;
    }
    return result;
}

// An unparsable text leaves the slot as it was, and the build goes on with a warning rather than
// an error.
void fillUuid(BuildRun& run, const std::string& text, std::array<std::uint8_t, 16>& slot, const char* message) {
    if (!parseUuidHex(text, slot)) {
        run.report(Severity::Warning, "HEADER_UUID_INVALID", DiagnosticSource::Project, message);
    }
}

}  // namespace

// The switch has no default, so a compiler can warn when a new status lacks a case; the last
// return serves values outside the enumeration. runPass asks only for statuses other than Ok, so
// the empty text never becomes a diagnostic code there.
std::string compileStatusCode(CompileStatus status) {
    switch (status) {
    case CompileStatus::Ok: return "";
    case CompileStatus::Failed: return "PAWN_FAILED";
    case CompileStatus::Timeout: return "PAWN_TIMEOUT";
    case CompileStatus::Hung: return "PAWN_HUNG";
    case CompileStatus::OutputLimit: return "PAWN_OUTPUT_LIMIT";
    case CompileStatus::Crash: return "PAWN_CRASH";
    case CompileStatus::Protocol: return "PAWN_PROTOCOL_ERROR";
    case CompileStatus::SpawnFailed: return "PAWN_SPAWN_FAILED";
    }
    return "PAWN_UNKNOWN";
}

BuildArtifact BuildOrchestrator::build(const BuildRequest& request, const std::atomic<bool>* cancel) {
    BuildRun run(clock_, sink_, cancel);
    BuildArtifact& artifact = run.artifact;
    artifact.requestBuildId = request.buildId;
    // Counts every call on this orchestrator, failed ones too. Two builds with request id "42" on
    // a new orchestrator become "build-42-1" and "build-42-2".
    ++buildCounter_;
    artifact.buildId = "build-" + request.buildId + "-" + std::to_string(buildCounter_);

    // Validation.
    const std::int64_t validateStart = run.now();
    ValidateResult validated = validator_.validate(request.project);
    artifact.validateMs = run.now() - validateStart;
    // Asked before the next line moves the diagnostics out of `validated`. Reporting comes before
    // the return so that warnings and errors alike reach the caller.
    const bool invalid = validated.hasErrors();
    run.reportAll(std::move(validated.diagnostics));
    if (invalid) return run.finish();
    if (run.cancelled("Build cancelled before generate phase")) return run.finish();

    // Sources and project.inc.
    const std::int64_t generateStart = run.now();
    // Testing for existence first gives a missing file its own code. A file that exists but can't
    // be read, or disappears after the test, is caught below as BUILD_FS_READ_FAILED.
    if (!fs_.exists(request.mainPath)) {
        run.report(Severity::Error, "BUILD_MAIN_MISSING", DiagnosticSource::Pawn,
                   "Main PAWN source not found: " + request.mainPath.string());
        return run.finish();
    }
    if (!fs_.exists(request.nativesPath)) {
        run.report(Severity::Error, "BUILD_NATIVES_MISSING", DiagnosticSource::Build,
                   "tw_natives.inc not found: " + request.nativesPath.string());
        return run.finish();
    }
    CompileRequest pass1;
    try {
        pass1.mainSource = fs_.readBytes(request.mainPath);
        pass1.nativesInc = fs_.readBytes(request.nativesPath);
    } catch (const FileSystemError& error) {
        run.report(Severity::Error, "BUILD_FS_READ_FAILED", DiagnosticSource::Project, error.what());
        return run.finish();
    }
    // The compiler gets these bytes from memory, not from the file written below. That is why a
    // failed write-back is only a note and the build continues.
    pass1.projectInc = bytesOf(generator_.generateProjectInc(request.project));
    if (!request.projectIncPath.empty()) {
        try {
            fs_.writeBytes(request.projectIncPath, pass1.projectInc);
        } catch (const FileSystemError& error) {
            run.report(Severity::Note, "BUILD_PROJECT_INC_WRITEBACK_FAILED", DiagnosticSource::Cli,
                       std::string("could not write project.inc: ") + error.what());
        }
    }
    artifact.generateMs = run.now() - generateStart;
    if (run.cancelled("Build cancelled after source intake")) return run.finish();

    // Pass 1: the stack estimate.
    pass1.pass = ports::CompilePass::StackEstimate;
    pass1.finalStackCells = 0;
    pass1.defines = request.defines;
    pass1.sourceName = "main.p";
    const std::optional<CompileResult> estimate =
        runPass(run, compiler_, pass1, artifact.pass1Ms, "PAWN pass 1 failed");
    if (!estimate) return run.finish();
    artifact.estimatedStackCells = estimate->estimatedStackCells;
    artifact.recursion = estimate->recursion;
    if (!estimate->stackEstimated) {
        // Recursion and `sleep` leave the compiler without an estimate; the margin alone may be short.
        run.report(Severity::Warning, "BUILD_STACK_ESTIMATE_MISSING", DiagnosticSource::Project,
                   "PAWN pass 1 gave no stack estimate; pass 2 runs with " + std::to_string(kStackMarginCells) +
                       " stack cells");
    }
    if (run.cancelled("Build cancelled between pass 1 and pass 2")) return run.finish();

    // Pass 2: the image.
    CompileRequest pass2 = pass1;
    // Everything else is copied from pass 1. Sources, includes and defines must stay identical, or
    // the estimate would describe a different script from the one emitted.
    pass2.pass = ports::CompilePass::Emit;
    // An estimate of 200 cells gives 232; an estimate field left at its default 0 gives just the
    // 32 of the margin.
    pass2.finalStackCells = estimate->estimatedStackCells + kStackMarginCells;
    const std::optional<CompileResult> emitted = runPass(run, compiler_, pass2, artifact.pass2Ms, "PAWN pass 2 failed");
    if (!emitted) return run.finish();
    artifact.finalStackCells = pass2.finalStackCells;
    // An Ok status doesn't prove that an image came back, so this is tested before anything is
    // hashed or written.
    if (emitted->amx.empty()) {
        run.report(Severity::Error, "PAWN_PROTOCOL_ERROR", DiagnosticSource::Project,
                   "PAWN pass 2 returned empty AMX bytecode");
        return run.finish();
    }

    // Payload and header.
    const std::int64_t writeStart = run.now();
    std::vector<std::uint8_t> descriptor;
    // The descriptor is optional: with no path, no file or a failed read it stays empty, and the
    // build continues with a descriptor size of 0.
    if (!request.descPath.empty() && fs_.exists(request.descPath)) {
        try {
            descriptor = fs_.readBytes(request.descPath);
        } catch (const FileSystemError& error) {
            run.report(Severity::Warning, "DESCRIPTOR_READ_FAILED", DiagnosticSource::Project,
                       std::string("failed to read descriptor blob: ") + error.what());
        }
    }
    // The image comes first and the descriptor follows. Both checksums cover the two together,
    // while amxSize counts the image alone: 1000 image bytes and 24 descriptor bytes give a
    // payloadSize of 1024 and a descriptorSize of 24.
    std::vector<std::uint8_t> payload = emitted->amx;
    payload.insert(payload.end(), descriptor.begin(), descriptor.end());
    artifact.sha256 = payloadSha256(payload);
    artifact.crc32 = payloadCrc32(payload);
    artifact.amxSize = emitted->amx.size();

    domain::DataHeader& header = artifact.header;
    std::copy(artifact.sha256.begin(), artifact.sha256.end(), header.sha256.begin());
    header.crc32 = artifact.crc32;
    const domain::Project& project = request.project;
    fillUuid(run, project.scriptId, header.scriptUuid,
             "scriptId is not a canonical UUID; scriptUuid left zero in header");
    fillUuid(run, project.configEntryUuid, header.configUuid,
             "configEntryUuid is not a canonical UUID; configUuid left zero in header");
    fillUuid(run, project.configDescriptorUuid, header.descUuid,
             "configDescriptorUuid is not a canonical UUID; descUuid left zero in header");
    header.payloadSize = static_cast<std::uint32_t>(payload.size());
    header.descriptorSize = static_cast<std::uint32_t>(descriptor.size());
    if (padString(project.name, header.name)) {
        run.report(Severity::Warning, "HEADER_NAME_TRUNCATED", DiagnosticSource::Project,
                   "project.name truncated to fit 128-byte slot");
    }
    // One byte of the slot stays zero as terminator, so 12 bytes hold at most 11 of text:
    // "1.0.0-beta.10" has 13 and is stored as "1.0.0-beta.".
    if (padString(project.version, header.version)) {
        run.report(Severity::Warning, "HEADER_VERSION_TRUNCATED", DiagnosticSource::Project,
                   "project.version truncated to fit 12-byte slot");
    }
    // Serialised only after every field is set; a later change to `header` would not reach the
    // file. The file is the header followed directly by the payload.
    const auto headerBytes = header.serialize();
    std::vector<std::uint8_t> fileBytes(headerBytes.begin(), headerBytes.end());
    fileBytes.insert(fileBytes.end(), payload.begin(), payload.end());
    artifact.binSize = fileBytes.size();

    // Both files are complete beside their targets before either is moved into place.
    try {
        // Declared inside the try block so that its destructor has removed the staging folders
        // before the handler below runs.
        StagingFolders staging(fs_);
        const fs::path stagedBin = staging.stagedPath(request.binPath);
        const fs::path stagedAmx = staging.stagedPath(request.amxPath);
        fs_.writeBytes(stagedBin, fileBytes);
        fs_.writeBytes(stagedAmx, emitted->amx);
        // The last point at which cancelling leaves both targets untouched; from the first rename
        // on, the flag is no longer read.
        if (run.cancelled("Build cancelled before atomic rename")) {
            artifact.writeMs = run.now() - writeStart;
            return run.finish();
        }
        fs_.rename(stagedBin, request.binPath);
        fs_.rename(stagedAmx, request.amxPath);
    } catch (const FileSystemError& error) {
        artifact.writeMs = run.now() - writeStart;
        run.report(Severity::Error, "BUILD_ATOMIC_WRITE_FAILED", DiagnosticSource::Project, error.what());
        return run.finish();
    }
    artifact.writeMs = run.now() - writeStart;
    // Set only once both renames have succeeded. Every earlier return leaves the two paths at
    // their defaults.
    artifact.binPath = request.binPath;
    artifact.amxPath = request.amxPath;
    if (serverInfo_ != nullptr) artifact.identity = serverInfo_->identity();
    return run.finish();
}

}  // namespace qorcc::usecases
