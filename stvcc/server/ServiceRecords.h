// The records the editor service takes and returns: no JSON in them beyond a graph's own text.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "stvcc/Diagnostic.h"
#include "stvcc/SymbolTable.h"
#include "stvcc/adapters/editor/EditorGraphConverter.h"
#include "stvcc/ast/Program.h"
#include "stvcc/twc/printer/VerifiedPrint.h"

namespace stvcc::server {

// How a program source is encoded: program text, or a Base64 container.
enum class SourceFormat { Twc = 0, Tws = 1 };

// How far a pipeline goes.
enum class PipelineStage { Parse = 0, AstPasses = 1, GraphChecks = 2 };

// A program source read and checked to a stage.
struct PipelineResult {
    bool ok = false;
    ast::Program program;
    SymbolTable symbols;
    Diagnostics diagnostics;
    // The source was not read into a program (syntax, undecodable container, key, schema).
    bool parseFailed = false;
    // A validator reported an error.
    bool hasErrors = false;
};

struct ValidateResult {
    Diagnostics diagnostics;
};

// A program printed as text: the outcome of "formatTwc" and of the graph print methods.
struct FormatResult {
    // Printed, verified, and no error among all diagnostics of the request.
    bool ok = false;
    // Set whenever printing ran; sent only when ok.
    std::string text;
    // The steps before printing, then the print's own.
    Diagnostics diagnostics;
    // Ok and no chain fell back to goto form.
    bool fullyStructured = false;
    // The chains printed in goto form; filled only when ok.
    std::vector<twc::TwcFallback> fallbacks;
};

// A program as a graph document: editable, its kind, the document's compact text (in the form of
// the answers: members in byte order), the diagnostics.
using GraphResult = adapters::editor::ToEditorGraphResult;

// Whether a flow graph prints as structured text, and what stands in the way.
struct CheckStructureResult {
    struct Violation {
        // "parse_error", "print_error" or "unstructured_control_flow".
        std::string type;
        // The editor node concerned; the check names none.
        std::string nodeId;
        std::string message;
    };
    bool fullyStructured = true;
    std::vector<Violation> violations;
    std::vector<twc::TwcFallback> fallbacks;
    // The reader's, then the printer's.
    Diagnostics diagnostics;
};

// What the server announces of itself; constants of the build.
struct ServerIdentity {
    std::string_view protocolVersion = "1.2.0";
    std::int32_t editorGraphVersion = 1;
    std::string_view profileVersion = "1.0.0";
    std::int32_t readonlyGraphVersion = 1;
    std::array<std::string_view, 3> graphKinds{"structured", "readonly", "flat"};
    std::array<std::string_view, 2> graphModes{"structured", "flat"};
};

// The editor profile: the identity and the schema the service holds, if any (a schema whose
// catalogue failed is still held and still described).
struct EditorProfile {
    ServerIdentity identity;
    const schema::Schema* schema = nullptr;
};

}  // namespace stvcc::server
