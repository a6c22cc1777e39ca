// The transcript of what a run reported on standard error, rendered as text or as one JSON document.
#include "stvcc/cli/DiagnosticTranscript.h"

#include <nlohmann/json.hpp>

#include "stvcc/cli/DiagnosticsText.h"

namespace stvcc {

namespace {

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

struct FreeElement {
    std::string severity;
    std::string message;
};

bool blankLine(const std::string& line) {
    return line.find_first_not_of(" \t") == std::string::npos;
}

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
        if (blankLine(line)) {
            continue;
        }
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

std::string DiagnosticTranscript::toJson(std::int32_t exitCode) const {
    using Json = nlohmann::ordered_json;
    Json document = Json::object();
    document["formatVersion"] = 1;
    document["exitCode"] = exitCode;
    Json entries = Json::array();
    for (const Segment& segment : m_segments) {
        if (segment.kind == Segment::Kind::Structured) {
            for (const Diagnostic& diagnostic : segment.diagnostics) {
                Json entry = Json::object();
                entry["severity"] = severityText(diagnostic.severity);
                entry["code"] = codeNumber(diagnostic.code);
                entry["message"] = diagnostic.message;
                if (!diagnostic.spans.empty() && diagnostic.spans.front().startLine != 0) {
                    const Span& span = diagnostic.spans.front();
                    Json location = Json::object();
                    if (!span.file.empty()) {
                        location["file"] = span.file;
                    }
                    location["line"] = span.startLine;
                    location["column"] = span.startCol;
                    entry["location"] = std::move(location);
                }
                entries.push_back(std::move(entry));
            }
            continue;
        }
        for (FreeElement& element : classifyFreeText(segment.text)) {
            Json entry = Json::object();
            entry["severity"] = element.severity;
            entry["code"] = nullptr;
            entry["message"] = std::move(element.message);
            entries.push_back(std::move(entry));
        }
    }
    document["diagnostics"] = std::move(entries);
    return document.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string renderDiagnosticsJson(const DiagnosticTranscript& transcript, std::int32_t exitCode) {
    return transcript.toJson(exitCode);
}

}  // namespace stvcc
