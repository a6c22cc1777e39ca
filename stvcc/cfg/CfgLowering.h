#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "stvcc/ports/ICfgLowering.h"

namespace stvcc::adapters {

// Lowers a validated program to the graph model. Stateless: all state lives per call.
class CfgLowering : public ports::ICfgLowering, public ports::ICfgLoweringWithMappings {
public:
    cfg::Graph lower(const ast::Program& program) override;
    // The same graph from a program handed over: each chain's steps are released once lowered,
    // so a large program and its graph are never both whole in memory.
    cfg::Graph lower(ast::Program&& program);
    ports::LoweringWithMappingsResult lowerWithMappings(const ast::Program& program) override;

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
        std::uint64_t pageIndex = 0;
        std::uint64_t chainIndex = 0;
        std::string pageName;
        std::string chainName;
        // "node_<page>_<chain>_" and "<page name>|<chain name>|": what every node id and editor id
        // of the chain starts with.
        std::string idPrefix;
        std::string uiPrefix;
        std::string scratch;
        // The path of the step being lowered; a branch's steps extend it and cut it back.
        std::string path;
        std::vector<cfg::Node> nodes;
        std::vector<cfg::Edge> edges;
        std::unordered_map<std::string, std::string> labels;
        std::vector<PendingLabelRef> pending;
        MappingsContext* mappings = nullptr;
    };

    // A chain's nodes and edges as they are made, in lists whose room is kept for later chains; the
    // chain's graph gets them in lists of their exact size.
    struct Buffers {
        std::vector<cfg::Node> nodes;
        std::vector<cfg::Edge> edges;
    };

    // `release`: the program's pages, when their chains go once lowered.
    cfg::Graph lowerImpl(const ast::Program& program, MappingsContext* mappings,
                         std::vector<ast::Page>* release = nullptr);
    // The chain's graph without its nodes and edges, which it leaves in `buffers`.
    cfg::ChainGraph lowerChain(const ast::Chain& chain, std::uint64_t pageIndex, std::uint64_t chainIndex,
                               const std::string& pageName, MappingsContext* mappings, Buffers& buffers);
    // The steps' prefix is the first `prefixLength` bytes of context.path.
    std::string lowerSteps(const std::vector<ast::Step>& steps, ChainContext& context, std::size_t prefixLength,
                           const std::string& continuation);
    // The node of the step at context.path; its position in context.nodes.
    std::size_t lowerStep(const ast::Step& step, ChainContext& context);
    // A branch of the node at position `owner`, whose path is the first `pathLength` bytes of
    // context.path; its steps' prefix adds `suffix`.
    void lowerBranch(const ast::Branch& branch, std::size_t owner, std::size_t pathLength, std::string_view suffix,
                     const std::string& next, cfg::EdgeKind kind, ChainContext& context);
    void jumpToLabel(ChainContext& context, const std::string& fromNode, const std::string& label, cfg::EdgeKind kind,
                     std::uint8_t slot);
    void resolveLabelReferences(ChainContext& context);
};

}  // namespace stvcc::adapters
