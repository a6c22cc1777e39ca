// The graph readers over a request's document.
#include "stvcc/server/GraphDocumentReader.h"

#include "stvcc/adapters/editor/EditorGraphConverter.h"
#include "stvcc/json/LibraryJson.h"

namespace stvcc::server {

adapters::editor::FromFlowGraphResult readGraphDocument(GraphDocument document, const json::Value& graph,
                                                        const schema::Schema& schema) {
    // The readers still take the JSON library's value: the document is converted here, and only
    // here, until they read the request's document themselves. A graph document nests at most two
    // levels less than the request the reader let through, so no depth check is needed.
    const nlohmann::json value = json::toLibraryJson(graph);
    if (document == GraphDocument::Editor) {
        return adapters::editor::EditorGraphConverter().fromEditorGraphDocument(value, schema);
    }
    return adapters::editor::FlowGraphConverter(schema).fromFlowGraphDocument(value);
}

}  // namespace stvcc::server
