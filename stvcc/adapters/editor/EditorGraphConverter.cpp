// A program to the editor-graph document and the checks of the lowering behind it.
#include "stvcc/adapters/editor/EditorGraphConverter.h"

#include <iterator>

#include "stvcc/json/JsonWriter.h"

namespace stvcc::adapters::editor {
namespace {

Diagnostic integrityWarning(std::string detail) {
    return Diagnostic(Severity::Warning, MAPPING_INTEGRITY_CODE, "CFG mapping integrity: " + std::move(detail),
                      DiagnosticCategory::Editor);
}

}  // namespace

void MappingIntegrity::addChain(const cfg::ChainGraph& graph, const std::unordered_map<std::string, const ast::Step*>& nodeToStep) {
    m_nodes += graph.nodes.size();
    if (m_unmapped) return;
    for (const cfg::Node& node : graph.nodes) {
        if (nodeToStep.count(node.id) == 0) {
            m_unmapped = node.id;
            return;
        }
    }
}

bool MappingIntegrity::report(std::vector<Diagnostic>& diagnostics) const {
    if (m_unmapped) {
        diagnostics.push_back(integrityWarning("node '" + *m_unmapped +
                                               "' has no Step* mapping; falling back to flat AST steps"));
        return false;
    }
    if (m_mapped != m_nodes) {
        diagnostics.push_back(integrityWarning("nodeStepMapping size (" + std::to_string(m_mapped) +
                                               ") differs from total nodes (" + std::to_string(m_nodes) +
                                               "); falling back to flat AST steps"));
        return false;
    }
    return true;
}

std::size_t EditorGraphConverter::expectedBytes(EditorGraphMode mode) const {
    // Documents run at up to about 7.2 (structured) and 5.3 (flat) times their program's text;
    // one that outgrows the guess grows as any string does, and room reserved but never written
    // takes no memory.
    return json::foreseenSize(m_sourceBytes, mode == EditorGraphMode::Flat ? 6 : 8);
}

ToEditorGraphResult EditorGraphConverter::toEditorGraph(const ast::Program& program, EditorGraphMode mode) const {
    ToEditorGraphResult result;
    if (mode == EditorGraphMode::Flat) {
        result.graphJson = buildFlatGraph(program, result.diagnostics);
        result.editable = true;
        result.graphKind = "flat";
        return result;
    }
    if (m_lowering == nullptr) {
        // The lowering's warnings and the integrity check come before the writer's own, as when
        // the whole program is lowered first.
        std::vector<Diagnostic> written;
        result.graphJson = buildStructuredGraphChainByChain(program, result.diagnostics, written);
        result.diagnostics.insert(result.diagnostics.end(), std::make_move_iterator(written.begin()),
                                  std::make_move_iterator(written.end()));
    } else {
        const ports::LoweringWithMappingsResult lowered = m_lowering->lowerWithMappings(program);
        result.diagnostics = lowered.diagnostics;
        validateMappingIntegrity(lowered, result.diagnostics);
        result.graphJson = buildStructuredGraphFromCfg(program, lowered, result.diagnostics);
    }
    result.editable = true;
    result.graphKind = "structured";
    return result;
}

bool EditorGraphConverter::validateMappingIntegrity(const ports::LoweringWithMappingsResult& lowered,
                                                    std::vector<Diagnostic>& diagnostics) {
    MappingIntegrity integrity;
    for (const cfg::ChainGraph& chain : lowered.graph.chains) integrity.addChain(chain, lowered.nodeToStep);
    integrity.addMapped(lowered.nodeToStep.size());
    return integrity.report(diagnostics);
}

}  // namespace stvcc::adapters::editor
