// Fuzzes the editor-graph import with arbitrary text: it may refuse only through diagnostics, and
// a program it reads without error exports in both modes as documents that read back without a
// shape error.
// Build: scripts/build.sh fuzz, then run build/fuzz/stvcc_editor_graph_fuzzer tests/fuzz/editor/editor-graph-corpus
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "stvcc/adapters/editor/DocumentInput.h"
#include "stvcc/adapters/editor/EditorGraphConverter.h"
#include "tests/stvcc/twc/BuiltInSchema.h"

using namespace stvcc;
using namespace stvcc::adapters::editor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const EditorGraphConverter converter;
    const auto& schema = twc::testing::builtInSchema();
    const FromFlowGraphResult read = converter.fromEditorGraph(std::string(reinterpret_cast<const char*>(data), size), schema);
    if (!read.ok) return 0;
    for (const EditorGraphMode mode : {EditorGraphMode::Structured, EditorGraphMode::Flat}) {
        const ToEditorGraphResult written = converter.toEditorGraph(read.program, mode);
        // What the writers produce always has the document's shape.
        for (const auto& diagnostic : converter.fromEditorGraph(written.graphJson, schema).diagnostics) {
            if (!diagnostic.path.empty()) std::abort();
        }
    }
    return 0;
}
