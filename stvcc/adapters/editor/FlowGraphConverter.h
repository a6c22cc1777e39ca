// The flow-graph document of the editor's node view: writing and reading.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "stvcc/Diagnostic.h"
#include "stvcc/adapters/editor/EditorJson.h"
#include "stvcc/ast/Program.h"
#include "stvcc/json/Document.h"
#include "stvcc/schema/Schema.h"

// The flow-graph document of the editor's node view: every trigger and step a node, the control
// flow a list of edges, the declarations in "meta".
namespace stvcc::adapters::editor {

// The document's name in messages ("Invalid FlowGraph JSON: ...").
inline constexpr std::string_view FLOW_GRAPH_DOCUMENT = "FlowGraph";

// A goto, branch or alias label the writer cannot lead anywhere.
inline constexpr int FLOW_LABEL_CODE = 108;
// Two nodes of one document with the same id: the edges cannot tell them apart.
inline constexpr int DUPLICATE_NODE_ID_CODE = 510;
// A float parameter with an integral value in a field that takes no float: the document gives it
// back as an integer.
inline constexpr int FLOAT_KIND_LOST_CODE = 515;
// A jump at the start of a chain without trigger: no node flows into it, so no edge shows it.
inline constexpr int UNSHOWN_JUMP_CODE = 516;

struct ToFlowGraphResult {
    std::string graphJson;  // empty after a failure
    // After a failure exactly the one error; after success the warnings about what the document
    // cannot keep.
    std::vector<Diagnostic> diagnostics;
};

// Converts between programs and flow-graph documents. Holds only the schema, which it reads to
// choose node types and what each field takes of a number; the schema must outlive the converter.
class FlowGraphConverter {
public:
    explicit FlowGraphConverter(const schema::Schema& schema) : m_schema(schema) {}

    // The size of the program's text, from which the document's size is foreseen and reserved at
    // once; none by default.
    void setSourceSize(std::size_t bytes) { m_sourceBytes = bytes; }

    // The program flattened chain by chain into nodes and edges. An unresolvable label stops the
    // conversion with error 108 and no document; so does text that is not valid UTF-8 (error 511).
    ToFlowGraphResult toFlowGraph(const ast::Program& program) const;

    // The program of a document: declarations from "meta", each chain's steps as a flat list in
    // walk order carrying their node ids, and its edges as the chain's explicit edge list. Any
    // text yields a result; what cannot be read is reported (511 for text that is not JSON or a
    // value of the wrong JSON type, 510 for a duplicate node id) and leaves `ok` false.
    FromFlowGraphResult fromFlowGraph(const std::string& text) const;
    // The same for a document already read as a JSON value (the server's request holds one).
    FromFlowGraphResult fromFlowGraphDocument(const json::Value& document) const;

private:
    const schema::Schema& m_schema;
    std::size_t m_sourceBytes = 0;
};

}  // namespace stvcc::adapters::editor
