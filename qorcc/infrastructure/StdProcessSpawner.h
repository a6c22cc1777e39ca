// The process spawner port over the platform's process calls.
#pragma once

#include "qorcc/ports/IProcessSpawner.h"

namespace qorcc::infrastructure {

// Runs a child in a process group of its own with its three standard streams on pipes, feeds it
// the request's bytes and collects its output in one poll loop on the calling thread, until it
// ends or a limit (wall clock, silence, output size) ends it together with everything it started.
class StdProcessSpawner : public ports::IProcessSpawner {
public:
    ports::SpawnResult runOnce(const ports::SpawnRequest& request) override;
};

}  // namespace qorcc::infrastructure
