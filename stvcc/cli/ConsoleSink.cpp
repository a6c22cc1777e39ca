// The command line's sink: where a run's progress lines, messages and step reports are written.
#include "stvcc/cli/ConsoleSink.h"

#include <iostream>

#include "stvcc/cli/DiagnosticsText.h"

namespace stvcc {

void ConsoleSink::progress(const std::string& line) {
    if (m_verbose) {
        std::cout << line << "\n";
    }
}

void ConsoleSink::report(const std::string& header, const Diagnostics& diagnostics) {
    if (m_transcript != nullptr) {
        m_transcript->structured(std::cerr, header, diagnostics);
        return;
    }
    std::cerr << renderDiagnosticsText(header, diagnostics);
}

void ConsoleSink::message(const std::string& line) { std::cerr << line << "\n"; }

void ConsoleSink::codedMessage(const std::string& line, const Diagnostic& diagnostic) {
    if (m_transcript != nullptr) {
        m_transcript->record(std::cerr, line + "\n", {diagnostic});
        return;
    }
    message(line);
}

}  // namespace stvcc
