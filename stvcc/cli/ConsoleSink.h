// The command line's sink: progress on standard output with -v, messages and reports on standard error.
#pragma once

#include <string>

#include "stvcc/cli/DiagnosticTranscript.h"
#include "stvcc/cli/road/CompileSink.h"

namespace stvcc {

// The command line's sink: progress lines on standard output with -v, messages and step reports
// on standard error. In a JSON-mode run the reports also go into the transcript as diagnostics,
// so the one document the run writes holds them structurally.
class ConsoleSink final : public ICompileSink {
public:
    ConsoleSink(bool verbose, DiagnosticTranscript* transcript) : m_verbose(verbose), m_transcript(transcript) {}

    void progress(const std::string& line) override;
    void report(const std::string& header, const Diagnostics& diagnostics) override;
    void message(const std::string& line) override;
    void codedMessage(const std::string& line, const Diagnostic& diagnostic) override;

private:
    bool m_verbose;
    DiagnosticTranscript* m_transcript;
};

}  // namespace stvcc
