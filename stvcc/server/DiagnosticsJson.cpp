// Diagnostics, spans and fallbacks as answer JSON.
#include "stvcc/server/DiagnosticsJson.h"

#include <string>

namespace stvcc::server {

namespace {

// A span: its file when named, lines and columns always, byte offsets when either is set.
void writeSpan(json::JsonWriter& out, const Span& span) {
    // One offset that is set brings in both: a span from byte 0 to 5 writes startByte 0 as well,
    // while two zeros leave both members out.
    const bool bytes = span.startByte != 0 || span.endByte != 0;
    out.beginObject();
    // Members are written in byte order of their names, which is why the two offsets sit in
    // separate branches; a new member has to go in at its sorted place.
    if (bytes) {
        out.key("endByte");
        out.unsignedInteger(span.endByte);
    }
    out.key("endCol");
    out.unsignedInteger(span.endCol);
    out.key("endLine");
    out.unsignedInteger(span.endLine);
    if (!span.file.empty()) {
        out.key("file");
        out.string(span.file.str());
    }
    if (bytes) {
        out.key("startByte");
        out.unsignedInteger(span.startByte);
    }
    out.key("startCol");
    out.unsignedInteger(span.startCol);
    out.key("startLine");
    out.unsignedInteger(span.startLine);
    out.endObject();
}

// Fixes, node ids and path are left out when empty, whereas spans is written even as an empty
// array, so a reader can rely on it being there.
void writeDiagnostic(json::JsonWriter& out, const Diagnostic& diagnostic) {
    out.beginObject();
    out.key("category");
    out.string(categoryText(diagnostic.category));
    out.key("code");
    // The number is not padded: 12 gives "E12".
    out.string("E" + std::to_string(codeNumber(diagnostic.code)));
    if (!diagnostic.fixes.empty()) {
        out.key("fixes");
        out.beginArray();
        for (const QuickFix& fix : diagnostic.fixes) {
            out.beginObject();
            out.key("description");
            out.string(fix.description);
            out.key("replacement");
            out.string(fix.replacement);
            out.endObject();
        }
        out.endArray();
    }
    out.key("message");
    out.string(diagnostic.message);
    if (!diagnostic.nodeIds.empty()) {
        out.key("nodeIds");
        out.beginArray();
        for (const NodeRef& node : diagnostic.nodeIds) {
            out.beginObject();
            out.key("id");
            out.string(node.id);
            // A node without a kind is written with its id alone.
            if (!node.kind.empty()) {
                out.key("kind");
                out.string(node.kind);
            }
            out.endObject();
        }
        out.endArray();
    }
    if (!diagnostic.path.empty()) {
        out.key("path");
        out.string(diagnostic.path);
    }
    out.key("severity");
    out.string(severityText(diagnostic.severity));
    out.key("spans");
    out.beginArray();
    for (const Span& span : diagnostic.spans) writeSpan(out, span);
    out.endArray();
    out.endObject();
}

}  // namespace

// Writes exactly one JSON value, in the order of the list, and an empty list as []; inside an
// object the caller therefore writes the key first.
void writeDiagnostics(json::JsonWriter& out, const Diagnostics& diagnostics) {
    out.beginArray();
    for (const Diagnostic& diagnostic : diagnostics) writeDiagnostic(out, diagnostic);
    out.endArray();
}

// Unlike a diagnostic's optional members, all four texts of a fallback are written even when
// empty, so each entry has the same shape.
void writeFallbacks(json::JsonWriter& out, const std::vector<twc::TwcFallback>& fallbacks) {
    out.beginArray();
    for (const twc::TwcFallback& fallback : fallbacks) {
        out.beginObject();
        out.key("chain");
        out.string(fallback.chain);
        out.key("detail");
        out.string(fallback.detail);
        out.key("page");
        out.string(fallback.page);
        out.key("reason");
        out.string(fallback.reason);
        out.endObject();
    }
    out.endArray();
}

}  // namespace stvcc::server
