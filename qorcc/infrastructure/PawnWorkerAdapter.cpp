// Runs one compiler pass in the external worker and turns how it ended into a compile result.
#include "qorcc/infrastructure/PawnWorkerAdapter.h"

#include <string>

#include "qorcc/infrastructure/PawnStderrParser.h"
#include "qorcc/infrastructure/WorkerRun.h"
#include "qorcc/wire/WorkerRequest.h"

namespace qorcc::infrastructure {

using ports::CompilePass;
using ports::CompileResult;
using ports::CompileStatus;
using ports::SpawnOutcome;

// Runs a compile request through an external process and maps its end to a status. The request is
// encoded for the worker's stdin, with the main options also given as arguments; stderr is then
// parsed for diagnostics and, for an emitting pass, stdout becomes the compiled program.
// Diagnostics and raw output are filled in before the outcome is judged, so a run that timed out
// or crashed still carries what it wrote. Each failure returns early and leaves amx unset.
ports::CompileResult PawnWorkerAdapter::compile(const ports::CompileRequest& request) {
    const bool emit = request.pass != CompilePass::StackEstimate;
    const std::string sourceName = request.sourceName.empty() ? "main.p" : request.sourceName;

    ports::SpawnRequest spawn = workerSpawnRequest(config_);
    spawn.args.push_back(emit ? "--pass=emit" : "--pass=stack");
    if (emit) spawn.args.push_back("--final-stack=" + std::to_string(request.finalStackCells));
    for (const std::string& define : request.defines) spawn.args.push_back("--define=" + define);
    spawn.args.push_back("--source-name=" + sourceName);

    // Repeats what the arguments say and adds the sources. Both take the same emit flag and
    // sourceName, default included, so they cannot disagree about the pass or the name.
    wire::WorkerRequest record;
    record.kind = emit ? wire::WorkerRequestKind::Emit : wire::WorkerRequestKind::StackEstimate;
    record.finalStackCells = request.finalStackCells;
    record.defines = request.defines;
    record.sourceName = sourceName;
    record.mainSource = request.mainSource;
    record.projectInc = request.projectInc;
    record.nativesInc = request.nativesInc;
    spawn.stdinBytes = wire::encode(record);

    ports::SpawnResult ran = runWorker(spawner_, spawn);

    CompileResult result;
    ParsedStderr parsed = parsePawnStderr(ran.stderrBytes);
    result.diagnostics = std::move(parsed.diagnostics);
    result.estimatedStackCells = parsed.estimatedStackCells;
    result.stackEstimated = parsed.stackEstimated;
    result.recursion = parsed.recursion;
    // Moved only after parsing, which reads the same bytes.
    result.rawStderr = std::move(ran.stderrBytes);
    // Copied, not moved: the outcome checks below still test stdout, and an emitting pass moves it
    // into amx.
    result.rawStdout = ran.stdoutBytes;

    switch (ran.outcome) {
    case SpawnOutcome::WallTimeout: result.status = CompileStatus::Timeout; return result;
    case SpawnOutcome::IdleTimeout: result.status = CompileStatus::Hung; return result;
    case SpawnOutcome::OutputLimit: result.status = CompileStatus::OutputLimit; return result;
    case SpawnOutcome::Signalled: result.status = CompileStatus::Crash; return result;
    case SpawnOutcome::Exited:
        // An exit without a reported code counts as zero.
        if (ran.exitCode.value_or(0) != 0) {
            result.status = CompileStatus::Crash;
            return result;
        }
        break;
    }
    // A stack estimate delivers its result through stderr, so empty stdout is no failure for it.
    if (!emit) return result;
    // A clean exit without any bytes breaks the agreement with the worker and is told apart from a
    // crash.
    if (ran.stdoutBytes.empty()) {
        result.status = CompileStatus::Protocol;
        return result;
    }
    result.amx = std::move(ran.stdoutBytes);
    result.finalStackCells = request.finalStackCells;
    return result;
}

}  // namespace qorcc::infrastructure
