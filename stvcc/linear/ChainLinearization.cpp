// One chain of the graph as device actions with successor slots to patch.
#include <algorithm>
#include <cctype>
#include <deque>
#include <set>
#include <string_view>
#include <unordered_map>

#include "stvcc/linear/Linearizer.h"

namespace stvcc::adapters {

using linear::LinearProgram;
using linear::LinearChain;
using linear::Action;

namespace {

// The id text of a schema entry ("0x0D") as a number; none when it is not hexadecimal text.
std::optional<std::uint32_t> hexId(const std::string& text) {
    if (text.size() < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return std::nullopt;
    std::uint64_t value = 0;
    for (std::size_t i = 2; i < text.size(); ++i) {
        const char c = text[i];
        int digit = 0;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else break;  // the id reads up to its first non-digit
        value = (value << 4) | static_cast<std::uint64_t>(digit);
        if (value > 0xFFFFFFFFu) return std::nullopt;
    }
    if (!std::isxdigit(static_cast<unsigned char>(text[2]))) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

}  // namespace

const schema::TriggerDef* Linearizer::triggerDef(const std::string& event) const {
    if (!m_schema) return nullptr;
    const auto it = m_schema->triggers.find(event);
    return it == m_schema->triggers.end() ? nullptr : &it->second;
}

const schema::BlockDef* Linearizer::blockDef(const std::string& blockName) const {
    if (!m_schema) return nullptr;
    const auto it = m_schema->blocks.find(blockName);
    return it == m_schema->blocks.end() ? nullptr : &it->second;
}

std::uint32_t Linearizer::schemaId(const char* kind, const std::string& name, const std::string* idText) {
    if (!m_schema) return 0;
    if (!idText) {
        report(std::string(kind) + " '" + name + "' is not in the block schema");
        return 0;
    }
    const auto id = hexId(*idText);
    if (!id) {
        report(std::string(kind) + " '" + name + "' has no hexadecimal id in the block schema");
        return 0;
    }
    return *id;
}

std::uint16_t Linearizer::getTriggerId(const std::string& eventName) {
    const schema::TriggerDef* def = triggerDef(eventName);
    return static_cast<std::uint16_t>(schemaId("trigger", eventName, def ? &def->id : nullptr) & 0xFFFF);
}

std::uint8_t Linearizer::getOpcode(const std::string& blockName) {
    const schema::BlockDef* def = blockDef(blockName);
    return static_cast<std::uint8_t>(schemaId("block", blockName, def ? &def->id : nullptr) & 0xFF);
}

std::vector<std::string> Linearizer::computeRPO(const cfg::ChainGraph& chain) const {
    std::vector<std::string> order;
    if (chain.entry.empty()) return order;
    std::map<std::string, std::string> thenTargets;
    std::map<std::string, std::string> elseTargets;
    std::map<std::string, std::string> nextTargets;
    for (const cfg::Edge& edge : chain.edges) {
        switch (edge.kind) {
            case cfg::EdgeKind::Then: thenTargets[edge.from] = edge.to; break;
            case cfg::EdgeKind::Else: elseTargets[edge.from] = edge.to; break;
            case cfg::EdgeKind::Next: nextTargets[edge.from] = edge.to; break;
        }
    }
    std::map<std::string, const cfg::Node*> nodes;
    for (const cfg::Node& node : chain.nodes) nodes.emplace(node.id, &node);  // first node of an id wins

    std::deque<std::string> queue{chain.entry};
    std::set<std::string> visited;
    while (!queue.empty()) {
        std::string id = std::move(queue.front());
        queue.pop_front();
        if (!visited.insert(id).second) continue;
        order.push_back(id);
        const auto node = nodes.find(id);
        if (node != nodes.end() && node->second->blockName == "nop") {
            // A nop emits nothing: its successor takes its place in the order.
            if (auto next = nextTargets.find(id); next != nextTargets.end() && !visited.count(next->second)) {
                queue.push_front(next->second);
            }
            continue;
        }
        for (const auto* targets : {&thenTargets, &elseTargets, &nextTargets}) {
            if (auto t = targets->find(id); t != targets->end() && !visited.count(t->second)) queue.push_back(t->second);
        }
    }
    return order;
}

Action Linearizer::convertNode(const cfg::Node& node, LinearProgram& program, const SymbolTable& symbols) {
    Action action;
    action.opcode = getOpcode(node.blockName);
    std::vector<std::string> fields;
    if (const schema::BlockDef* block = blockDef(node.blockName)) {
        for (const std::string& field : block->fieldOrder) {
            if (node.params.count(field) && std::find(fields.begin(), fields.end(), field) == fields.end()) {
                fields.push_back(field);
            }
        }
    }
    for (const auto& [name, value] : node.params) {
        if (std::find(fields.begin(), fields.end(), name) == fields.end()) fields.push_back(name);
    }
    const std::string stepContext = m_context;
    for (const std::string& field : fields) {
        m_context = (stepContext.empty() ? "" : stepContext + " ") + "field '" + field + "'";
        auto words = encodeParam(node.params.at(field), program, symbols, node.blockName, field);
        action.params.insert(action.params.end(), words.begin(), words.end());
    }
    m_context = stepContext;
    return action;
}

void Linearizer::recordPendingJumps(const cfg::ChainGraph& chain, ChainContext& context) const {
    for (const cfg::Edge& edge : chain.edges) {
        const auto source = context.labels.find(edge.from);
        if (source == context.labels.end()) continue;
        int kind = 0;
        switch (edge.kind) {
            case cfg::EdgeKind::Next: kind = 0; break;
            case cfg::EdgeKind::Then: kind = 1; break;
            case cfg::EdgeKind::Else: kind = 2; break;
            default: continue;
        }
        std::string target = edge.to;
        if (auto alias = context.aliases.find(target); alias != context.aliases.end()) target = alias->second;
        context.pendingJumps.push_back({source->second, target, kind});
    }
}

LinearChain Linearizer::linearizeChain(const cfg::ChainGraph& chain, LinearProgram& program, const SymbolTable& symbols) {
    LinearChain result;
    const std::string chainContext = "chain '" + chain.name + "'";
    m_context = chainContext;
    m_node = nullptr;
    result.triggerId = getTriggerId(chain.trigger.event);
    result.triggerParams = encodeTriggerParams(chain.trigger, program, symbols);
    if (chain.nodes.empty() || chain.entry.empty()) return result;

    // Looked up once per id rather than by a scan of the chain each time: a chain may hold tens of
    // thousands of nodes. The first node of an id wins, as in ChainGraph::getNode.
    std::unordered_map<std::string_view, const cfg::Node*> nodes;
    for (const cfg::Node& node : chain.nodes) nodes.emplace(node.id, &node);
    const auto nodeOf = [&nodes](const std::string& id) -> const cfg::Node* {
        const auto found = nodes.find(id);
        return found == nodes.end() ? nullptr : found->second;
    };
    std::unordered_map<std::string_view, const std::string*> firstTarget;
    for (const cfg::Edge& edge : chain.edges) firstTarget.emplace(edge.from, &edge.to);

    ChainContext context;
    context.order = computeRPO(chain);
    for (const std::string& id : context.order) {
        const cfg::Node* node = nodeOf(id);
        if (!node || node->blockName == "nop") continue;
        if (const schema::BlockDef* block = blockDef(node->blockName); block && block->skipInBinary) continue;
        m_node = node;
        m_context = chainContext + " step '" + node->blockName + "'";
        context.labels[id] = result.actions.size();
        result.actions.push_back(convertNode(*node, program, symbols));
    }
    m_node = nullptr;
    m_context = chainContext;

    for (const std::string& id : context.order) {
        if (context.labels.count(id)) continue;
        const cfg::Node* node = nodeOf(id);
        if (!node || node->blockName != "nop") continue;
        if (const auto edge = firstTarget.find(id); edge != firstTarget.end()) context.aliases[id] = *edge->second;
    }
    for (auto& [id, target] : context.aliases) {
        std::set<std::string> met;
        for (auto next = context.aliases.find(target); next != context.aliases.end() && met.insert(target).second;
             next = context.aliases.find(target)) {
            target = next->second;
        }
    }
    recordPendingJumps(chain, context);
    result.pendingJumps = std::move(context.pendingJumps);
    result.labels = std::move(context.labels);
    return result;
}

}  // namespace stvcc::adapters
