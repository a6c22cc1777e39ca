// The result objects of the methods.
#include "stvcc/server/ResultJson.h"

#include <utility>

#include "stvcc/server/DiagnosticsJson.h"

namespace stvcc::server {

namespace {

// A template because the callers pass both a span and fixed arrays of different lengths. An empty
// range writes an empty array.
template <typename Texts>
void writeTexts(json::JsonWriter& out, const Texts& texts) {
    out.beginArray();
    for (const auto& text : texts) out.string(text);
    out.endArray();
}

}  // namespace

void writeInitializeResult(json::JsonWriter& out, const ServerIdentity& identity,
                           std::span<const std::string_view> commands) {
    // Members go out in byte order, here and in the other results. Nothing in these functions
    // sorts them, so a new member has to be put at its place by hand.
    out.beginObject();
    out.key("commands");
    writeTexts(out, commands);
    out.key("editorGraphVersion");
    out.integer(identity.editorGraphVersion);
    out.key("protocolVersion");
    out.string(identity.protocolVersion);
    out.endObject();
}

void writeServerInfoResult(json::JsonWriter& out, const ServerIdentity& identity) {
    out.beginObject();
    out.key("capabilities");
    out.beginObject();
    out.key("formatTwc");
    out.boolean(true);
    out.key("graphKinds");
    writeTexts(out, identity.graphKinds);
    out.key("graphModes");
    writeTexts(out, identity.graphModes);
    // All of these flags are true, and their names sort after "graphModes", so the loop carries on
    // the order of the members above. A new flag belongs at its sorted place in the list.
    for (const char* flag :
         {"parseToEditorGraph", "printFromEditorGraph", "readonlyGraph", "scriptParams", "structuredEditing", "validateTwc"}) {
        out.key(flag);
        out.boolean(true);
    }
    out.endObject();
    out.key("editorGraphVersion");
    out.integer(identity.editorGraphVersion);
    out.key("profileVersion");
    out.string(identity.profileVersion);
    out.key("protocolVersion");
    out.string(identity.protocolVersion);
    out.key("readonlyGraphVersion");
    out.integer(identity.readonlyGraphVersion);
    out.endObject();
}

void writeValidateResult(json::JsonWriter& out, const ValidateResult& result) {
    out.beginObject();
    out.key("diagnostics");
    writeDiagnostics(out, result.diagnostics);
    out.endObject();
}

void writeFormatResult(json::JsonWriter& out, const FormatResult& result) {
    out.beginObject();
    out.key("diagnostics");
    writeDiagnostics(out, result.diagnostics);
    out.key("fallback");
    writeFallbacks(out, result.fallbacks);
    out.key("fullyStructured");
    out.boolean(result.fullyStructured);
    out.key("ok");
    out.boolean(result.ok);
    // The decision rests on `ok` and not on whether the text is empty, since the text is also set
    // when printing ran but the result did not pass.
    if (result.ok) {
        out.key("twc");
        out.string(result.text);
    }
    out.endObject();
}

void writeGraphResult(json::JsonWriter& out, GraphResult&& result) {
    out.beginObject();
    out.key("diagnostics");
    writeDiagnostics(out, result.diagnostics);
    out.key("editable");
    out.boolean(result.editable);
    // No document means no "graph" member at all. Writing the empty text raw would leave the key
    // without a value and break the answer's JSON.
    if (!result.graphJson.empty()) {
        out.key("graph");
        // The graph is already JSON text, so it goes in as it stands; out.string() would quote and
        // escape it into a string value. `result.graphJson` must not be read after this line, and
        // the test for emptiness therefore comes before it.
        out.adoptRaw(std::move(result.graphJson));
    }
    // Tested apart from the graph, so a kind that is known is sent even when no document was made.
    if (!result.graphKind.empty()) {
        out.key("graphKind");
        out.string(result.graphKind);
    }
    out.endObject();
}

void writeCheckStructureResult(json::JsonWriter& out, const CheckStructureResult& result) {
    out.beginObject();
    out.key("diagnostics");
    writeDiagnostics(out, result.diagnostics);
    out.key("fallback");
    writeFallbacks(out, result.fallbacks);
    out.key("fullyStructured");
    out.boolean(result.fullyStructured);
    out.key("violations");
    // The array is written even without violations, so a client finds "violations" in every
    // result.
    out.beginArray();
    for (const CheckStructureResult::Violation& violation : result.violations) {
        out.beginObject();
        out.key("message");
        out.string(violation.message);
        // An empty node id leaves the member out instead of sending "". Its place between
        // "message" and "type" keeps the byte order within the violation.
        if (!violation.nodeId.empty()) {
            out.key("nodeId");
            out.string(violation.nodeId);
        }
        out.key("type");
        out.string(violation.type);
        out.endObject();
    }
    out.endArray();
    out.endObject();
}

}  // namespace stvcc::server
