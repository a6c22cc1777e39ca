// The files one compile road reads, kept for its outcome and told to the caller's observer.
#pragma once

#include <string>
#include <vector>

#include "stvcc/cli/road/CompileSink.h"
#include "stvcc/cli/road/PathLedger.h"

namespace stvcc {

// The files one compile road reads, kept for its outcome and told to the caller's observer.
class RunPaths {
public:
    RunPaths(std::vector<PathLedger::Entry>& record, IRunPathObserver* observer)
        : m_record(record), m_observer(observer) {}

    void use(const std::string& path, const std::string& role);
    // Asks the observer whether the run may go on after new paths; true stops the road.
    bool refused() const;

private:
    std::vector<PathLedger::Entry>& m_record;
    IRunPathObserver* m_observer;
};

}  // namespace stvcc
