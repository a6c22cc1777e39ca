// The scanner of main.p that validate, extract and sync-stubs run through the worker.
#pragma once

#include <filesystem>

#include "qorcc/infrastructure/PawncCallbackScanner.h"
#include "qorcc/infrastructure/StdProcessSpawner.h"
#include "qorcc/ports/IPawnScanner.h"

namespace qorcc::cli {

// The extract pass of main.p as validate, extract and sync-stubs run it: the worker found by
// discovery as a real process, with the scan's 30-second limit.
class MainScanner final : public ports::IPawnScanner {
public:
    explicit MainScanner(const std::filesystem::path& worker);
    MainScanner(const MainScanner&) = delete;
    MainScanner& operator=(const MainScanner&) = delete;

    ports::PawnScanResult scan(const ports::PawnScanInput& input) override { return scanner_.scan(input); }

private:
    infrastructure::StdProcessSpawner spawner_;
    infrastructure::PawncCallbackScanner scanner_;  // runs through spawner_, declared before it
};

}  // namespace qorcc::cli
