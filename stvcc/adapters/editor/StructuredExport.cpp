// A program written in structured mode: each chain from its control-flow graph, checked by reading back.
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "stvcc/UiNodeId.h"
#include "stvcc/adapters/editor/ChainFlowView.h"
#include "stvcc/adapters/editor/EditorGraphConverter.h"
#include "stvcc/adapters/editor/EditorGraphWriting.h"
#include "stvcc/adapters/editor/EditorJson.h"
#include "stvcc/adapters/editor/FlatSteps.h"
#include "stvcc/adapters/editor/LabelLoops.h"
#include "stvcc/adapters/editor/StructuredReadBack.h"
#include "stvcc/adapters/editor/StructuredSteps.h"
#include "stvcc/cfg/CfgLowering.h"
#include "stvcc/cfg/ChainIndex.h"

namespace stvcc::adapters::editor {
namespace {

using ChainKey = std::pair<std::uint64_t, std::uint64_t>;

// The (page, chain) a node id of the lowering names: "node_<page>_<chain>_...".
std::optional<ChainKey> chainOfNode(const std::string& id) {
    // An id such as "node_2_10_then_0" gives {2, 10}. An id with another head, or without an
    // underscore after either number, gives nothing, and the callers then leave that graph or jump
    // unpaired.
    constexpr std::string_view head = "node_";
    if (id.compare(0, head.size(), head) != 0) return std::nullopt;
    std::size_t at = head.size();
    // Reads one number and steps over the underscore behind it, so the second call starts at the
    // chain's first digit. At most 19 digits are taken, since 9999999999999999999 still fits in 64
    // bits; a twentieth digit then stands where the underscore must be and the id is refused
    // instead of overflowing.
    auto number = [&]() -> std::optional<std::uint64_t> {
        const std::size_t start = at;
        std::uint64_t value = 0;
        while (at < id.size() && id[at] >= '0' && id[at] <= '9' && at - start < 19) value = value * 10 + (id[at++] - '0');
        if (at == start || at >= id.size() || id[at] != '_') return std::nullopt;
        ++at;
        return value;
    };
    const auto page = number();
    if (!page) return std::nullopt;
    const auto chain = number();
    if (!chain) return std::nullopt;
    return ChainKey{*page, *chain};
}

// Any kind other than Then and Else is written as "default".
const char* edgeKindText(cfg::EdgeKind kind) {
    switch (kind) {
        case cfg::EdgeKind::Then: return "then";
        case cfg::EdgeKind::Else: return "else";
        default: return "default";
    }
}

// What one chain's structured writing works from.
struct ChainInput {
    // The pointers are borrowed: the chain, its graph and the page name must stay alive until the
    // chain is written.
    const ast::Chain* chain = nullptr;
    const cfg::ChainGraph* graph = nullptr;
    // Owned here, unlike the graph: the jumps are moved in by writeChain.
    std::vector<cfg::ExplicitJumpEdge> jumps;
    std::uint64_t pageIndex = 0;
    std::uint64_t chainIndex = 0;
    const std::string* pageName = nullptr;
    cfg::FlowTrace trace;
};

// Gathers what the step emitter looks up per node: loops by header, jumps by source node, and the
// labels that belong to loops. The result holds pointers to `analysis`, `nodeToStep` and `flow`,
// so these must outlive it, and the loops must not be changed afterwards because loopByHeader
// stores positions in that vector.
ChainCfgCtx chainContext(const ChainInput& input, const StepMap& nodeToStep, const cfg::StructuralAnalysisResult& analysis,
                         const ChainFlowView& flow) {
    ChainCfgCtx ctx;
    ctx.loops = &analysis.loops;
    std::set<std::string> exits;
    for (std::size_t i = 0; i < analysis.loops.size(); ++i) {
        const cfg::LoopInfo& loop = analysis.loops[i];
        ctx.loopByHeader[loop.header] = static_cast<std::int32_t>(i);
        for (const auto& edge : loop.edges) ctx.jumpsByNode[edge.from].push_back(edge);
        if (loop.exit) exits.insert(*loop.exit);
    }
    // Edges are taken by copy because their class may change. A jump that lands on the exit of one
    // of the loops counts as a break whatever the analysis called it; this needs the full set of
    // exits, so it comes after the walk over all loops.
    for (cfg::ClassifiedEdge edge : analysis.jumps) {
        if (exits.count(edge.to) != 0) edge.jumpClass = cfg::JumpClass::Break;
        ctx.jumpsByNode[edge.from].push_back(std::move(edge));
    }
    ctx.nodeToStep = &nodeToStep;
    ctx.pageIndex = input.pageIndex;
    ctx.chainIndex = input.chainIndex;
    ctx.pageName = *input.pageName;
    ctx.chainName = input.chain->name;
    ctx.flow = &flow;

    // Labels resolve within their chain, so only the chain's own steps are looked at.
    std::set<std::string> chainLabels;
    for (const cfg::Node& node : input.graph->nodes) {
        const ast::Step* step = stepOfNode(nodeToStep, node.id);
        if (step != nullptr && step->fields.label) chainLabels.insert(*step->fields.label);
    }
    // Collects the labels a loop's header and exit answer to. An exit's label goes into both sets,
    // a header's into headerLabels alone.
    for (const cfg::LoopInfo& loop : analysis.loops) {
        const ast::Step* header = stepOfNode(nodeToStep, loop.header);
        if (header != nullptr && header->fields.label) ctx.headerLabels.insert(*header->fields.label);
        const ast::Step* exit = loop.exit ? stepOfNode(nodeToStep, *loop.exit) : nullptr;
        if (exit == nullptr) continue;
        if (exit->fields.label) {
            ctx.headerLabels.insert(*exit->fields.label);
            // An exit may itself be a "nop" that jumps on from inside a then or else branch. The
            // label that counts is then the one it jumps to, provided a step of this chain carries
            // it.
            ctx.breakLabels.insert(*exit->fields.label);
        } else if (exit->blockName == "nop" && exit->fields.gotoTarget &&
                   (loop.exit->find("_then_") != std::string::npos || loop.exit->find("_else_") != std::string::npos) &&
                   chainLabels.count(*exit->fields.gotoTarget) != 0) {
            ctx.headerLabels.insert(*exit->fields.gotoTarget);
            ctx.breakLabels.insert(*exit->fields.gotoTarget);
        }
    }
    // The analysis, the step map and the flow are still only pointed at here, so the caller keeps
    // all three as locals until the steps have been emitted.
    return ctx;
}

// Whether the written steps read back (through the import) to a chain with the graph's flow.
bool readsBackToSameFlow(const StepElements& steps, const ChainInput& input, const ChainFlowView& flow) {
    // The steps are read into a fresh chain and lowered again, and the two flows are compared. A
    // list the reader refuses counts as a different flow, which sends the caller to the flat form.
    ast::Chain chain;
    if (!readBackStructuredSteps(steps, chain.steps)) return false;
    chain.name = input.chain->name;
    return sameChainFlow(flow, CfgLowering().lowerFlowOnly(chain));
}

// Writes "cfgEdges": the graph's edges between written elements, by editor id; an edge from an
// element that is not written is carried on to the first written element its first successors
// reach. Nothing when no edge is left.
void writeChainEdges(json::JsonWriter& out, const ChainInput& input, const cfg::ChainIndex& index,
                     const StepMap& nodeToStep, const StepElements& steps, const std::string* triggerId) {
    const cfg::ChainGraph& graph = *input.graph;
    const std::string prefix = chainNodePrefix(input.pageIndex, input.chainIndex);
    // Per id number: its editor id, if it has one, and whether that id is written.
    std::vector<std::optional<std::string_view>> editorId(index.size());
    // `editorId` keeps views into these strings. The reserve covers one string per node, so the
    // vector never reallocates; if it did, short strings would move along with their characters
    // and the views would dangle.
    std::vector<std::string> made;
    made.reserve(graph.nodes.size());
    for (std::size_t position = 0; position < graph.nodes.size(); ++position) {
        const cfg::Node& node = graph.nodes[position];
        // Filed under the index's id number rather than the node's position, since edgeFrom and
        // edgeTo answer with id numbers too.
        auto& id = editorId[static_cast<std::size_t>(index.nodeId(position))];
        const ast::Step* step = stepOfNode(nodeToStep, node.id);
        // A step's own editor id comes first, then the id the lowering made, and for a node of
        // this chain without a step an id is made from the rest of its node id. A node outside the
        // chain's prefix that has no stored id stays without one, and its edges are skipped below.
        if (step != nullptr && step->ui) {
            id = step->ui->id;
        } else if (step != nullptr && node.id.starts_with(prefix)) {
            // The lowering made the same id from the same page, chain and step path.
            id = node.uiNodeId;
        } else if (node.id.starts_with(prefix)) {
            id = made.emplace_back(makeUiNodeId(*input.pageName, input.chain->name, node.id.substr(prefix.size())));
        }
    }
    std::unordered_set<std::string_view> declared;
    // About one id per node: the set is sized once.
    declared.reserve(graph.nodes.size() + 1);
    // The set holds views of the ids in `steps` and of the trigger's id, which is added by hand
    // because it is not among the steps.
    collectDeclaredIds(steps, declared);
    if (triggerId != nullptr) declared.insert(*triggerId);
    std::vector<char> written(index.size(), 0);
    for (std::size_t id = 0; id < index.size(); ++id) written[id] = editorId[id] && declared.count(*editorId[id]) != 0;

    // For each element that is not written, its successors in the order of the graph's edges. The
    // walk below follows the first of them.
    std::unordered_map<std::string_view, std::vector<std::string_view>> passThrough;
    for (std::size_t position = 0; position < graph.edges.size(); ++position) {
        const auto& from = editorId[static_cast<std::size_t>(index.edgeFrom(position))];
        const auto& to = editorId[static_cast<std::size_t>(index.edgeTo(position))];
        if (from && to && !written[static_cast<std::size_t>(index.edgeFrom(position))]) passThrough[*from].push_back(*to);
    }

    // Two edges are the same when source, target and kind all agree, so a "then" and an "else"
    // edge to one target are both written.
    struct WrittenEdge {
        std::string_view source;
        std::string_view target;
        cfg::EdgeKind kind;
        bool operator==(const WrittenEdge&) const = default;
    };
    struct EdgeHash {
        std::size_t operator()(const WrittenEdge& edge) const {
            const std::hash<std::string_view> hash;
            // The factor keeps the two ends from cancelling out: with a plain xor each edge from
            // an element to itself would hash to its kind alone, and a->b would collide with b->a.
            return hash(edge.source) ^ (hash(edge.target) * 31) ^ static_cast<std::size_t>(edge.kind);
        }
    };
    std::vector<WrittenEdge> edges;
    std::unordered_set<WrittenEdge, EdgeHash> seen;
    for (std::size_t position = 0; position < graph.edges.size(); ++position) {
        const auto from = static_cast<std::size_t>(index.edgeFrom(position));
        const auto to = static_cast<std::size_t>(index.edgeTo(position));
        if (!editorId[from] || !editorId[to] || !written[from]) continue;
        std::string_view target = *editorId[to];
        // With A -> x -> y -> B and neither x nor y written, the target moves from x to y to B,
        // and the edge comes out as A -> B with the kind of A -> x. Edges that start at x or y
        // were skipped above because their source is not written.
        if (!written[to]) {
            // Unwritten elements can form a cycle; meeting one a second time ends the walk.
            std::unordered_set<std::string_view> visited;
            while (declared.count(target) == 0) {
                const auto next = passThrough.find(target);
                if (next == passThrough.end() || next->second.empty() || !visited.insert(target).second) break;
                target = next->second.front();
            }
            // The walk ended without reaching a written element, so there is nothing the edge
            // could point at and it is dropped.
            if (declared.count(target) == 0) continue;
        }
        const WrittenEdge edge{*editorId[from], target, graph.edges[position].kind};
        // Carrying edges on can yield the same edge twice, for instance when A -> x -> B and A ->
        // B are both in the graph. The set filters repeats while the vector keeps the graph's
        // order.
        if (seen.insert(edge).second) edges.push_back(edge);
    }
    // Must come before the key is written, so that a chain without edges gets no "cfgEdges" member
    // at all.
    if (edges.empty()) return;
    out.key("cfgEdges");
    out.beginArray();
    for (const WrittenEdge& edge : edges) {
        out.beginObject();
        out.key("kind");
        out.string(edgeKindText(edge.kind));
        out.key("source");
        out.string(edge.source);
        out.key("target");
        out.string(edge.target);
        out.endObject();
    }
    out.endArray();
}

// Leaves the writer right behind the "steps" key, so the caller must write the list itself next.
// Split off because the flat form writes its list by another function.
void writeNameAndStepsKey(const ChainWriting& chain) {
    chain.out.key("name");
    chain.out.string(chain.chain.name);
    chain.out.key("steps");
}

void writeNameAndSteps(const ChainWriting& chain, const StepElements& steps) {
    writeNameAndStepsKey(chain);
    writeStepElements(chain.out, steps, chain.inlinedConsts);
}

// Steps that only pass control on write no element, yet they give the chain its entry on the
// device: a chain read back without any step has none. One "nop" keeps it.
void keepEntryStep(StepElements& steps, const ast::Chain& chain, const std::string& pageName) {
    // A chain that has no steps of its own stays empty; the "nop" is only for one whose steps all
    // vanished.
    if (!steps.empty() || chain.steps.empty()) return;
    StepElement nop;
    nop.kind = StepElement::Kind::Anchor;
    const ast::Step& first = chain.steps.front();
    if (first.ui) {
        // The "nop" takes over the id and placement of the first step. `placement` points into the
        // chain, which therefore has to outlive the elements.
        nop.uiId = first.ui->id;
        nop.placement = &*first.ui;
    } else {
        // Without a stored id, one is made from the step path "0", the first step of the chain.
        nop.uiId = makeUiNodeId(pageName, chain.name, "0");
    }
    steps.push_back(std::move(nop));
}

// Analyses the graph, emits structured steps, and checks them by reading them back before anything
// goes to the writer. The check has to come first, because on failure the chain is written in the
// flat form instead.
void writeChainSteps(const ChainWriting& chain, const ChainInput& input, const StepMap& nodeToStep,
                     std::vector<Diagnostic>& diagnostics) {
    const cfg::ChainIndex index(*input.graph);
    cfg::StructuralAnalysisResult analysis = cfg::CfgStructuralAnalyzer::analyze(index, input.jumps, input.trace);
    // Adds to the analysis, so it runs before the diagnostics are copied and before the context
    // takes positions and pointers from it.
    addLabelLoops(index, nodeToStep, analysis);
    diagnostics.insert(diagnostics.end(), analysis.diagnostics.begin(), analysis.diagnostics.end());

    const ChainFlowView flow(*input.graph);
    const ChainCfgCtx ctx = chainContext(input, nodeToStep, analysis, flow);
    StepElements steps = emitStepsFromCfg(input.chain->steps, "", ctx, {}, 0, END_OF_LIST, -1);
    // Comes before the check, so that the added "nop" is part of what is read back.
    keepEntryStep(steps, *input.chain, *input.pageName);
    if (!readsBackToSameFlow(steps, input, flow)) {
        // Steps, labels and jumps as stored read back to the same flow.
        diagnostics.emplace_back(Severity::Warning, STRUCTURED_FALLBACK_CODE,
                                 "Structured form of chain '" + input.chain->name + "' on page '" + *input.pageName +
                                     "' would change its control flow; the chain is written flat",
                                 DiagnosticCategory::Editor);
        // The flat form is written without "cfgEdges".
        writeNameAndStepsKey(chain);
        writeFlatSteps(chain.out, input.chain->steps, *input.pageName, input.chain->name, chain.inlinedConsts);
        return;
    }
    // Takes the same `steps` that are written next, so the edges name only ids found in that list
    // or the trigger's.
    writeChainEdges(chain.out, input, index, nodeToStep, steps, chain.triggerId);
    writeNameAndSteps(chain, steps);
}

// Writes one chain from its graph and its jumps to labels, or its plain steps when it has no
// graph.
void writeChain(const ChainWriting& chain, const cfg::ChainGraph* graph, std::vector<cfg::ExplicitJumpEdge> jumps,
                const StepMap& nodeToStep, const cfg::FlowTrace& trace, std::vector<Diagnostic>& diagnostics) {
    // Without a graph there is no flow to analyse or compare, so the steps are written as they
    // stand and no diagnostics are added.
    if (graph == nullptr) {
        writeNameAndSteps(chain, plainStepElements(chain.chain.steps, chain.pageName, chain.chain.name, ""));
        return;
    }
    ChainInput input{&chain.chain, graph, std::move(jumps), chain.pageIndex, chain.chainIndex, &chain.pageName, trace};
    writeChainSteps(chain, input, nodeToStep, diagnostics);
}

}  // namespace

std::string EditorGraphConverter::buildStructuredGraphFromCfg(const ast::Program& program,
                                                              const ports::LoweringWithMappingsResult& lowered,
                                                              std::vector<Diagnostic>& diagnostics) const {
    // Chains and graphs pair by the chain the graph's node ids name, so a missing graph leaves
    // every other pair as it is. A graph without nodes belongs to a chain without steps, which
    // reads the same either way.
    std::map<ChainKey, const cfg::ChainGraph*> graphOf;
    // The first node speaks for its whole graph. If two graphs name the same chain, try_emplace
    // keeps the earlier one.
    for (const cfg::ChainGraph& graph : lowered.graph.chains) {
        if (graph.nodes.empty()) continue;
        if (const auto key = chainOfNode(graph.nodes.front().id)) graphOf.try_emplace(*key, &graph);
    }
    std::map<ChainKey, std::vector<cfg::ExplicitJumpEdge>> jumpsOf;
    // Jumps are grouped by the chain they start in, keeping their order within it.
    for (const cfg::ExplicitJumpEdge& jump : lowered.explicitJumps) {
        if (const auto key = chainOfNode(jump.from)) jumpsOf[*key].push_back(jump);
    }

    return writeEditorGraph(program, diagnostics, [&](const ChainWriting& chain) {
        const auto graph = graphOf.find({chain.pageIndex, chain.chainIndex});
        std::vector<cfg::ExplicitJumpEdge> jumps;
        if (auto found = jumpsOf.find({chain.pageIndex, chain.chainIndex}); found != jumpsOf.end()) {
            // Moved out rather than copied: the map's entry is used up once its chain is written.
            jumps = std::move(found->second);
        }
        writeChain(chain, graph == graphOf.end() ? nullptr : graph->second, std::move(jumps), lowered.nodeToStep,
                   m_trace, diagnostics);
    }, expectedBytes(EditorGraphMode::Structured));
}

std::string EditorGraphConverter::buildStructuredGraphChainByChain(const ast::Program& program,
                                                                   std::vector<Diagnostic>& loweringDiagnostics,
                                                                   std::vector<Diagnostic>& diagnostics) const {
    // Lowers each chain just before writing it, so one chain's graph and mappings are held at a
    // time instead of the whole program's. The integrity counts are what is carried from chain to
    // chain.
    MappingIntegrity integrity;
    std::string text = writeEditorGraph(program, diagnostics, [&](const ChainWriting& chain) {
        CfgLowering::LoneChain lowered =
            CfgLowering().lowerChainAt(chain.chain, chain.pageIndex, chain.chainIndex, chain.pageName);
        // Lowering messages go to their own list, apart from those the writing itself adds to
        // `diagnostics`.
        loweringDiagnostics.insert(loweringDiagnostics.end(), std::make_move_iterator(lowered.diagnostics.begin()),
                                   std::make_move_iterator(lowered.diagnostics.end()));
        integrity.addChain(lowered.graph, lowered.nodeToStep);
        integrity.addMapped(lowered.nodeToStep.size());
        // `lowered` lives until the callback returns, and writeChain is done with its graph and
        // step map by then. An empty graph is passed as none, which selects the plain form.
        writeChain(chain, lowered.graph.nodes.empty() ? nullptr : &lowered.graph, std::move(lowered.explicitJumps),
                   lowered.nodeToStep, m_trace, diagnostics);
    }, expectedBytes(EditorGraphMode::Structured));
    // Has to wait until writeEditorGraph has gone through the chains, since it reports on what was
    // added for them together.
    integrity.report(loweringDiagnostics);
    return text;
}

}  // namespace stvcc::adapters::editor
