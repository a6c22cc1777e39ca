// The editor-graph document's text: declarations, pages and chains in key order.
#include "stvcc/adapters/editor/EditorGraphWriting.h"

#include <optional>

#include "stvcc/adapters/editor/EditorGraphDocument.h"
#include "stvcc/adapters/editor/EditorJson.h"
#include "stvcc/adapters/editor/EditorValueText.h"
#include "stvcc/ast_utils/InlinedLiteralConsts.h"

namespace stvcc::adapters::editor {

// Streams the document in one pass. The keys are put in byte order by hand ("meta", "name",
// "pages", "version" inside "program"), so a new member has to be inserted at its sorted place.
std::string writeEditorGraph(const ast::Program& program, std::vector<Diagnostic>& diagnostics,
                             const ChainStepsWriter& writeSteps, std::size_t expectedBytes) {
    // Collected once and handed to the meta, steps and trigger writers, so that all of them leave
    // out the same constants.
    const std::set<std::string> inlined = ast_utils::collectInlinedLiteralConsts(program);
    json::JsonWriter out(expectedBytes, json::JsonWriter::InvalidUtf8::Refuse);
    out.beginObject();
    out.key("program");
    out.beginObject();
    writeEditorMeta(out, program, inlined);
    out.key("name");
    out.string(program.name);
    out.key("pages");
    out.beginArray();
    for (std::size_t pi = 0; pi < program.pages.size(); ++pi) {
        const ast::Page& page = program.pages[pi];
        out.beginObject();
        out.key("chains");
        out.beginArray();
        for (std::size_t ci = 0; ci < page.chains.size(); ++ci) {
            const ast::Chain& chain = page.chains[ci];
            std::optional<std::string> triggerId;
            // A chain whose trigger has no event gets no "trigger" member, and its steps writer
            // receives null for the id.
            if (!chain.trigger.event.empty()) {
                reportReservedTriggerParams(chain.trigger, chain.name, diagnostics);
                // Worked out before the steps are written, so the steps writer and writeTrigger
                // use the same id.
                triggerId = triggerEditorId(chain.trigger, page.name, chain.name);
            }
            out.beginObject();
            // The writer adds to the chain object that is open here and must leave it open.
            writeSteps({out, chain, pi, ci, page.name, triggerId ? &*triggerId : nullptr, inlined});
            if (triggerId) {
                out.key("trigger");
                writeTrigger(out, chain.trigger, *triggerId, inlined);
            }
            out.endObject();
        }
        out.endArray();
        out.key("name");
        out.string(page.name);
        out.endObject();
    }
    out.endArray();
    out.key("version");
    out.integer(program.version);
    out.endObject();
    out.key("version");
    out.integer(EDITOR_GRAPH_VERSION);
    out.endObject();
    return out.take();
}

}  // namespace stvcc::adapters::editor
