// Fuzzes the readers of an editor document's meta object (declarations and meta.config) with
// arbitrary text: they may refuse, but only through diagnostics or DocumentShapeError, and what
// the meta.config reader accepts must read back the same after writing.
// Build: scripts/build.sh fuzz, then run build/fuzz/stvcc_editor_meta_fuzzer tests/fuzz/editor/corpus
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "stvcc/adapters/editor/ConfigJson.h"
#include "stvcc/adapters/editor/DocumentInput.h"
#include "stvcc/adapters/editor/EditorGraphDocument.h"
#include "stvcc/adapters/editor/EditorJson.h"
#include "tests/stvcc/adapters/editor/DeclarationTexts.h"

using namespace stvcc;
using namespace stvcc::adapters::editor;
using namespace stvcc::adapters::editor::testing;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<Diagnostic> diagnostics;
    const auto parsed = readDocumentText(std::string(reinterpret_cast<const char*>(data), size), "meta", diagnostics);
    if (!parsed) return 0;
    const json::Value document = parsed->root();

    if (auto config = configFromJson(document, diagnostics)) {
        const std::string written = configText(*config);
        std::vector<Diagnostic> again;
        const auto rereadDocument = readDocumentText(written, "meta", again);
        if (!rereadDocument) std::abort();
        auto reread = configFromJson(rereadDocument->root(), again);
        if (!reread || configText(*reread) != written) std::abort();
    }

    ast::Program program;
    try {
        readMetaDeclarations(document, "meta", program, diagnostics);
        (void)metaText(program);
    } catch (const DocumentShapeError&) {
    }
    return 0;
}
