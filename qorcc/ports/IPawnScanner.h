// The port that finds the handlers and event calls of main.p: its input, result and contract.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "qorcc/domain/Diagnostic.h"
#include "qorcc/domain/ScriptSymbols.h"
#include "qorcc/ports/IPawnCompiler.h"

namespace qorcc::ports {

struct PawnScanInput {
    std::string mainSource;  // also the text in which parameter lists are located
    std::string projectInc;  // empty when none could be generated
    std::string nativesInc;
    std::vector<std::pair<std::string, std::string>> defines;  // an empty value defines a bare name
};

struct PawnScanResult {
    domain::ScriptSymbols symbols;
    std::vector<domain::Diagnostic> diagnostics;
    // The symbols come from a manifest; false when the run ended without one, so that empty
    // symbols are not taken for a script without handlers.
    bool manifestRead = false;
};

// Finds the handlers and event calls of main.p. A worker that cannot be run, or that answers
// with an unreadable manifest, throws PawnCompilerError; a run that ends badly comes back as
// error diagnostics with empty symbols.
class IPawnScanner {
public:
    virtual ~IPawnScanner() = default;

    virtual PawnScanResult scan(const PawnScanInput& input) = 0;
};

}  // namespace qorcc::ports
