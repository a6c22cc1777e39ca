// The script compiler port over the external worker process, one pass per run.
#pragma once

#include <utility>

#include "qorcc/infrastructure/PawnWorkerConfig.h"
#include "qorcc/ports/IPawnCompiler.h"
#include "qorcc/ports/IProcessSpawner.h"

namespace qorcc::infrastructure {

// One compiler pass in the external worker: the request record on its standard input, the
// image on its standard output (emitting pass), messages and the stack estimate on its
// standard error. A worker that cannot be started throws PawnCompilerError; every other way
// the worker ends comes back as a status.
class PawnWorkerAdapter : public ports::IPawnCompiler {
public:
    PawnWorkerAdapter(ports::IProcessSpawner& spawner, PawnWorkerConfig config)
        : spawner_(spawner), config_(std::move(config)) {}

    ports::CompileResult compile(const ports::CompileRequest& request) override;

private:
    ports::IProcessSpawner& spawner_;
    PawnWorkerConfig config_;
};

}  // namespace qorcc::infrastructure
