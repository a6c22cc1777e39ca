// A program to the editor-graph document and the checks of the lowering behind it.
#include "stvcc/adapters/editor/EditorGraphConverter.h"

#include "stvcc/cfg/CfgLowering.h"

namespace stvcc::adapters::editor {
namespace {

Diagnostic integrityWarning(std::string detail) {
    return Diagnostic(Severity::Warning, MAPPING_INTEGRITY_CODE, "CFG mapping integrity: " + std::move(detail),
                      DiagnosticCategory::Editor);
}

}  // namespace

ToEditorGraphResult EditorGraphConverter::toEditorGraph(const ast::Program& program, EditorGraphMode mode) const {
    ToEditorGraphResult result;
    if (mode == EditorGraphMode::Flat) {
        result.graphJson = buildFlatGraph(program, result.diagnostics);
        result.editable = true;
        result.graphKind = "flat";
        return result;
    }
    CfgLowering ownLowering;
    ports::ICfgLoweringWithMappings& lowering = m_lowering != nullptr ? *m_lowering : ownLowering;
    const ports::LoweringWithMappingsResult lowered = lowering.lowerWithMappings(program);
    result.diagnostics = lowered.diagnostics;
    validateMappingIntegrity(lowered, result.diagnostics);
    result.graphJson = buildStructuredGraphFromCfg(program, lowered, result.diagnostics);
    result.editable = true;
    result.graphKind = "structured";
    return result;
}

bool EditorGraphConverter::validateMappingIntegrity(const ports::LoweringWithMappingsResult& lowered,
                                                    std::vector<Diagnostic>& diagnostics) {
    std::size_t total = 0;
    for (const cfg::ChainGraph& chain : lowered.graph.chains) {
        for (const cfg::Node& node : chain.nodes) {
            if (lowered.nodeToStep.count(node.id) == 0) {
                diagnostics.push_back(integrityWarning("node '" + node.id +
                                                       "' has no Step* mapping; falling back to flat AST steps"));
                return false;
            }
        }
        total += chain.nodes.size();
    }
    if (lowered.nodeToStep.size() != total) {
        diagnostics.push_back(integrityWarning("nodeStepMapping size (" + std::to_string(lowered.nodeToStep.size()) +
                                               ") differs from total nodes (" + std::to_string(total) +
                                               "); falling back to flat AST steps"));
        return false;
    }
    return true;
}

}  // namespace stvcc::adapters::editor
