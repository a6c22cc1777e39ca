// The transcript of what a run reported on standard error, and its JSON document.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "stvcc/Diagnostic.h"

namespace stvcc {

// What a run reported on standard error, in order: free text as written, and the diagnostics the
// steps reported as such. In JSON mode it becomes the one document the run writes.
class DiagnosticTranscript {
public:
    struct Segment {
        enum class Kind { FreeText = 0, Structured = 1 };
        Kind kind = Kind::FreeText;
        std::string text;
        Diagnostics diagnostics;
    };

    void freeText(std::string_view text);
    // Writes the rendered block to `out` (dropped while a capture feeds this transcript) and
    // records the diagnostics once, structurally.
    void structured(std::ostream& out, std::string_view header, const Diagnostics& diagnostics);
    // The same with the text written as given.
    void record(std::ostream& out, std::string_view text, const Diagnostics& diagnostics);

    std::string text() const;
    std::string toJson(std::int32_t exitCode) const;

    const std::vector<Segment>& segments() const { return m_segments; }
    bool suppressing() const { return m_suppressing; }

private:
    std::vector<Segment> m_segments;
    bool m_suppressing = false;
};

std::string renderDiagnosticsJson(const DiagnosticTranscript& transcript, std::int32_t exitCode);

}  // namespace stvcc
