// The scanner port over the worker's extract pass, which lists the handlers and event calls of main.p.
#pragma once

#include <utility>

#include "qorcc/infrastructure/PawnWorkerConfig.h"
#include "qorcc/ports/IPawnScanner.h"
#include "qorcc/ports/IProcessSpawner.h"

namespace qorcc::infrastructure {

// The worker's extract pass: the request record on its standard input, a JSON manifest of the
// script's handlers and event calls on its standard output, compiler messages on its standard
// error. Parameter lists are located in main.p here, not by the worker.
class PawncCallbackScanner : public ports::IPawnScanner {
public:
    PawncCallbackScanner(ports::IProcessSpawner& spawner, PawnWorkerConfig config)
        : spawner_(spawner), config_(std::move(config)) {}

    ports::PawnScanResult scan(const ports::PawnScanInput& input) override;

private:
    ports::IProcessSpawner& spawner_;
    PawnWorkerConfig config_;
};

}  // namespace qorcc::infrastructure
