// The use case of one scan of main.p for its handlers and event calls, and its result.
#pragma once

#include <vector>

#include "qorcc/domain/Diagnostic.h"
#include "qorcc/domain/ScriptSymbols.h"
#include "qorcc/ports/IPawnScanner.h"

namespace qorcc::usecases {

struct ExtractSymbolsResult {
    bool ok = false;  // no diagnostic of the scan is an error
    domain::ScriptSymbols symbols;
    std::vector<domain::Diagnostic> diagnostics;
};

// One scan of main.p and whether it succeeded; the scanner's PawnCompilerError passes through.
class ExtractSymbolsUseCase {
public:
    explicit ExtractSymbolsUseCase(ports::IPawnScanner& scanner) : scanner_(scanner) {}

    ExtractSymbolsResult run(const ports::PawnScanInput& input);

private:
    ports::IPawnScanner& scanner_;
};

}  // namespace qorcc::usecases
