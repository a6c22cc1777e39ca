// Prepares a spawn request for the worker and runs it, turning a failed start into a compiler error.
#include "qorcc/infrastructure/WorkerRun.h"

#include <string>

#include "qorcc/ports/IPawnCompiler.h"

namespace qorcc::infrastructure {

ports::SpawnRequest workerSpawnRequest(const PawnWorkerConfig& config) {
    ports::SpawnRequest spawn;
    spawn.executable = config.workerPath;
    spawn.wallTimeoutMs = config.wallTimeoutMs;
    spawn.idleTimeoutMs = config.idleTimeoutMs;
    spawn.outputLimitBytes = config.outputLimitBytes;
    return spawn;
}

ports::SpawnResult runWorker(ports::IProcessSpawner& spawner, const ports::SpawnRequest& request) {
    try {
        return spawner.runOnce(request);
    } catch (const ports::ProcessSpawnError& error) {
        throw ports::PawnCompilerError(std::string("PAWN_SPAWN_FAILED: ") + error.what());
    }
}

}  // namespace qorcc::infrastructure
