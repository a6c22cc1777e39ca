// The files one compile road reads, recorded and told to the observer.
#include "stvcc/cli/road/RunPaths.h"

namespace stvcc {

void RunPaths::use(const std::string& path, const std::string& role) {
    if (path.empty()) {
        return;
    }
    m_record.push_back(PathLedger::Entry{path, role});
    if (m_observer != nullptr) {
        m_observer->pathUsed(path, role);
    }
}

bool RunPaths::refused() const { return m_observer != nullptr && m_observer->refusesRun(); }

}  // namespace stvcc
