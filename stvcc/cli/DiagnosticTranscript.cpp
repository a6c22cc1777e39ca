// The transcript of what a run reported on standard error, rendered as text or as one JSON document.
#include "stvcc/cli/DiagnosticTranscript.h"

#include "stvcc/cli/DiagnosticsText.h"
#include "stvcc/json/JsonWriter.h"

namespace stvcc {

namespace {

// Keeps a run's reports in arrival order as segments that hold either raw text or diagnostics.
// freeText grows the last text segment, and record ends it by adding a structured one. While
// record writes its block, a flag makes freeText drop what comes back through a capture, so the
// report is not stored twice. text joins the raw segments alone, whereas toJson walks both kinds
// and has classifyFreeText split raw text into entries by the prefixes in the table below.
struct FreePrefix {
    std::string_view prefix;
    const char* severity;
    bool removed;
};

// Searched in this order; the last row catches the flow analyses' trace lines.
constexpr FreePrefix FREE_PREFIXES[] = {
    {"error: ", "error", true},
    {"Error: ", "error", true},
    {"warning: ", "warning", true},
    {"note: ", "info", true},
    {"[CFG:", "info", false},
};

// One message cut from free text, possibly several lines long; toJson writes it with a null code
// and no location.
struct FreeElement {
    std::string severity;
    std::string message;
};

bool blankLine(const std::string& line) {
    return line.find_first_not_of(" \t") == std::string::npos;
}

// Works line by line: a blank line is skipped, an indented one joins the message before it, and
// any other starts a new element. "error: x" followed by "  --> a:1:2" gives a single error whose
// message is x, a newline and the indented line. A line with no known prefix is kept whole as an
// error.
std::vector<FreeElement> classifyFreeText(const std::string& text) {
    std::vector<FreeElement> elements;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        // Also keeps line[0] below valid, since an empty line counts as blank.
        if (blankLine(line)) {
            continue;
        }
        // An indented line with no element before it has nothing to join and starts one itself.
        if ((line[0] == ' ' || line[0] == '\t') && !elements.empty()) {
            elements.back().message.append("\n").append(line);
            continue;
        }
        FreeElement element{"error", line};
        for (const FreePrefix& row : FREE_PREFIXES) {
            if (line.size() >= row.prefix.size() && line.compare(0, row.prefix.size(), row.prefix) == 0) {
                element.severity = row.severity;
                if (row.removed) {
                    element.message = line.substr(row.prefix.size());
                }
                break;
            }
        }
        elements.push_back(std::move(element));
    }
    return elements;
}

}  // namespace

void DiagnosticTranscript::freeText(std::string_view text) {
    if (text.empty() || m_suppressing) {
        return;
    }
    // Consecutive writes share a segment, so a line that arrives in pieces is classified as a
    // whole.
    if (m_segments.empty() || m_segments.back().kind == Segment::Kind::Structured) {
        m_segments.push_back(Segment{});
    }
    m_segments.back().text.append(text);
}

void DiagnosticTranscript::structured(std::ostream& out, std::string_view header, const Diagnostics& diagnostics) {
    record(out, renderDiagnosticsText(header, diagnostics), diagnostics);
}

void DiagnosticTranscript::record(std::ostream& out, std::string_view text, const Diagnostics& diagnostics) {
    m_suppressing = true;
    out << text;
    // The flush belongs inside the flagged stretch: text still buffered in the stream must not
    // reach freeText after the flag is down.
    out.flush();
    m_suppressing = false;
    Segment segment;
    segment.kind = Segment::Kind::Structured;
    segment.diagnostics = diagnostics;
    m_segments.push_back(std::move(segment));
}

std::string DiagnosticTranscript::text() const {
    std::string all;
    for (const Segment& segment : m_segments) {
        if (segment.kind == Segment::Kind::FreeText) {
            all += segment.text;
        }
    }
    return all;
}

namespace {

// The document's members come in the order its readers know, not in byte order of their names,
// so it is put together here and its texts are written by the JSON writer.
void appendText(std::string& out, std::string_view text) {
    json::JsonWriter writer(text.size() + 2);
    writer.string(text);
    out += writer.take();
}

void appendEntry(std::string& out, std::string_view severity, const std::int32_t* code, std::string_view message,
                 const Span* location) {
    // An opening bracket as the last character means the array is still empty, so no comma is due;
    // a finished entry ends in a brace.
    out += out.back() == '[' ? "{\"severity\":" : ",{\"severity\":";
    appendText(out, severity);
    out += ",\"code\":";
    out += code != nullptr ? std::to_string(*code) : std::string("null");
    out += ",\"message\":";
    appendText(out, message);
    if (location != nullptr) {
        out += ",\"location\":{";
        // A location without a file name still gives its line and column.
        if (!location->file.empty()) {
            out += "\"file\":";
            appendText(out, location->file.str());
            out += ',';
        }
        out += "\"line\":" + std::to_string(location->startLine) + ",\"column\":" + std::to_string(location->startCol) + '}';
    }
    out += '}';
}

}  // namespace

std::string DiagnosticTranscript::toJson(std::int32_t exitCode) const {
    std::string out = "{\"formatVersion\":1,\"exitCode\":" + std::to_string(exitCode) + ",\"diagnostics\":[";
    for (const Segment& segment : m_segments) {
        if (segment.kind == Segment::Kind::Structured) {
            for (const Diagnostic& diagnostic : segment.diagnostics) {
                const std::int32_t code = codeNumber(diagnostic.code);
                // Only the first span can become the location, and a start line of 0 counts as no
                // position.
                const bool located = !diagnostic.spans.empty() && diagnostic.spans.front().startLine != 0;
                appendEntry(out, severityText(diagnostic.severity), &code, diagnostic.message,
                            located ? &diagnostic.spans.front() : nullptr);
            }
            continue;
        }
        for (const FreeElement& element : classifyFreeText(segment.text)) {
            appendEntry(out, element.severity, nullptr, element.message, nullptr);
        }
    }
    out += "]}";
    return out;
}

std::string renderDiagnosticsJson(const DiagnosticTranscript& transcript, std::int32_t exitCode) {
    return transcript.toJson(exitCode);
}

}  // namespace stvcc
