// Chain graphs from editor wires: steps as nodes, wires as edges, inferred Then and Else slots.
#include "stvcc/cfg/structure/CfgFromEdges.h"

#include <map>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "stvcc/cfg/CfgValueText.h"
#include "stvcc/cfg/structure/FlowTrace.h"

namespace stvcc::adapters {
namespace {

using cfg::EdgeKind;

// The editor's parameter text of a value: lists of references name their items without
// sigils, tuple items are written as values of their own.
std::string valueToString(const ast::Value& value) {
    // A variant that lost its value to an exception has index() variant_npos and would otherwise
    // fall into the default case.
    if (value.valueless_by_exception()) return "";
    switch (value.index()) {
        // The case numbers are positions among the alternatives of ast::Value, so reordering those
        // alternatives changes what is read here. References named a and b give "[a,b]".
        case 4: {
            std::string out = "[";
            const auto& refs = std::get<4>(value);
            for (std::size_t i = 0; i < refs.size(); ++i) {
                if (i) out += ',';
                out += refs[i].name;
            }
            return out + "]";
        }
        case 5: {
            std::string out = "[";
            const auto& items = std::get<5>(value);
            for (std::size_t i = 0; i < items.size(); ++i) {
                if (i) out += ',';
                // Each item is widened to a full value and sent through this function again, so it
                // gets the same text as it would outside a tuple.
                out += valueToString(ast::scalarToValue(items[i]));
            }
            return out + "]";
        }
        default:
            return cfgValueText(value, true);
    }
}

// `texts` is kept from call to call for its storage.
cfg::ParamTexts paramTexts(const ast::ParamMap& params, cfg::ParamTexts::Builder& texts) {
    for (const auto& [name, value] : params) texts.add(name, valueToString(value));
    return texts.build();
}

const char* slotName(EdgeKind slot) { return cfg::edgeKindName(slot); }

// Any number other than 1 and 2 reads as Default, in step with portSlot and the tally in build().
const char* wireKindName(std::uint8_t kind) { return kind == 1 ? "Then" : kind == 2 ? "Else" : "Default"; }

bool isConditionBlock(std::string_view blockName) { return blockName == "if" || blockName == "wait_until"; }

// Default wires out of one conditional source and the ports its wires have taken so far.
struct Tally {
    // Both flags are first set by explicit wires, during the tally pass, and then by inferSlot as
    // it hands out the free ports.
    bool thenTaken = false;
    bool elseTaken = false;
    // Positions in chain.edges, in ascending order, so that a wire is recognised even when another
    // one joins the same two nodes.
    std::vector<std::size_t> defaultEdges;
};

struct Inference {
    EdgeKind slot;
    const char* text;
};

// The slot of a default wire out of a conditional, or none when it stays Next.
std::optional<Inference> inferSlot(Tally& tally, std::size_t position) {
    bool listed = false;
    for (const std::size_t i : tally.defaultEdges) listed |= i == position;
    if (!listed) return std::nullopt;
    const std::size_t n = tally.defaultEdges.size();
    // With three or more default wires none is inferred: all of them stay Next, even if both ports
    // are free.
    if (n > 2) return std::nullopt;
    // Then is handed out before Else, and taking a port here changes the answer for the next wire.
    // Two default wires and no explicit ones give Then, then Else. With an explicit Then wire
    // besides, the first default wire gets Else and the second finds both ports taken and stays
    // Next.
    if (!tally.thenTaken) {
        tally.thenTaken = true;
        return Inference{EdgeKind::Then, n == 1 ? "inferred(only-default\u2192Then)" : "inferred(first-default\u2192Then)"};
    }
    if (!tally.elseTaken) {
        tally.elseTaken = true;
        return Inference{EdgeKind::Else, n == 1 ? "inferred(only-default\u2192Else)" : "inferred(second-default\u2192Else)"};
    }
    return std::nullopt;
}

}  // namespace

// The order of the steps matters: nodes come first because the entry and the wires are checked
// against their ids, and the entry is settled before the wires because a wire back into the
// trigger is redirected to it.
CfgFromEdges::Result CfgFromEdges::build(const ast::Chain& chain, std::size_t /*pageIndex*/,
                                         std::size_t /*chainIndex*/, const std::string& pageId,
                                         const std::string& pageName, const cfg::FlowTrace& trace) {
    Result result;
    cfg::ChainGraph& graph = result.graph;
    graph.name = chain.name;
    graph.pageId = pageId;
    graph.pageName = pageName;
    graph.trigger.event = chain.trigger.event;
    cfg::ParamTexts::Builder texts;
    graph.trigger.params = paramTexts(chain.trigger.params, texts);
    const std::string triggerId = chain.trigger.ui ? chain.trigger.ui->id : std::string();

    graph.nodes.reserve(chain.steps.size());
    for (const ast::Step& step : chain.steps) {
        // Wires name steps by their editor id, so a step without editor data cannot be connected
        // and gets no node.
        if (!step.ui) continue;
        cfg::Node& node = graph.nodes.emplace_back();
        node.id = step.ui->id;
        node.blockName = step.blockName;
        node.params = paramTexts(step.params, texts);
        // A position needs both coordinates; with only one of them the node stays without a
        // position.
        if (step.ui->x && step.ui->y) node.position = std::make_pair(*step.ui->x, *step.ui->y);
    }
    // Node id to its block, read in the nodes themselves, which stay put from here on; of nodes
    // sharing an id the last one's block counts.
    std::unordered_map<std::string_view, std::string_view> blockOf;
    blockOf.reserve(graph.nodes.size());
    for (const cfg::Node& node : graph.nodes) blockOf.insert_or_assign(node.id, node.blockName);
    const auto isNode = [&](const std::string& id) { return blockOf.count(id) > 0; };

    // The first wire in list order that leads from the trigger to a known node decides the entry.
    // Further trigger wires change nothing here and do not become edges below.
    if (!triggerId.empty()) {
        for (const ast::EditorChainEdge& edge : chain.edges) {
            if (edge.source == triggerId && isNode(edge.target)) {
                graph.entry = edge.target;
                break;
            }
        }
    }
    // Without a usable trigger wire the chain starts at its first node; with no nodes the entry
    // stays empty.
    if (graph.entry.empty() && !graph.nodes.empty()) graph.entry = graph.nodes.front().id;

    if (trace.at(2)) {
        trace.write(cfg::TRACE_EDGES, "--- nodes (" + std::to_string(graph.nodes.size()) + ") ---");
        for (const cfg::Node& node : graph.nodes) {
            trace.write(cfg::TRACE_EDGES, "  " + node.id + " [" + node.blockName + "]");
        }
    }

    // Explicit ports are collected over the whole list before any slot is inferred, because an
    // explicit wire may come after a default one. If an "if" has a default wire at position 0 and
    // a Then wire at position 1, this pass marks Then as taken, so the default wire becomes Else;
    // a single pass would have given Then to both.
    std::map<std::string, Tally> tallies;
    for (std::size_t i = 0; i < chain.edges.size(); ++i) {
        const ast::EditorChainEdge& edge = chain.edges[i];
        if (edge.source == triggerId || edge.target == triggerId) continue;
        if (!isNode(edge.source) || !isNode(edge.target)) continue;
        // at() cannot throw here, since the line above has dropped wires whose source is not a
        // node.
        if (!isConditionBlock(blockOf.at(edge.source))) continue;
        Tally& tally = tallies[edge.source];
        if (edge.kind == 1) {
            tally.thenTaken = true;
        } else if (edge.kind == 2) {
            tally.elseTaken = true;
        } else {
            tally.defaultEdges.push_back(i);
        }
    }

    if (trace.at(1)) {
        trace.write(cfg::TRACE_EDGES,
                        "--- edge conversion (" + std::to_string(chain.edges.size()) + " edges) ---");
    }
    // Ports 1 and 2 are the explicit Then and Else; every other number starts as Next and may be
    // changed by inference below.
    const auto portSlot = [](std::uint8_t kind) {
        return kind == 1 ? EdgeKind::Then : kind == 2 ? EdgeKind::Else : EdgeKind::Next;
    };
    for (std::size_t i = 0; i < chain.edges.size(); ++i) {
        const ast::EditorChainEdge& edge = chain.edges[i];
        // Wires out of the trigger have done their work in choosing the entry. One from the
        // trigger to itself goes on to the next test instead.
        if (edge.source == triggerId && edge.target != triggerId) continue;
        if (edge.target == triggerId) {
            // A wire back into the trigger starts the chain again.
            if (!isNode(edge.source) || graph.entry.empty()) continue;
            // The port number alone sets the slot of a wire back into the trigger; inferSlot is
            // not asked.
            const EdgeKind slot = portSlot(edge.kind);
            if (trace.at(1)) {
                trace.write(cfg::TRACE_EDGES, "  " + edge.source + cfg::TRACE_ARROW + graph.entry +
                                                      ": trigger-back" + cfg::TRACE_ARROW + slotName(slot));
            }
            graph.edges.push_back({edge.source, graph.entry, slot});
            continue;
        }
        if (!isNode(edge.source) || !isNode(edge.target)) continue;

        EdgeKind slot = portSlot(edge.kind);
        std::optional<Inference> inferred;
        if (edge.kind != 1 && edge.kind != 2) {
            const auto tally = tallies.find(edge.source);
            // Wires must be visited in list order, because inferSlot gives out ports first come,
            // first served. Sources that are not conditionals have no tally, so their default
            // wires stay Next.
            if (tally != tallies.end()) inferred = inferSlot(tally->second, i);
            if (inferred) slot = inferred->slot;
        }
        // Inferred slots are traced from level 1 with the rule that chose them; wires that simply
        // keep their port's slot appear only at level 2.
        if (inferred && trace.at(1)) {
            trace.write(cfg::TRACE_INFER, "  " + edge.source + cfg::TRACE_ARROW + edge.target + ": Default" +
                                                  cfg::TRACE_ARROW + slotName(slot) + " [" + inferred->text + "]");
        } else if (!inferred && trace.at(2)) {
            trace.write(cfg::TRACE_EDGES, "  " + edge.source + cfg::TRACE_ARROW + edge.target + ": " +
                                                  wireKindName(edge.kind) + cfg::TRACE_ARROW + slotName(slot));
        }
        // Each accepted wire adds an edge, in list order and without merging, so two equal wires
        // give two edges.
        graph.edges.push_back({edge.source, edge.target, slot});
    }
    return result;
}

}  // namespace stvcc::adapters
