// A graph document of a request read into a program: the one place the service hands the
// editor's documents to the graph readers.
#pragma once

#include "stvcc/adapters/editor/FlowGraphConverter.h"
#include "stvcc/json/Document.h"
#include "stvcc/schema/Schema.h"

namespace stvcc::server {

// The two graph documents the editor sends back.
enum class GraphDocument { Editor, Flow };

// The program of an editor graph or a flow graph, with the readers' diagnostics.
adapters::editor::FromFlowGraphResult readGraphDocument(GraphDocument document, const json::Value& graph,
                                                        const schema::Schema& schema);

}  // namespace stvcc::server
