// CfgLowering: lowers a validated program into chain graphs, with the node ids and their mappings.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "stvcc/ports/ICfgLowering.h"

namespace stvcc::adapters {

// "node_<page>_<chain>": the start of every node id of that chain, before "_" and the step path.
std::string nodeIdHead(std::uint64_t pageIndex, std::uint64_t chainIndex);

// Lowers a validated program to the graph model. Stateless: all state lives per call.
class CfgLowering : public ports::ICfgLowering, public ports::ICfgLoweringWithMappings {
public:
    cfg::Graph lower(const ast::Program& program) override;
    // The same graph from a program handed over: its declarations and chains are released once
    // lowered, so a large program and its graph are never both whole in memory. The program is
    // left without declarations or chains.
    cfg::Graph lower(ast::Program&& program);
    ports::LoweringWithMappingsResult lowerWithMappings(const ast::Program& program) override;

    // One chain lowered as the only chain of a program's one unnamed page would be, without the
    // program: its graph, its nodes' steps (pointing into the chain), its jumps to labels and the
    // lowering's warnings.
    struct LoneChain {
        cfg::ChainGraph graph;
        std::unordered_map<std::string, const ast::Step*> nodeToStep;
        std::vector<cfg::ExplicitJumpEdge> explicitJumps;
        std::vector<Diagnostic> diagnostics;
    };
    LoneChain lowerLoneChain(const ast::Chain& chain);
    // One chain of a program lowered as lowerWithMappings lowers it at its place (page `pageIndex`
    // named `pageName`, chain `chainIndex` of the page), without lowering the rest: a caller that
    // works chain by chain never holds the whole program's graph.
    LoneChain lowerChainAt(const ast::Chain& chain, std::uint64_t pageIndex, std::uint64_t chainIndex,
                           const std::string& pageName);
    // One chain's flow alone, to compare with another's: the graph lowerLoneChain makes, without
    // the nodes' editor ids and with every parameter's text left empty.
    cfg::ChainGraph lowerFlowOnly(const ast::Chain& chain);

private:
    struct MappingsContext {
        std::unordered_map<std::string, const ast::Step*> nodeToStep;
        std::unordered_map<std::string, std::string> labelToNode;
        std::vector<cfg::ExplicitJumpEdge> explicitJumps;
        std::vector<Diagnostic> diagnostics;
    };

    struct PendingLabelRef {
        std::string fromNode;
        std::string label;
        cfg::EdgeKind kind = cfg::EdgeKind::Next;
        std::uint8_t slot = 0;
    };

    struct ChainContext {
        std::uint64_t chainIndex = 0;
        std::string pageName;
        std::string chainName;
        // "node_<page>_<chain>", the start of every node id of the chain.
        std::string nodeIdHead;
        std::vector<cfg::Node> nodes;
        std::vector<cfg::Edge> edges;
        std::unordered_map<std::string, std::string> labels;
        std::vector<PendingLabelRef> pending;
        MappingsContext* mappings = nullptr;
        // Only the flow is asked for: no editor ids, no parameter texts.
        bool flowOnly = false;
        // Kept from step to step for their storage.
        cfg::ParamTexts::Builder paramTexts;
        std::string valueText;
    };

    // `release`: the program itself when it was handed over; its declarations and chains go once
    // the graph holds them.
    cfg::Graph lowerImpl(const ast::Program& program, MappingsContext* mappings, ast::Program* release = nullptr);
    cfg::ChainGraph lowerChain(const ast::Chain& chain, std::uint64_t pageIndex, std::uint64_t chainIndex,
                               const std::string& pageName, MappingsContext* mappings, bool flowOnly = false);
    std::string lowerSteps(const std::vector<ast::Step>& steps, ChainContext& context, const std::string& prefix,
                           const std::string& continuation);
    // The position of the step's node in context.nodes.
    std::size_t lowerStep(const ast::Step& step, ChainContext& context, const std::string& path);
    void lowerBranch(const ast::Branch& branch, const std::string& id, const std::string& path,
                     const std::string& next, cfg::EdgeKind kind, ChainContext& context);
    void jumpToLabel(ChainContext& context, const std::string& fromNode, const std::string& label, cfg::EdgeKind kind,
                     std::uint8_t slot);
    void resolveLabelReferences(ChainContext& context);
    static void addEdge(ChainContext& context, const std::string& from, const std::string& to, cfg::EdgeKind kind);
    // "node_<page>_<chain>" (the context's nodeIdHead), then "_<path>" for a non-empty path.
    static std::string generateNodeId(const ChainContext& context, const std::string& path);
};

}  // namespace stvcc::adapters
