// The path observer of a command-line run, over the run's ledger and its --log clash check.
#include "stvcc/cli/LedgerObserver.h"

#include "stvcc/cli/Refusals.h"

void LedgerObserver::pathUsed(const std::string& path, const std::string& role) { m_ledger.reserve(path, role); }

bool LedgerObserver::refusesRun() { return refuseLogClash(m_options, m_ledger, m_sink); }
