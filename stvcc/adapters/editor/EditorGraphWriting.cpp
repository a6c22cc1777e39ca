#include "stvcc/adapters/editor/EditorGraphWriting.h"

#include "stvcc/adapters/editor/EditorGraphDocument.h"
#include "stvcc/adapters/editor/EditorJson.h"
#include "stvcc/adapters/editor/ReferenceHints.h"
#include "stvcc/ast_utils/InlinedLiteralConsts.h"

namespace stvcc::adapters::editor {

std::string writeEditorGraph(const ast::Program& program, std::vector<Diagnostic>& diagnostics,
                             const ChainStepsWriter& writeSteps) {
    Json programJson{{"name", program.name}, {"version", program.version}};
    Json meta = buildMetaJson(program);
    if (!meta.empty()) programJson["meta"] = std::move(meta);
    Json pages = Json::array();
    for (std::size_t pi = 0; pi < program.pages.size(); ++pi) {
        const ast::Page& page = program.pages[pi];
        Json chains = Json::array();
        for (std::size_t ci = 0; ci < page.chains.size(); ++ci) {
            const ast::Chain& chain = page.chains[ci];
            Json chainJson{{"name", chain.name}};
            if (!chain.trigger.event.empty()) {
                chainJson["trigger"] = buildTriggerJson(chain.trigger, page.name, chain.name, diagnostics);
            }
            writeSteps(chainJson, chain, pi, ci, page.name);
            chains.push_back(std::move(chainJson));
        }
        pages.push_back(Json{{"name", page.name}, {"chains", std::move(chains)}});
    }
    programJson["pages"] = std::move(pages);
    Json root{{"version", EDITOR_GRAPH_VERSION}, {"program", std::move(programJson)}};
    removeInlinedReferenceHints(root, ast_utils::collectInlinedLiteralConsts(program));
    return dumpDocument(root);
}

}  // namespace stvcc::adapters::editor
