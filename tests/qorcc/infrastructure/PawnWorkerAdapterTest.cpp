// The worker adapter over a fake spawner: the command line and record it sends, the status it
// reads from the way the worker ended.
#include <gtest/gtest.h>

#include "qorcc/infrastructure/PawnWorkerAdapter.h"
#include "tests/qorcc/infrastructure/FakeSpawner.h"
#include "tests/qorcc/worker/WorkerRequestReader.h"

namespace {

using namespace qorcc;
using ports::CompilePass;
using ports::CompileStatus;
using ports::SpawnOutcome;

using qorcctest::bytes;
using qorcctest::FakeSpawner;

// The tests below rely on two of these values: 60000 comes back in the check of the worker run,
// and the path is quoted in the error for a worker that cannot start.
infrastructure::PawnWorkerConfig config() {
    return {"/opt/w", 60000, 15000, 16777216};
}

// One adapter compiles twice, first to emit and then to estimate the stack, and the fake spawner's
// last seen call shows what each pass sent. The settings travel twice, as arguments and in the
// record on stdin, so both are checked.
TEST(PawnWorkerAdapter, SendsTheArgumentsAndTheRecord) {
    FakeSpawner spawner;
    spawner.answer.exitCode = 0;
    spawner.answer.stdoutBytes = bytes("IMG");
    infrastructure::PawnWorkerAdapter adapter(spawner, config());
    ports::CompileRequest request;
    request.pass = CompilePass::Emit;
    request.finalStackCells = 132;
    request.defines = {"NO_MAIN", "PAWN_NO_CODEPAGE"};
    request.mainSource = bytes("main");
    request.projectInc = bytes("inc");
    request.nativesInc = bytes("nat");
    adapter.compile(request);

    // The request set no source name, so main.p is the default. The defines keep the order of the
    // request.
    qorcctest::expectWorkerRun(spawner.seen,
                               {"--pass=emit", "--final-stack=132", "--define=NO_MAIN", "--define=PAWN_NO_CODEPAGE",
                                "--source-name=main.p"},
                               60000);
    const auto record = qorcctest::decodeRequest(spawner.seen.stdinBytes);
    // The lines below dereference the record, so a failed decode must end the test here.
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->kind, 1);
    EXPECT_EQ(record->finalStackCells, 132u);
    EXPECT_EQ(record->defines, request.defines);
    EXPECT_EQ(record->sourceName, "main.p");
    EXPECT_EQ(record->mainSource, "main");
    EXPECT_EQ(record->projectInc, "inc");
    EXPECT_EQ(record->nativesInc, "nat");

    // The stack pass with 0 final cells sends no --final-stack argument, and its record has kind 0
    // where emit has 1.
    request.pass = CompilePass::StackEstimate;
    request.finalStackCells = 0;
    request.sourceName = "other.p";
    adapter.compile(request);
    EXPECT_EQ(spawner.seen.args,
              (std::vector<std::string>{"--pass=stack", "--define=NO_MAIN", "--define=PAWN_NO_CODEPAGE",
                                        "--source-name=other.p"}));
    EXPECT_EQ(qorcctest::decodeRequest(spawner.seen.stdinBytes)->kind, 0);
}

TEST(PawnWorkerAdapter, StatusFromTheWayTheWorkerEnded) {
    struct Row {
        const char* name;
        CompilePass pass;
        SpawnOutcome outcome;
        // Empty where the worker did not end by itself, as there is no exit code then.
        std::optional<std::int32_t> exitCode;
        std::string out;
        CompileStatus status;
        // Whether stdout is taken as the compiled image. It needs an emit pass, a normal exit with
        // code 0 and some output.
        bool image;
    } rows[] = {
        {"stack pass ok", CompilePass::StackEstimate, SpawnOutcome::Exited, 0, "", CompileStatus::Ok, false},
        {"emit ok", CompilePass::Emit, SpawnOutcome::Exited, 0, std::string(1000, 'i'), CompileStatus::Ok, true},
        {"emit without output", CompilePass::Emit, SpawnOutcome::Exited, 0, "", CompileStatus::Protocol, false},
        {"non-zero exit", CompilePass::Emit, SpawnOutcome::Exited, 1, "IMG", CompileStatus::Crash, false},
        {"signal", CompilePass::StackEstimate, SpawnOutcome::Signalled, std::nullopt, "", CompileStatus::Crash, false},
        {"wall", CompilePass::Emit, SpawnOutcome::WallTimeout, std::nullopt, "IMG", CompileStatus::Timeout, false},
        {"idle", CompilePass::Emit, SpawnOutcome::IdleTimeout, std::nullopt, "", CompileStatus::Hung, false},
        {"cap", CompilePass::Emit, SpawnOutcome::OutputLimit, std::nullopt, "IMG", CompileStatus::OutputLimit, false},
    };
    for (const Row& row : rows) {
        FakeSpawner spawner;
        spawner.answer.outcome = row.outcome;
        spawner.answer.exitCode = row.exitCode;
        spawner.answer.stdoutBytes = bytes(row.out);
        // The same messages go with each row, an error among them, yet the rows with exit code 0
        // and the output they need are still Ok: the status does not depend on the messages. The
        // second line feeds the estimate and adds no diagnostic.
        spawner.answer.stderrBytes = bytes("main.p(4) : error 017: undefined symbol x\nestimated max. use=41 cells\n");
        ports::CompileRequest request;
        request.pass = row.pass;
        // The result repeats the 73 only together with an image; in the other rows it is 0.
        request.finalStackCells = row.pass == CompilePass::Emit ? 73 : 0;
        const ports::CompileResult result = infrastructure::PawnWorkerAdapter(spawner, config()).compile(request);
        EXPECT_EQ(result.status, row.status) << row.name;
        // A worker that failed after writing "IMG" leaves no image behind, while the raw stdout
        // below still holds those bytes.
        EXPECT_EQ(result.amx, row.image ? bytes(row.out) : std::vector<std::uint8_t>()) << row.name;
        EXPECT_EQ(result.finalStackCells, row.image ? 73u : 0u) << row.name;
        EXPECT_EQ(result.rawStdout, bytes(row.out)) << row.name;
        EXPECT_EQ(result.rawStderr, spawner.answer.stderrBytes) << row.name;
        // The messages stay whatever the status.
        ASSERT_EQ(result.diagnostics.size(), 1u) << row.name;
        EXPECT_EQ(result.diagnostics[0].code, "PAWN_E017") << row.name;
        EXPECT_EQ(result.estimatedStackCells, 41u) << row.name;
        EXPECT_TRUE(result.stackEstimated) << row.name;
    }
}

// A failed start is reported by an exception and not by a status, since no worker ran whose end
// could be read.
TEST(PawnWorkerAdapter, AWorkerThatCannotStartThrows) {
    FakeSpawner spawner;
    spawner.fail = true;
    try {
        infrastructure::PawnWorkerAdapter(spawner, config()).compile({});
        // Reached only when compile() returns normally. An exception of another type passes the
        // handler below and fails the test as well.
        FAIL() << "nothing thrown";
    } catch (const ports::PawnCompilerError& error) {
        EXPECT_STREQ(error.what(), "PAWN_SPAWN_FAILED: executable not found: /opt/w");
    }
}

}  // namespace
