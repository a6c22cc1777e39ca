// The editor-graph document: a program written in structured or flat mode, and read back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "stvcc/Diagnostic.h"
#include "stvcc/adapters/editor/EditorJson.h"
#include "stvcc/ast/Program.h"
#include "stvcc/cfg/structure/FlowTrace.h"
#include "stvcc/json/Document.h"
#include "stvcc/ports/ICfgLowering.h"
#include "stvcc/schema/Schema.h"

namespace stvcc::adapters::editor {

// Structured writes conditions, loops, break and continue found in each chain's control-flow
// graph; flat writes steps, labels and jumps as the program stores them. Any value other than
// Flat is taken as Structured.
enum class EditorGraphMode : std::int32_t { Structured = 0, Flat = 1 };

struct ToEditorGraphResult {
    // Whether the editor may edit the document; every conversion sets it.
    bool editable = false;
    // "structured" or "flat".
    std::string graphKind;
    std::string graphJson;
    std::vector<Diagnostic> diagnostics;
};

// Warning: the lowering's node-to-step mapping is incomplete.
inline constexpr int MAPPING_INTEGRITY_CODE = 500;
// Warning: a chain whose structured form would read back with another flow is written flat.
inline constexpr int STRUCTURED_FALLBACK_CODE = 515;
// Error: the root "version" of an editor graph is not 1.
inline constexpr int UNSUPPORTED_VERSION_CODE = 507;
// Warning: a placement id used more than once in an editor graph.
inline constexpr int DUPLICATE_PLACEMENT_ID_CODE = 510;

// Whether a lowering's chain graphs and its node-to-step map agree, tallied chain by chain: every
// node has an entry, and the map holds no other.
class MappingIntegrity {
public:
    // A chain's nodes, looked up in the map that holds them.
    void addChain(const cfg::ChainGraph& graph, const std::unordered_map<std::string, const ast::Step*>& nodeToStep);
    // Entries of a node-to-step map.
    void addMapped(std::size_t entries) { m_mapped += entries; }
    // True when they agree; otherwise appends one warning 500 (the first unmapped node, or the
    // counts) and returns false.
    bool report(std::vector<Diagnostic>& diagnostics) const;

private:
    std::optional<std::string> m_unmapped;
    std::size_t m_nodes = 0;
    std::size_t m_mapped = 0;
};

// Turns programs into the editor's documents and editor graphs back into programs. Keeps no state
// between calls apart from its two fields, so one converter serves any number of conversions.
class EditorGraphConverter {
public:
    EditorGraphConverter() = default;
    // The lowering belongs to the caller and must outlive every call that uses it.
    explicit EditorGraphConverter(ports::ICfgLoweringWithMappings* lowering) : m_lowering(lowering) {}

    void setAvailableAnchorBlocks(const std::vector<std::string>& blocks) { m_availableAnchorBlocks = blocks; }
    const std::vector<std::string>& availableAnchorBlocks() const { return m_availableAnchorBlocks; }
    ports::ICfgLoweringWithMappings* lowering() const { return m_lowering; }
    // The size of the program's text, from which the document's size is foreseen and reserved at
    // once; none by default.
    void setSourceSize(std::size_t bytes) { m_sourceBytes = bytes; }
    // Where the structured writer's loop analysis writes its trace lines; none by default.
    void setFlowTrace(const cfg::FlowTrace& trace) { m_trace = trace; }

    // The editor-graph document of the program. Structured mode lowers the program with mappings
    // (the converter's lowering, or else chain by chain as each is written) and reports the
    // lowering's diagnostics, the integrity warning and the structured writer's own. A string that is not
    // valid UTF-8 throws the JSON library's type error.
    ToEditorGraphResult toEditorGraph(const ast::Program& program, EditorGraphMode mode) const;

    // True when every node of every chain graph has an entry in nodeToStep and the map holds no
    // other entries; otherwise appends one warning 500 and returns false.
    static bool validateMappingIntegrity(const ports::LoweringWithMappingsResult& lowered,
                                         std::vector<Diagnostic>& diagnostics);

    // The structured document, written from the program's own step lists with the loops and jumps
    // of each chain's graph. Appends the loop analysis' diagnostics and one warning 515 per chain
    // that is written flat because its structured form would not read back to the same flow.
    std::string buildStructuredGraphFromCfg(const ast::Program& program, const ports::LoweringWithMappingsResult& lowered,
                                            std::vector<Diagnostic>& diagnostics) const;

    // The same document with each chain lowered just before it is written and dropped after, so
    // the whole program's graph is never held. The lowering's warnings and the integrity warning
    // go to `loweringDiagnostics`, the writer's own to `diagnostics`.
    std::string buildStructuredGraphChainByChain(const ast::Program& program,
                                                 std::vector<Diagnostic>& loweringDiagnostics,
                                                 std::vector<Diagnostic>& diagnostics) const;

    // The editor-graph document in flat mode: steps, labels and jumps as the program stores them.
    // Reports only trigger parameters the document cannot hold; a string that is not valid UTF-8
    // throws the JSON library's type error.
    std::string buildFlatGraph(const ast::Program& program, std::vector<Diagnostic>& diagnostics) const;

    // The program of an editor-graph document, read with the given schema (for the inline integer
    // checks) or with the built-in one. Any text gives a result: problems are diagnostics, and
    // `ok` is false when one of them is an error.
    FromFlowGraphResult fromEditorGraph(const std::string& text) const;
    FromFlowGraphResult fromEditorGraph(const std::string& text, const schema::Schema& schema) const;
    // The same for a document already read as a JSON value (the server's request holds one).
    FromFlowGraphResult fromEditorGraphDocument(const json::Value& document, const schema::Schema& schema) const;

    // The read-only overview: one node per trigger and top-level step, "next" and "goto" edges.
    std::string buildReadonlyGraph(const ast::Program& program) const;

private:
    // The document's likely size in the mode, from the program text's.
    std::size_t expectedBytes(EditorGraphMode mode) const;

    ports::ICfgLoweringWithMappings* m_lowering = nullptr;
    std::size_t m_sourceBytes = 0;
    // The first name is the block of the anchor step the import appends for a trailing label.
    std::vector<std::string> m_availableAnchorBlocks{"nop", "return"};
    cfg::FlowTrace m_trace;
};

}  // namespace stvcc::adapters::editor
