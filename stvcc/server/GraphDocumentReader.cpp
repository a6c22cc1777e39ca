// The graph readers over a request's document.
#include "stvcc/server/GraphDocumentReader.h"

#include "stvcc/adapters/editor/EditorGraphConverter.h"

namespace stvcc::server {

adapters::editor::FromFlowGraphResult readGraphDocument(GraphDocument document, const json::Value& graph,
                                                        const schema::Schema& schema) {
    // The readers read the request's own document; a graph nests at most two levels less than the
    // request the reader let through, so no depth check is needed.
    if (document == GraphDocument::Editor) {
        return adapters::editor::EditorGraphConverter().fromEditorGraphDocument(graph, schema);
    }
    return adapters::editor::FlowGraphConverter(schema).fromFlowGraphDocument(graph);
}

}  // namespace stvcc::server
