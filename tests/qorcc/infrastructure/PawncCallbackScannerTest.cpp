// The extract pass over a fake spawner: what is sent to the worker, and what each way the worker
// ends gives back.
#include <gtest/gtest.h>

#include "qorcc/infrastructure/PawncCallbackScanner.h"
#include "tests/qorcc/infrastructure/FakeSpawner.h"
#include "tests/qorcc/worker/WorkerRequestReader.h"

namespace {

using namespace qorcc;
using ports::SpawnOutcome;

using qorcctest::bytes;
using qorcctest::FakeSpawner;

// Joins the codes in order, each followed by a space, so the expected texts end with a space and
// also pin the order of the diagnostics.
std::string codes(const std::vector<domain::Diagnostic>& diagnostics) {
    std::string text;
    for (const auto& diagnostic : diagnostics) text += diagnostic.code + " ";
    return text;
}

TEST(PawncCallbackScanner, SendsTheExtractRequest) {
    FakeSpawner spawner;
    spawner.answer.exitCode = 0;
    // An empty object is enough to count as a manifest that was read.
    spawner.answer.stdoutBytes = bytes("{}");
    infrastructure::PawncCallbackScanner scanner(spawner, {"/opt/w", 30000, 15000, 16777216});
    // A define with an empty value is sent as the bare name, without an equals sign: DEBUG, but
    // LEVEL=2.
    ports::PawnScanInput input{"main", "inc", "nat", {{"DEBUG", ""}, {"LEVEL", "2"}}};
    const ports::PawnScanResult result = scanner.scan(input);
    EXPECT_TRUE(result.manifestRead);

    qorcctest::expectWorkerRun(
        spawner.seen, {"--pass=extract", "--define=DEBUG", "--define=LEVEL=2", "--source-name=main.p"}, 30000);
    const auto record = qorcctest::decodeRequest(spawner.seen.stdinBytes);
    ASSERT_TRUE(record.has_value());
    // Kind 2 marks the extract pass, next to 0 for the stack pass and 1 for emit. There is no
    // final stack size to pass on, so that field stays 0.
    EXPECT_EQ(record->kind, 2);
    EXPECT_EQ(record->finalStackCells, 0u);
    EXPECT_EQ(record->defines, (std::vector<std::string>{"DEBUG", "LEVEL=2"}));
    EXPECT_EQ(record->sourceName, "main.p");
    EXPECT_EQ(record->mainSource, "main");
    EXPECT_EQ(record->projectInc, "inc");
    EXPECT_EQ(record->nativesInc, "nat");
}

TEST(PawncCallbackScanner, HowTheWorkerEnded) {
    const std::string manifest = R"({"publicFunctions": [{"name": "f", "line": 1, "params": [{"name": "a"}]},
                                                         {"name": "g", "line": 5, "params": [{"name": "b"}]}],
                                     "diagnostics": [{"severity": "warning", "code": "M"}]})";
    const struct {
        const char* label;
        SpawnOutcome outcome;
        std::int32_t exitCode;
        std::string out;
        // The order is the worker's messages from stderr, then what the scanner adds itself, then
        // the diagnostics listed in the manifest.
        std::string codes;
        // False when the worker was stopped, even if stdout holds a complete manifest, as in the
        // row for the wall limit.
        bool manifestRead;
        std::size_t functions;
    } rows[] = {
        {"manifest", SpawnOutcome::Exited, 0, manifest, "PAWN_W235 PAWN_SPAN_NOT_FOUND M ", true, 2},
        // A manifest counts whatever the exit code.
        {"manifest and errors", SpawnOutcome::Exited, 1, manifest, "PAWN_W235 PAWN_SPAN_NOT_FOUND M ", true, 2},
        // No manifest and a failing exit: the scan failed, even when the messages hold no error.
        {"failed without manifest", SpawnOutcome::Exited, 3, "", "PAWN_W235 PAWN_EXTRACT_FAILED ", false, 0},
        {"wall limit", SpawnOutcome::WallTimeout, 0, manifest, "PAWN_W235 PAWN_TIMEOUT ", false, 0},
        {"idle limit", SpawnOutcome::IdleTimeout, 0, "", "PAWN_W235 PAWN_HUNG ", false, 0},
        {"output cap", SpawnOutcome::OutputLimit, 0, "", "PAWN_W235 PAWN_OUTPUT_LIMIT ", false, 0},
        {"signal", SpawnOutcome::Signalled, 0, "", "PAWN_W235 PAWN_CRASH ", false, 0},
    };
    for (const auto& row : rows) {
        FakeSpawner spawner;
        spawner.answer.outcome = row.outcome;
        // Only a worker that exited has an exit code; for the other outcomes the row's value is
        // not used.
        if (row.outcome == SpawnOutcome::Exited) spawner.answer.exitCode = row.exitCode;
        spawner.answer.stdoutBytes = bytes(row.out);
        spawner.answer.stderrBytes = bytes("project.inc (41) : warning 235: public function \"init\" has no forward declaration\n");
        infrastructure::PawncCallbackScanner scanner(spawner, {"/opt/w", 30000, 15000, 16777216});
        const ports::PawnScanResult result = scanner.scan({"public f(a)\n", "", "", {}});
        EXPECT_EQ(codes(result.diagnostics), row.codes) << row.label;
        EXPECT_EQ(result.manifestRead, row.manifestRead) << row.label;
        EXPECT_EQ(result.symbols.publicFunctions.size(), row.functions) << row.label;
    }

    // With nothing on stderr, the failure diagnostic stands alone and its text can be checked,
    // including the exit status it quotes.
    FakeSpawner spawner;
    spawner.answer.exitCode = 3;
    infrastructure::PawncCallbackScanner scanner(spawner, {"/opt/w", 30000, 15000, 16777216});
    const ports::PawnScanResult failed = scanner.scan({});
    ASSERT_EQ(failed.diagnostics.size(), 1u);
    EXPECT_EQ(failed.diagnostics[0].message, "extract pass exited with status 3 and no manifest");
    EXPECT_EQ(failed.diagnostics[0].severity, domain::Severity::Error);
    EXPECT_EQ(failed.diagnostics[0].source, domain::DiagnosticSource::Pawn);
}

TEST(PawncCallbackScanner, TransportFailuresThrow) {
    // Returns the text of the exception. The declared return type matters: it copies the text into
    // a string before the exception object is gone, where a deduced type would be a pointer into
    // it.
    const auto thrown = [](FakeSpawner& spawner) -> std::string {
        infrastructure::PawncCallbackScanner scanner(spawner, {"/opt/w", 30000, 15000, 16777216});
        try {
            scanner.scan({});
        } catch (const ports::PawnCompilerError& error) {
            return error.what();
        }
        return "nothing thrown";
    };
    FakeSpawner missing;
    missing.fail = true;
    EXPECT_EQ(thrown(missing), "PAWN_SPAWN_FAILED: executable not found: /opt/w");
    // Exit code 0 promises a manifest, so empty output breaks the protocol and throws. The same
    // silence with exit code 3 above is an ordinary failed scan, reported as a diagnostic.
    FakeSpawner empty;
    empty.answer.exitCode = 0;
    EXPECT_EQ(thrown(empty), "PAWN_PROTOCOL: empty manifest");
    FakeSpawner null;
    null.answer.exitCode = 0;
    // This is valid JSON, so parsing succeeds and the check for an object has to refuse it.
    null.answer.stdoutBytes = bytes("null");
    EXPECT_EQ(thrown(null), "PAWN_PROTOCOL: manifest is not object");
}

}  // namespace
