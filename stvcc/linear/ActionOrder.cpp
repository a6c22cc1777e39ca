// The order in which a chain's nodes become actions, and where the jumps between them go.
#include "stvcc/linear/ActionOrder.h"

#include <algorithm>

namespace stvcc::adapters {

namespace {

constexpr std::size_t NO_ACTION = ChainContext::NO_ACTION;
constexpr std::uint32_t NO_ID = ChainContext::NO_ID;

}  // namespace

void actionOrder(const cfg::ChainGraph& chain, const cfg::ChainIndex& index, ChainContext& context) {
    std::vector<std::uint32_t>& order = context.order;
    order.clear();
    const int found = index.find(chain.entry);
    if (found == cfg::ChainIndex::NONE) return;
    const auto entry = static_cast<std::uint32_t>(found);
    // A later edge of the same source and kind replaces an earlier one.
    const std::size_t ids = index.size();
    context.thenTargets.assign(ids, NO_ID);
    context.elseTargets.assign(ids, NO_ID);
    context.nextTargets.assign(ids, NO_ID);
    for (std::size_t e = 0; e < chain.edges.size(); ++e) {
        const auto from = static_cast<std::uint32_t>(index.edgeFrom(e));
        const auto to = static_cast<std::uint32_t>(index.edgeTo(e));
        switch (chain.edges[e].kind) {
            case cfg::EdgeKind::Then: context.thenTargets[from] = to; break;
            case cfg::EdgeKind::Else: context.elseTargets[from] = to; break;
            case cfg::EdgeKind::Next: context.nextTargets[from] = to; break;
        }
    }
    // A double-ended queue in one array: an id goes to the front only right after the front was
    // taken, into the place just left.
    std::vector<std::uint32_t>& queue = context.queue;
    queue.clear();
    queue.push_back(entry);
    std::size_t front = 0;
    context.visited.assign(ids, 0);
    while (front < queue.size()) {
        const std::uint32_t id = queue[front++];
        if (context.visited[id]) continue;
        context.visited[id] = 1;
        order.push_back(id);
        const cfg::Node* node = index.node(static_cast<int>(id));
        if (node != nullptr && node->blockName == "nop") {
            // A nop emits nothing: its successor takes its place in the order.
            if (const std::uint32_t next = context.nextTargets[id]; next != NO_ID && !context.visited[next]) {
                queue[--front] = next;
            }
            continue;
        }
        for (const auto* targets : {&context.thenTargets, &context.elseTargets, &context.nextTargets}) {
            if (const std::uint32_t target = (*targets)[id]; target != NO_ID && !context.visited[target]) {
                queue.push_back(target);
            }
        }
    }
}

std::vector<std::string> computeRPO(const cfg::ChainGraph& chain) {
    const cfg::ChainIndex index(chain);
    ChainContext context;
    actionOrder(chain, index, context);
    std::vector<std::string> ids;
    if (chain.entry.empty()) return ids;
    if (index.find(chain.entry) == cfg::ChainIndex::NONE) {
        ids.push_back(chain.entry);
        return ids;
    }
    ids.reserve(context.order.size());
    for (const std::uint32_t id : context.order) ids.emplace_back(index.text(static_cast<int>(id)));
    return ids;
}

void passOnNops(const cfg::ChainIndex& index, ChainContext& context) {
    // A nop that emitted nothing passes its jumps on to the target of its first edge.
    ast::SortedNameMap<std::string>& aliases = context.aliases;
    aliases.clear();
    context.passOn.clear();
    for (const std::uint32_t id : context.order) {
        if (context.actionOf[id] != NO_ACTION) continue;
        const cfg::Node* node = index.node(static_cast<int>(id));
        if (!node || node->blockName != "nop") continue;
        const auto leaving = index.outgoing(static_cast<int>(id));
        if (leaving.empty()) continue;
        aliases.try_emplace(index.text(static_cast<int>(id)),
                            index.text(index.target(*std::min_element(leaving.begin(), leaving.end()))));
    }
    if (aliases.empty()) return;
    // Alias chains are followed in key order, each walk stopping at a key it has met. Walks see
    // the targets earlier walks have replaced.
    std::vector<std::size_t>& metInWalk = context.metInWalk;
    metInWalk.assign(aliases.size(), 0);
    for (std::size_t walk = 0; walk < aliases.size(); ++walk) {
        std::string& target = (aliases.begin() + static_cast<std::ptrdiff_t>(walk))->second;
        for (auto next = aliases.find(target); next != aliases.end(); next = aliases.find(target)) {
            const auto key = static_cast<std::size_t>(next - aliases.begin());
            if (metInWalk[key] == walk + 1) break;
            metInWalk[key] = walk + 1;
            target = next->second;
        }
    }
    context.passOn.assign(index.size(), NO_ID);
    for (const auto& [nop, target] : aliases) {
        context.passOn[static_cast<std::size_t>(index.find(nop))] = static_cast<std::uint32_t>(index.find(target));
    }
}

void recordPendingJumps(const cfg::ChainGraph& chain, const cfg::ChainIndex& index, const ChainContext& context,
                        std::vector<linear::PendingJump>& jumps) {
    jumps.reserve(jumps.size() + chain.edges.size());
    for (std::size_t e = 0; e < chain.edges.size(); ++e) {
        const std::size_t source = context.actionOf[static_cast<std::size_t>(index.edgeFrom(e))];
        if (source == NO_ACTION) continue;
        int kind = 0;
        switch (chain.edges[e].kind) {
            case cfg::EdgeKind::Next: kind = 0; break;
            case cfg::EdgeKind::Then: kind = 1; break;
            case cfg::EdgeKind::Else: kind = 2; break;
            default: continue;
        }
        auto target = static_cast<std::uint32_t>(index.edgeTo(e));
        if (!context.passOn.empty() && context.passOn[target] != NO_ID) target = context.passOn[target];
        const std::size_t action = context.actionOf[target];
        // Actions beyond 16-bit numbers stop the chain before this.
        jumps.push_back({source, static_cast<std::uint16_t>(action == NO_ACTION ? 0 : action + 1), kind});
    }
}

}  // namespace stvcc::adapters
