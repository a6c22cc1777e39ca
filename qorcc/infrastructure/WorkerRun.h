// Declares the spawn request of a worker run and the run itself.
#pragma once

#include "qorcc/infrastructure/PawnWorkerConfig.h"
#include "qorcc/ports/IProcessSpawner.h"

namespace qorcc::infrastructure {

// A run of the worker with the configured executable and limits, no working directory and the
// inherited environment; the caller adds the arguments and the request record.
ports::SpawnRequest workerSpawnRequest(const PawnWorkerConfig& config);

// Runs the worker; one that cannot be started throws PawnCompilerError "PAWN_SPAWN_FAILED: ...".
ports::SpawnResult runWorker(ports::IProcessSpawner& spawner, const ports::SpawnRequest& request);

}  // namespace qorcc::infrastructure
