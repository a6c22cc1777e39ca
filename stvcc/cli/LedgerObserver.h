// The path observer of a command-line run: the ledger learns the files the road reads.
#pragma once

#include <string>

#include "stvcc/cli/Options.h"
#include "stvcc/cli/road/CompileSink.h"
#include "stvcc/cli/road/PathLedger.h"

// The run's ledger learns every file a road reads; at the road's checkpoints a --log that names
// one of them stops the run, with its refusal told to the sink.
class LedgerObserver final : public stvcc::IRunPathObserver {
public:
    LedgerObserver(const Options& options, stvcc::PathLedger& ledger, stvcc::ICompileSink& sink)
        : m_options(options), m_ledger(ledger), m_sink(sink) {}

    void pathUsed(const std::string& path, const std::string& role) override;
    bool refusesRun() override;

private:
    const Options& m_options;
    stvcc::PathLedger& m_ledger;
    stvcc::ICompileSink& m_sink;
};
