#pragma once

#include <string>

#include "stvcc/cli/PathLedger.h"
#include "stvcc/ports/IFileReader.h"

// Reads the files a program imports: relative names against the input's directory. Every path
// is registered in the run's ledger before it is opened, so a later clash check knows it.
class FilesystemFileReader : public stvcc::ports::IFileReader {
public:
    FilesystemFileReader(std::string baseDirectory, stvcc::PathLedger* ledger)
        : m_baseDirectory(std::move(baseDirectory)), m_ledger(ledger) {}

    stvcc::Result<std::string, stvcc::ports::FileReadError> readFile(const std::string& path) override;

private:
    std::string m_baseDirectory;
    stvcc::PathLedger* m_ledger;
};
