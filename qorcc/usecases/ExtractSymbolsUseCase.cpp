// Runs one scan of main.p and reports whether it read a manifest.
#include "qorcc/usecases/ExtractSymbolsUseCase.h"

namespace qorcc::usecases {

ExtractSymbolsResult ExtractSymbolsUseCase::run(const ports::PawnScanInput& input) {
    ports::PawnScanResult scanned = scanner_.scan(input);
    ExtractSymbolsResult result;
    result.symbols = std::move(scanned.symbols);
    result.diagnostics = std::move(scanned.diagnostics);
    result.ok = !domain::hasSeverity(result.diagnostics, domain::Severity::Error);
    return result;
}

}  // namespace qorcc::usecases
