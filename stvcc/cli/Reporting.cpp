/*
 * Sends a batch of diagnostics to the active transcript when one is set, and otherwise prints it
 * as text on standard error.
 */
#include "stvcc/cli/Reporting.h"

#include <iostream>

#include "stvcc/cli/DiagnosticTranscript.h"
#include "stvcc/cli/DiagnosticsText.h"

void reportDiagnostics(const std::string& header, const stvcc::Diagnostics& diagnostics) {
    if (g_activeTranscript != nullptr) {
        g_activeTranscript->structured(std::cerr, header, diagnostics);
        return;
    }
    std::cerr << stvcc::renderDiagnosticsText(header, diagnostics);
}
