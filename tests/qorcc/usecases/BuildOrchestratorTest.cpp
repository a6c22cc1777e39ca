// The build pipeline over fakes: what it hands each worker pass, what it writes and where, and
// the diagnostic of every way a build stops or goes on with a warning.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>

#include "qorcc/ports/FileSystemError.h"
#include "qorcc/usecases/BuildOrchestrator.h"
#include "tests/qorcc/MemoryFileSystem.h"

namespace {

namespace fs = std::filesystem;
using namespace qorcc;
using domain::Diagnostic;
using domain::Severity;
using ports::CompilePass;
using ports::CompileRequest;
using ports::CompileResult;
using ports::CompileStatus;
using qorcctest::MemoryFileSystem;

// Every reading is 5 ms after the one before.
class SteppingClock : public ports::IClock {
public:
    // Advancing on every reading, the first of which is 1005, means that a phase timed by two
    // readings lasts at least 5 ms. Tests can therefore tell a phase that ran (above 0) from one
    // that was not reached (0). The counter is mutable because the interface method is const.
    std::int64_t nowMonotonicMs() const override { return now_ += 5; }
    std::int64_t nowWallEpochMs() const override { return 0; }

private:
    mutable std::int64_t now_ = 1000;
};

// Keeps copies of the diagnostics in the order they are reported, so that a test can compare what
// was sent out during the build with the list in the returned artifact.
class RecordingSink : public ports::IDiagnosticsSink {
public:
    std::vector<Diagnostic> seen;
    void report(const Diagnostic& diagnostic) override { seen.push_back(diagnostic); }
};

// The text depends on the project name alone, so the same expected string can be looked for both
// in the compile request and in the file written to disk.
class FixedGenerator : public ports::ICodeGenerator {
public:
    std::string generateProjectInc(const domain::Project& project) const override {
        return "// include of " + project.name + "\n";
    }
};

// Answers each pass with what the test scripted; remembers what it was asked.
class ScriptedCompiler : public ports::IPawnCompiler {
public:
    std::vector<CompileRequest> requests;
    // Has to be set before compile() runs, since calling an empty std::function throws. SetUp
    // installs `passed`, and single tests replace it.
    std::function<CompileResult(const CompileRequest&)> answer;

    CompileResult compile(const CompileRequest& request) override {
        // Recorded before the answer is computed, so a pass whose answer throws or fails still
        // counts in `requests`.
        requests.push_back(request);
        return answer(request);
    }
};

// Pass 1 yields an estimate of 100 cells and no image. Pass 2 yields the three-byte image "abc",
// whose checksums are well known, and hands back the stack size it was given.
CompileResult passed(const CompileRequest& request) {
    CompileResult result;
    if (request.pass == CompilePass::StackEstimate) {
        result.estimatedStackCells = 100;
        result.stackEstimated = true;
    } else {
        result.amx = {'a', 'b', 'c'};
        result.finalStackCells = request.finalStackCells;
    }
    return result;
}

Diagnostic workerDiagnostic(const std::string& code) {
    Diagnostic diagnostic;
    // A warning, so that in the failing-pass cases the error comes from the build's own status
    // diagnostic and not from this one.
    diagnostic.severity = Severity::Warning;
    diagnostic.code = code;
    diagnostic.message = "from the worker";
    diagnostic.source = domain::DiagnosticSource::Pawn;
    return diagnostic;
}

// Passes validation as it stands; tests spoil single fields of it. The three UUIDs begin with
// different bytes (5F, 8A, 9B), so a header with swapped slots would be noticed.
domain::Project validProject() {
    domain::Project project;
    project.scriptId = "5f0c2a8e-7d41-4b9a-9c3e-2b8f6d1e4a70";
    project.name = "Demo";
    project.version = "1.2.3";
    project.configName = "DemoCfg";
    project.configEntryUuid = "8a3d1f2e-4b5c-4d6e-8f70-a1b2c3d4e5f6";
    project.configDescriptorUuid = "9b4e2a3f-5c6d-4e7f-9a81-b2c3d4e5f6a7";
    return project;
}

domain::RuntimeIdentity identity() {
    domain::RuntimeIdentity identity;
    identity.version = "0.1.0";
    identity.identityTag = "L1";
    return identity;
}

std::uint32_t u32(const std::string& bytes, std::size_t at) {
    // Little-endian read. The cast to unsigned char comes first because a signed char of 0xCA
    // would widen to 0xFFFFFFCA and spoil the upper bytes. The bytes 3D BE DB CA give 0xCADBBE3D.
    const auto b = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])); };
    return b(0) | (b(1) << 8) | (b(2) << 16) | (b(3) << 24);
}

// Each code is followed by a space, so expected strings end in one, and an empty string means that
// there were no diagnostics at all.
std::string codes(const std::vector<Diagnostic>& diagnostics) {
    std::string text;
    for (const Diagnostic& d : diagnostics) text += d.code + " ";
    return text;
}

class BuildOrchestratorTest : public ::testing::Test {
protected:
    // The artifact goes to proj and the image to /tmp/private, so a default build needs two
    // staging folders. descPath is set but no file is put there: a missing descriptor is the
    // normal case and brings no diagnostic.
    void SetUp() override {
        files.put("proj/main.p", "main() {}\n");
        files.put("/opt/tw_natives.inc", "native Delay(ms);\n");
        request.project = validProject();
        request.mainPath = "proj/main.p";
        request.nativesPath = "/opt/tw_natives.inc";
        request.projectIncPath = "proj/project.inc";
        request.descPath = "proj/5f0c2a8e-7d41-4b9a-9c3e-2b8f6d1e4a70.desc.bin";
        request.binPath = "proj/Demo.bin";
        request.amxPath = "/tmp/private/qorcc-x.amx";
        request.buildId = "cli-7";
        request.defines = {"NO_MAIN", "PAWN_NO_CODEPAGE"};
        compiler.answer = passed;
    }

    domain::BuildArtifact build(const std::atomic<bool>* cancel = nullptr) {
        return orchestrator.build(request, cancel);
    }

    MemoryFileSystem files;
    SteppingClock clock;
    RecordingSink sink;
    ScriptedCompiler compiler;
    FixedGenerator generator;
    usecases::ServerInfoUseCase serverInfo{identity()};
    // Declared after the fakes because members are initialised in declaration order and this one
    // is built from them. It works on the fakes themselves, so files or failures that a test adds
    // later are seen by the next build.
    usecases::BuildOrchestrator orchestrator{files, clock, sink, compiler, generator, serverInfo};
    usecases::BuildRequest request;
};

TEST_F(BuildOrchestratorTest, BuildsTheArtifactThroughTwoPasses) {
    const domain::BuildArtifact artifact = build();
    EXPECT_EQ(codes(artifact.diagnostics), "");
    EXPECT_EQ(artifact.requestBuildId, "cli-7");
    EXPECT_EQ(artifact.buildId, "build-cli-7-1");

    // An assertion that stops the test, since the lines below index both requests.
    ASSERT_EQ(compiler.requests.size(), 2u);
    // A reference into the recording vector. A further build appends to that vector and may move
    // its elements, which is why the second build comes at the very end.
    const CompileRequest& pass1 = compiler.requests[0];
    EXPECT_EQ(pass1.pass, CompilePass::StackEstimate);
    EXPECT_EQ(pass1.finalStackCells, 0u);
    EXPECT_EQ(pass1.sourceName, "main.p");
    EXPECT_EQ(pass1.defines, request.defines);
    EXPECT_EQ(std::string(pass1.mainSource.begin(), pass1.mainSource.end()), "main() {}\n");
    EXPECT_EQ(std::string(pass1.nativesInc.begin(), pass1.nativesInc.end()), "native Delay(ms);\n");
    EXPECT_EQ(std::string(pass1.projectInc.begin(), pass1.projectInc.end()), "// include of Demo\n");
    const CompileRequest& pass2 = compiler.requests[1];
    EXPECT_EQ(pass2.pass, CompilePass::Emit);
    // The estimate of 100 cells plus a margin of 32.
    EXPECT_EQ(pass2.finalStackCells, 132u);
    EXPECT_EQ(pass2.mainSource, pass1.mainSource);
    EXPECT_EQ(artifact.estimatedStackCells, 100u);
    EXPECT_EQ(artifact.finalStackCells, 132u);

    EXPECT_EQ(files.files["proj/project.inc"], "// include of Demo\n");
    EXPECT_EQ(files.files["/tmp/private/qorcc-x.amx"], "abc");
    // The file read back: 256 header bytes, then the payload.
    const std::string bin = files.files["proj/Demo.bin"];
    // 256 header bytes and the three bytes of "abc".
    ASSERT_EQ(bin.size(), 259u);
    EXPECT_EQ(bin.substr(256), "abc");
    // The slots follow one another without gaps: script id at 0, SHA-256 at 16, config entry UUID
    // at 48, config descriptor UUID at 64, name at 80 (128 bytes), version at 208 (12 bytes), then
    // payload size at 220, CRC at 224 and descriptor size at 228.
    EXPECT_EQ(static_cast<unsigned char>(bin[0]), 0x5F);
    EXPECT_EQ(static_cast<unsigned char>(bin[16]), 0xBA);  // SHA-256("abc") begins BA 78
    EXPECT_EQ(static_cast<unsigned char>(bin[17]), 0x78);
    EXPECT_EQ(static_cast<unsigned char>(bin[48]), 0x8A);
    EXPECT_EQ(static_cast<unsigned char>(bin[64]), 0x9B);
    // The explicit length keeps the closing NUL in the comparison; a plain literal would end
    // before it.
    EXPECT_EQ(bin.substr(80, 5), std::string("Demo\0", 5));
    EXPECT_EQ(bin.substr(208, 6), std::string("1.2.3\0", 6));
    EXPECT_EQ(u32(bin, 220), 3u);
    EXPECT_EQ(u32(bin, 224), 0xCADBBE3Du);
    EXPECT_EQ(u32(bin, 228), 0u);
    EXPECT_EQ(artifact.binSize, 259u);
    EXPECT_EQ(artifact.amxSize, 3u);
    EXPECT_EQ(artifact.crc32, 0xCADBBE3Du);
    // The header kept in the artifact has to match the one on disk byte for byte.
    const auto header = artifact.header.serialize();
    EXPECT_EQ(std::string(header.begin(), header.end()), bin.substr(0, 256));

    EXPECT_EQ(artifact.binPath, request.binPath);
    EXPECT_EQ(artifact.amxPath, request.amxPath);
    EXPECT_EQ(artifact.identity.identityTag, "L1");
    for (std::int64_t ms : {artifact.validateMs, artifact.generateMs, artifact.pass1Ms, artifact.pass2Ms,
                            artifact.writeMs, artifact.totalMs}) {
        EXPECT_GT(ms, 0);
    }
    // The number at the end counts the builds of one orchestrator, so two builds of the same
    // request still get different ids.
    EXPECT_EQ(orchestrator.build(request, nullptr).buildId, "build-cli-7-2");
}

// The artifact is staged in a private folder beside it and the image beside its own target, so
// each rename stays on one file system; nothing of the staging is left afterwards, and what killed
// builds left in those folders goes first.
TEST_F(BuildOrchestratorTest, StagesEachFileBesideItsTargetAndLeavesNothing) {
    build();
    // Each entry reads "folder|prefix". The artifact's folder is swept before the image's, and
    // both sweeps look for the prefix that the staging folders carry.
    EXPECT_EQ(files.swept, (std::vector<std::string>{"proj|.qorcc-build-", "/tmp/private|.qorcc-build-"}));
    EXPECT_EQ(files.removed, (std::vector<std::string>{"proj/.qorcc-build-0", "/tmp/private/.qorcc-build-1"}));
    EXPECT_TRUE(files.folders.empty());
    for (const auto& [path, bytes] : files.files) EXPECT_EQ(path.find(".qorcc-build-"), std::string::npos) << path;

    // Both targets in one folder share one staging folder.
    files.removed.clear();
    request.amxPath = "proj/main.amx";
    build();
    EXPECT_EQ(files.removed, (std::vector<std::string>{"proj/.qorcc-build-0"}));
    EXPECT_EQ(files.files["proj/main.amx"], "abc");
}

TEST_F(BuildOrchestratorTest, ValidationErrorsStopBeforeAnythingIsTouched) {
    request.project.configName.clear();
    const domain::BuildArtifact artifact = build();
    EXPECT_EQ(codes(artifact.diagnostics), "PROJECT_BAD_NAME ");
    EXPECT_EQ(codes(sink.seen), "PROJECT_BAD_NAME ");
    EXPECT_TRUE(compiler.requests.empty());
    // projectIncPath is set, so the missing file shows that validation comes before the include is
    // written.
    EXPECT_FALSE(files.files.contains("proj/project.inc"));
    EXPECT_GT(artifact.validateMs, 0);
    EXPECT_GT(artifact.totalMs, 0);
    // Zero marks a phase that was not reached, while validation and the total are timed even when
    // the build stops early.
    EXPECT_EQ(artifact.generateMs, 0);
    EXPECT_TRUE(artifact.binPath.empty());
}

TEST_F(BuildOrchestratorTest, MissingOrUnreadableSources) {
    struct Row {
        const char* name;
        std::function<void(MemoryFileSystem&)> change;
        std::string code;
        domain::DiagnosticSource source;
        std::string message;
    } rows[] = {
        {"both missing", [](MemoryFileSystem& f) { f.files.clear(); }, "BUILD_MAIN_MISSING",
         domain::DiagnosticSource::Pawn, "Main PAWN source not found: proj/main.p"},
        {"natives missing", [](MemoryFileSystem& f) { f.files.erase("/opt/tw_natives.inc"); },
         "BUILD_NATIVES_MISSING", domain::DiagnosticSource::Build, "tw_natives.inc not found: /opt/tw_natives.inc"},
        {"natives unreadable", [](MemoryFileSystem& f) { f.failReads.insert("/opt/tw_natives.inc"); },
         "BUILD_FS_READ_FAILED", domain::DiagnosticSource::Project, "FS_READ_FAILED: cannot open /opt/tw_natives.inc"},
    };
    // With both files gone only the main source is reported, so it is looked for first and the
    // build stops at the first problem. A file that exists but cannot be read gets a different
    // code from a missing one.
    for (const Row& row : rows) {
        // Each row changes its own copy, so the files cleared by the first row are back for the
        // second.
        MemoryFileSystem fresh = files;
        row.change(fresh);
        // The fixture's orchestrator works on `files`, so the changed copy needs one of its own.
        // It is built without the server info, which is optional.
        usecases::BuildOrchestrator local(fresh, clock, sink, compiler, generator);
        const domain::BuildArtifact artifact = local.build(request, nullptr);
        ASSERT_EQ(artifact.diagnostics.size(), 1u) << row.name;
        EXPECT_EQ(artifact.diagnostics[0].code, row.code) << row.name;
        EXPECT_EQ(artifact.diagnostics[0].source, row.source) << row.name;
        EXPECT_EQ(artifact.diagnostics[0].message, row.message) << row.name;
        EXPECT_EQ(artifact.generateMs, 0) << row.name;
        EXPECT_TRUE(compiler.requests.empty()) << row.name;
    }
}

TEST_F(BuildOrchestratorTest, IncludeWriteBackIsOptionalAndMayFail) {
    request.projectIncPath.clear();
    // An empty path switches the write-back off without any diagnostic.
    EXPECT_EQ(codes(build().diagnostics), "");
    EXPECT_FALSE(files.files.contains("proj/project.inc"));

    request.projectIncPath = "proj/project.inc";
    // The compiler receives the include's text in its request, so the copy on disk is not needed
    // for the build. Failing to write it is therefore a note, and the artifact is still produced.
    files.failWrites.insert("proj/project.inc");
    const domain::BuildArtifact artifact = build();
    ASSERT_EQ(codes(artifact.diagnostics), "BUILD_PROJECT_INC_WRITEBACK_FAILED ");
    EXPECT_EQ(artifact.diagnostics[0].severity, Severity::Note);
    EXPECT_EQ(artifact.diagnostics[0].message, "could not write project.inc: FS_WRITE_FAILED: cannot open proj/project.inc.tmp");
    EXPECT_FALSE(artifact.hasErrors());
    EXPECT_TRUE(files.files.contains("proj/Demo.bin"));
}

TEST_F(BuildOrchestratorTest, AFailedPassReportsTheWorkersMessagesThenItsStatus) {
    struct Row {
        CompileStatus status;
        const char* code;
    } rows[] = {
        {CompileStatus::Failed, "PAWN_FAILED"},          {CompileStatus::Timeout, "PAWN_TIMEOUT"},
        {CompileStatus::Hung, "PAWN_HUNG"},              {CompileStatus::OutputLimit, "PAWN_OUTPUT_LIMIT"},
        {CompileStatus::Crash, "PAWN_CRASH"},            {CompileStatus::Protocol, "PAWN_PROTOCOL_ERROR"},
        {CompileStatus::SpawnFailed, "PAWN_SPAWN_FAILED"}, {static_cast<CompileStatus>(42), "PAWN_UNKNOWN"},
    };
    for (const Row& row : rows) {
        // Every status is tried in both passes. A failure in the first must keep the second from
        // starting, hence the expected one or two requests.
        for (const CompilePass failing : {CompilePass::StackEstimate, CompilePass::Emit}) {
            compiler.requests.clear();
            // Captures the loop variables by reference, which holds because the answer is called
            // only by the build() of the same round.
            compiler.answer = [&](const CompileRequest& request) {
                if (request.pass != failing) return passed(request);
                CompileResult result;
                result.status = row.status;
                result.diagnostics = {workerDiagnostic("PAWN_W203")};
                return result;
            };
            const domain::BuildArtifact artifact = build();
            const bool first = failing == CompilePass::StackEstimate;
            // The worker's own messages come first and the build's status last, so back() below is
            // the status diagnostic. The value 42 matches no named status and ends up as
            // PAWN_UNKNOWN.
            EXPECT_EQ(codes(artifact.diagnostics), std::string("PAWN_W203 ") + row.code + " ") << row.code;
            EXPECT_EQ(artifact.diagnostics.back().message, first ? "PAWN pass 1 failed" : "PAWN pass 2 failed");
            EXPECT_EQ(artifact.diagnostics.back().severity, Severity::Error);
            EXPECT_EQ(compiler.requests.size(), first ? 1u : 2u) << row.code;
            EXPECT_TRUE(artifact.binPath.empty());
            EXPECT_FALSE(files.files.contains("proj/Demo.bin"));
        }
    }
}

TEST_F(BuildOrchestratorTest, AWorkerThatCannotStartIsASpawnFailure) {
    compiler.answer = [](const CompileRequest&) -> CompileResult {
        // An exception from the compiler does not leave build(). It becomes a diagnostic with the
        // same code as the SpawnFailed status, but here the exception's text is kept as the
        // message instead of "PAWN pass 1 failed".
        throw ports::PawnCompilerError("PAWN_SPAWN_FAILED: executable not found: /w");
    };
    const domain::BuildArtifact artifact = build();
    ASSERT_EQ(codes(artifact.diagnostics), "PAWN_SPAWN_FAILED ");
    EXPECT_EQ(artifact.diagnostics[0].message, "PAWN_SPAWN_FAILED: executable not found: /w");
    EXPECT_GT(artifact.pass1Ms, 0);
}

TEST_F(BuildOrchestratorTest, AnEmptyImageIsAProtocolError) {
    compiler.answer = [](const CompileRequest& request) {
        CompileResult result = passed(request);
        // Changes nothing for pass 1, which has no image anyway. For pass 2 it gives a result with
        // no failure status and nothing to write.
        result.amx.clear();
        return result;
    };
    const domain::BuildArtifact artifact = build();
    ASSERT_EQ(codes(artifact.diagnostics), "PAWN_PROTOCOL_ERROR ");
    EXPECT_EQ(artifact.diagnostics[0].message, "PAWN pass 2 returned empty AMX bytecode");
    // The stack size was fixed before pass 2 ran, so it stays in the artifact although the build
    // failed.
    EXPECT_EQ(artifact.finalStackCells, 132u);
    EXPECT_FALSE(files.files.contains("proj/Demo.bin"));
    EXPECT_FALSE(files.files.contains("/tmp/private/qorcc-x.amx"));
}

// Scripts with recursion or `sleep` get no estimate: the build goes on with the margin alone and
// says so.
TEST_F(BuildOrchestratorTest, AMissingStackEstimateIsAWarning) {
    compiler.answer = [](const CompileRequest& request) {
        CompileResult result = passed(request);
        result.estimatedStackCells = 0;
        result.stackEstimated = false;
        // Set for the first pass alone, yet the artifact reports recursion at the end: the flag is
        // carried over from pass 1 and not lost when pass 2 answers without it.
        result.recursion = request.pass == CompilePass::StackEstimate;
        return result;
    };
    const domain::BuildArtifact artifact = build();
    ASSERT_EQ(codes(artifact.diagnostics), "BUILD_STACK_ESTIMATE_MISSING ");
    EXPECT_EQ(artifact.diagnostics[0].severity, Severity::Warning);
    EXPECT_EQ(artifact.diagnostics[0].message, "PAWN pass 1 gave no stack estimate; pass 2 runs with 32 stack cells");
    EXPECT_EQ(compiler.requests[1].finalStackCells, 32u);
    EXPECT_TRUE(artifact.recursion);
    EXPECT_FALSE(artifact.hasErrors());
    EXPECT_TRUE(artifact.hasWarnings());
}

TEST_F(BuildOrchestratorTest, TheDescriptorFollowsTheImage) {
    files.put(request.descPath, std::string(200, 'd'));
    domain::BuildArtifact artifact = build();
    std::string bin = files.files["proj/Demo.bin"];
    EXPECT_EQ(bin.substr(256), "abc" + std::string(200, 'd'));
    // The payload size counts image and descriptor together, 3 + 200 = 203. With the descriptor
    // size of 200 at offset 228, a reader gets the image's length as the difference, 3.
    EXPECT_EQ(u32(bin, 220), 203u);
    EXPECT_EQ(u32(bin, 228), 200u);
    EXPECT_EQ(artifact.amxSize, 3u);
    // The separate image file holds the bytecode without the descriptor.
    EXPECT_EQ(files.files["/tmp/private/qorcc-x.amx"], "abc");

    // The descriptor exists but cannot be read. The build goes on without it, and the header must
    // then say 0, or a reader would look for 200 bytes that are not in the file.
    files.failReads.insert(request.descPath.string());
    artifact = build();
    ASSERT_EQ(codes(artifact.diagnostics), "DESCRIPTOR_READ_FAILED ");
    EXPECT_EQ(artifact.diagnostics[0].severity, Severity::Warning);
    EXPECT_EQ(u32(files.files["proj/Demo.bin"], 228), 0u);
}

TEST_F(BuildOrchestratorTest, HeaderSlotsThatCannotBeFilled) {
    request.project.configEntryUuid.clear();
    request.project.configDescriptorUuid.clear();
    request.project.name = std::string(128, 'n');
    request.project.version = "123456789012";
    const domain::BuildArtifact artifact = build();
    // The diagnostics come in a fixed order, UUID slots before text slots, and the artifact is
    // written in spite of all four.
    EXPECT_EQ(codes(artifact.diagnostics),
              "HEADER_UUID_INVALID HEADER_UUID_INVALID HEADER_NAME_TRUNCATED HEADER_VERSION_TRUNCATED ");
    EXPECT_EQ(artifact.diagnostics[0].message,
              "configEntryUuid is not a canonical UUID; configUuid left zero in header");
    EXPECT_EQ(artifact.diagnostics[1].message,
              "configDescriptorUuid is not a canonical UUID; descUuid left zero in header");
    const std::string bin = files.files["proj/Demo.bin"];
    // The two UUID slots are neighbours, so one comparison of 32 bytes from offset 48 covers both.
    EXPECT_EQ(bin.substr(48, 32), std::string(32, '\0'));
    // A name of 128 bytes would fill the slot exactly; it loses its last byte so that the slot
    // still ends in NUL. The twelve-byte version below is cut to eleven for the same reason.
    EXPECT_EQ(bin.substr(80, 128), std::string(127, 'n') + '\0');
    EXPECT_EQ(bin.substr(208, 12), std::string("12345678901") + '\0');
}

TEST_F(BuildOrchestratorTest, AFailedWriteLeavesNoStagingBehind) {
    // The artifact is moved into place first, so a failing rename of the image leaves the write
    // half done.
    files.failRenames.insert(request.amxPath.string());
    domain::BuildArtifact artifact = build();
    ASSERT_EQ(codes(artifact.diagnostics), "BUILD_ATOMIC_WRITE_FAILED ");
    // Searching backwards from position 0 makes this a prefix check; what follows the arrow is
    // left open.
    EXPECT_EQ(artifact.diagnostics[0].message.rfind("FS_RENAME_FAILED: /tmp/private/.qorcc-build-1/qorcc-x.amx -> ", 0),
              0u);
    // The artifact already moved into place stays; the staging folders go.
    EXPECT_TRUE(files.files.contains("proj/Demo.bin"));
    EXPECT_TRUE(files.folders.empty());
    // The path is filled in only when the whole write phase has succeeded, so here it stays empty
    // although Demo.bin is on disk.
    EXPECT_TRUE(artifact.binPath.empty());
    EXPECT_GT(artifact.writeMs, 0);

    // The failing rename is still in force, but the build now stops earlier, when it creates a
    // staging folder.
    files.failMkdtemp = true;
    artifact = build();
    ASSERT_EQ(codes(artifact.diagnostics), "BUILD_ATOMIC_WRITE_FAILED ");
    EXPECT_EQ(artifact.diagnostics[0].message, "FS_MKDTEMP_FAILED: Permission denied");
}

TEST_F(BuildOrchestratorTest, CancellationIsANote) {
    // Set before the build starts. Validation still runs, and the flag is noticed at the next
    // phase boundary, as the message shows.
    const std::atomic<bool> cancel{true};
    const domain::BuildArtifact artifact = build(&cancel);
    ASSERT_EQ(codes(artifact.diagnostics), "BUILD_CANCELLED ");
    EXPECT_EQ(artifact.diagnostics[0].message, "Build cancelled before generate phase");
    EXPECT_EQ(artifact.diagnostics[0].severity, Severity::Note);
    // A cancelled build has no errors and no artifact either, so hasErrors() alone does not tell a
    // caller that something was built.
    EXPECT_FALSE(artifact.hasErrors());
    EXPECT_TRUE(compiler.requests.empty());
}

}  // namespace
