// One chain of the graph as device actions with successor slots to patch.
#include <algorithm>
#include <cctype>
#include <set>

#include "stvcc/cfg/ChainIndex.h"
#include "stvcc/linear/Linearizer.h"

namespace stvcc::adapters {

using linear::LinearProgram;
using linear::LinearChain;
using linear::Action;

namespace {

// The id text of a schema entry ("0x0D") as a number; none when it is not hexadecimal text.
std::optional<std::uint32_t> hexId(const std::string& text) {
    // At least one character must follow the prefix, which also makes the text[2] test at the end
    // valid.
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
        // Testing after each digit keeps the value within 32 bits before the next shift, so the
        // 64-bit accumulator cannot overflow however long the text is.
        if (value > 0xFFFFFFFFu) return std::nullopt;
    }
    // Tells "0x0" from "0xZZ": both leave the value at 0, but only the first has a digit. "0x1G"
    // passes and reads as 1.
    if (!std::isxdigit(static_cast<unsigned char>(text[2]))) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

}  // namespace

const schema::TriggerDef* Linearizer::triggerDef(const std::string& event) const {
    return m_schemaIndex ? m_schemaIndex->trigger(event) : nullptr;
}

// Null means either that there is no schema index or that the name is unknown; schemaId separates
// the two cases by looking at m_schema.
const schema::BlockDef* Linearizer::blockDef(const std::string& blockName) const {
    return m_schemaIndex ? m_schemaIndex->block(blockName) : nullptr;
}

// Without a schema the id is 0 and nothing is reported; with one, a missing entry or an unreadable
// id is reported and also gives 0. Callers therefore cannot tell a failure from a real id of 0 by
// the result alone.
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
    // Only the low 16 bits of the id are kept: 0x10002 becomes 0x0002.
    return static_cast<std::uint16_t>(schemaId("trigger", eventName, def ? &def->id : nullptr) & 0xFFFF);
}

std::uint8_t Linearizer::getOpcode(const std::string& blockName) { return opcode(blockName, blockDef(blockName)); }

// Takes the definition already looked up, so convertNode does not search for the block again. The
// low 8 bits of the id are the opcode.
std::uint8_t Linearizer::opcode(const std::string& blockName, const schema::BlockDef* block) {
    return static_cast<std::uint8_t>(schemaId("block", blockName, block ? &block->id : nullptr) & 0xFF);
}

namespace {

// A separate marker is needed because 0 is a valid action index.
constexpr std::size_t NO_ACTION = static_cast<std::size_t>(-1);
constexpr auto NO_ID = static_cast<std::uint32_t>(cfg::ChainIndex::NONE);

}  // namespace

// The action order of algorithm computeRPO, as id numbers, into `work.order`; empty when the
// entry names nothing.
void Linearizer::actionOrder(const cfg::ChainGraph& chain, const cfg::ChainIndex& index, ChainWork& work) {
    // The vectors in the work record are reused between chains, so each must be cleared or
    // reassigned before it is read.
    std::vector<std::uint32_t>& order = work.order;
    order.clear();
    const int found = index.find(chain.entry);
    if (found == cfg::ChainIndex::NONE) return;
    const auto entry = static_cast<std::uint32_t>(found);
    // A later edge of the same source and kind replaces an earlier one.
    const std::size_t ids = index.size();
    work.thenTargets.assign(ids, NO_ID);
    work.elseTargets.assign(ids, NO_ID);
    work.nextTargets.assign(ids, NO_ID);
    for (std::size_t e = 0; e < chain.edges.size(); ++e) {
        // Both ends of an edge are used as subscripts without a check, so the index must have been
        // built from this same chain.
        const auto from = static_cast<std::uint32_t>(index.edgeFrom(e));
        const auto to = static_cast<std::uint32_t>(index.edgeTo(e));
        switch (chain.edges[e].kind) {
            case cfg::EdgeKind::Then: work.thenTargets[from] = to; break;
            case cfg::EdgeKind::Else: work.elseTargets[from] = to; break;
            case cfg::EdgeKind::Next: work.nextTargets[from] = to; break;
        }
    }
    // A double-ended queue in one array: an id goes to the front only right after the front was
    // taken, into the place just left.
    std::vector<std::uint32_t>& queue = work.queue;
    queue.clear();
    queue.push_back(entry);
    std::size_t front = 0;
    work.visited.assign(ids, 0);
    while (front < queue.size()) {
        const std::uint32_t id = queue[front++];
        // Ids are marked when taken, not when queued, so one reached by several edges may wait
        // here more than once; the later copies are dropped.
        if (work.visited[id]) continue;
        work.visited[id] = 1;
        order.push_back(id);
        const cfg::Node* node = index.node(static_cast<int>(id));
        if (node != nullptr && node->blockName == "nop") {
            // A nop emits nothing: its successor takes its place in the order.
            if (const std::uint32_t next = work.nextTargets[id]; next != NO_ID && !work.visited[next]) {
                // Example: A has Then to nop N and Else to C, and N leads to X. After A the queue
                // holds N, C; taking N frees its place for X, so the order is A, N, X, C.
                // Appending X instead would put it behind C.
                queue[--front] = next;
            }
            continue;
        }
        // Successors join the back of the queue as Then, Else, Next, which makes the walk
        // breadth-first: all three targets of a node come before the ordinary successors of its
        // Then target.
        for (const auto* targets : {&work.thenTargets, &work.elseTargets, &work.nextTargets}) {
            if (const std::uint32_t target = (*targets)[id]; target != NO_ID && !work.visited[target]) {
                queue.push_back(target);
            }
        }
    }
}

// Turns the numbers in work.order back into id texts. It needs actionOrder to have run on the same
// index, and gives an empty list for an empty entry.
void Linearizer::orderIds(const cfg::ChainGraph& chain, const cfg::ChainIndex& index, const ChainWork& work,
                          std::vector<std::string>& ids) {
    ids.clear();
    if (chain.entry.empty()) return;
    // An entry that nothing names is the whole order.
    if (index.find(chain.entry) == cfg::ChainIndex::NONE) {
        ids.push_back(chain.entry);
        return;
    }
    ids.reserve(work.order.size());
    for (const std::uint32_t id : work.order) ids.emplace_back(index.text(static_cast<int>(id)));
}

// The order is actionOrder's breadth-first one, not a reverse post-order, and it includes the nops
// passed through. The index and work record are local, so a call leaves those of linearizeChain
// untouched.
std::vector<std::string> Linearizer::computeRPO(const cfg::ChainGraph& chain) const {
    const cfg::ChainIndex index(chain);
    ChainWork work;
    actionOrder(chain, index, work);
    std::vector<std::string> order;
    orderIds(chain, index, work, order);
    return order;
}

Action Linearizer::convertNode(const cfg::Node& node, LinearProgram& program, const SymbolTable& symbols) {
    return convertNode(node, blockDef(node.blockName), program, symbols);
}

// Collects the words of the node's fields in m_words, then copies them into the action. The null
// block case still yields an action: its opcode comes from schemaId's fallback and its fields are
// written in the node's own order.
Action Linearizer::convertNode(const cfg::Node& node, const schema::BlockDef* block, LinearProgram& program,
                               const SymbolTable& symbols) {
    Action action;
    // The block's fields in its order, then the rest of the node's in name order.
    const BlockFields* known = block ? &blockFields(*block) : nullptr;
    // The opcode is parsed on first use and kept with the block's fields, so later nodes of the
    // same block skip the parsing.
    if (known && known->opcode == BlockFields::UNREAD) {
        const auto id = hexId(block->id);
        known->opcode = id ? static_cast<int>(*id & 0xFF) : BlockFields::NO_OPCODE;
    }
    // A block without a readable opcode goes through opcode() for every node, so the problem is
    // reported with the context of the node at hand.
    action.opcode = known && known->opcode >= 0 ? static_cast<std::uint8_t>(known->opcode) : opcode(node.blockName, block);
    static const FieldKind undescribed;
    m_words.clear();
    auto write = [&](const cfg::ParamTexts::value_type& entry, const FieldKind* kind) {
        m_context.part = entry.first;
        m_context.partKind = "field";
        appendWords(m_words, entry.second, kind ? *kind : undescribed, program, symbols);
    };
    if (known) {
        for (const BlockFields::Field& field : nodeShape(*known, node).fields) {
            // field.param is a position in this node's params, so the shape must be the one found
            // for this very node.
            write(node.params.begin()[static_cast<std::ptrdiff_t>(field.param)], field.kind);
        }
    } else {
        for (const auto& entry : node.params) write(entry, nullptr);
    }
    // Ends the field context, so that later messages are not attributed to the last field written.
    m_context.partKind = nullptr;
    action.params.assign(m_words.begin(), m_words.end());
    return action;
}

// Works in stages that depend on each other: trigger, action order, actions, then jumps. Jumps
// come last because an edge may lead to a node whose action number is not known until the whole
// order has been converted. Passing a limit sets m_limitPassed and returns the chain as far as it
// got, without pending jumps.
LinearChain Linearizer::linearizeChain(const cfg::ChainGraph& chain, LinearProgram& program, const SymbolTable& symbols) {
    LinearChain result;
    // Replaces the whole context before the trigger is read, so its messages name this chain and
    // no step left from the previous one.
    m_context = MessageContext{&chain.name};
    m_node = nullptr;
    result.triggerId = getTriggerId(chain.trigger.event);
    result.triggerParams = encodeTriggerParams(chain.trigger, program, symbols);
    if (result.triggerParams.size() > ast::MAX_WORDS) {
        m_diagnostics.push_back(ast::tooManyTriggerWords(m_chainNumber, result.triggerParams.size()));
        m_limitPassed = true;
        return result;
    }
    if (chain.nodes.empty() || chain.entry.empty()) return result;

    cfg::ChainIndex& index = m_chainIndex;
    index.rebuild(chain);
    ChainWork& work = m_chainWork;
    actionOrder(chain, index, work);
    const std::vector<std::uint32_t>& order = work.order;
    std::vector<std::size_t>& actionOf = work.actionOf;
    // Ids that never get an action keep this marker: nops, blocks skipped in the binary, nodes not
    // reached from the entry and ids without a node.
    actionOf.assign(index.size(), NO_ACTION);
    result.actions.reserve(order.size());
    for (const std::uint32_t id : order) {
        const cfg::Node* node = index.node(static_cast<int>(id));
        if (!node || node->blockName == "nop") continue;
        const schema::BlockDef* block = blockDef(node->blockName);
        // A skipped block differs from a nop: its successors are still converted, but jumps to it
        // are not passed on and get target 0.
        if (block && block->skipInBinary) continue;
        m_node = node;
        m_context.step = &node->blockName;
        // The size before the push is the index the new action will have.
        actionOf[id] = result.actions.size();
        result.actions.push_back(convertNode(*node, block, program, symbols));
        // Counts the image cannot hold stop the chain at the first action beyond them.
        std::optional<Diagnostic> beyond;
        // The action is already in the list, so size() is its number counted from 1, and the
        // action over the limit stays in the returned chain.
        if (const std::size_t words = result.actions.back().params.size(); words > ast::MAX_WORDS) {
            beyond = ast::tooManyActionWords(m_chainNumber, result.actions.size(), words);
        } else if (result.actions.size() > ast::MAX_CHAIN_ACTIONS) {
            beyond = ast::tooManyActions(m_chainNumber, result.actions.size());
        }
        if (beyond) {
            if (node->span) beyond->spans.push_back(*node->span);
            m_diagnostics.push_back(std::move(*beyond));
            m_limitPassed = true;
            m_node = nullptr;
            m_context.step = nullptr;
            return result;
        }
    }
    m_node = nullptr;
    m_context.step = nullptr;

    // Needs actionOf complete, and must run before the jumps are recorded, since they read the
    // passOn table it fills.
    passOnNops(index, work);
    recordPendingJumps(chain, index, work, result.pendingJumps);
    return result;
}

// Maps a reached nop to the place its jumps should finally go. With N1 to N2 and N2 to action node
// A, the aliases start as N1:N2, N2:A and end as N1:A, N2:A.
void Linearizer::passOnNops(const cfg::ChainIndex& index, ChainWork& work) {
    // A nop that emitted nothing passes its jumps on to the target of its first edge.
    ast::SortedNameMap<std::string>& aliases = work.aliases;
    aliases.clear();
    work.passOn.clear();
    for (const std::uint32_t id : work.order) {
        if (work.actionOf[id] != NO_ACTION) continue;
        const cfg::Node* node = index.node(static_cast<int>(id));
        if (!node || node->blockName != "nop") continue;
        const auto leaving = index.outgoing(static_cast<int>(id));
        // A nop without a leaving edge gets no alias, so a jump to it ends with target 0.
        if (leaving.empty()) continue;
        aliases.try_emplace(index.text(static_cast<int>(id)),
                            index.text(index.target(*std::min_element(leaving.begin(), leaving.end()))));
    }
    if (aliases.empty()) return;
    // Alias chains are followed in key order, each walk stopping at a key it has met. Walks see
    // the targets earlier walks have replaced.
    std::vector<std::size_t>& metInWalk = work.metInWalk;
    // Entries hold the number of the walk plus 1, so 0 means not met yet and the array needs no
    // clearing between walks.
    metInWalk.assign(aliases.size(), 0);
    for (std::size_t walk = 0; walk < aliases.size(); ++walk) {
        std::string& target = (aliases.begin() + static_cast<std::ptrdiff_t>(walk))->second;
        for (auto next = aliases.find(target); next != aliases.end(); next = aliases.find(target)) {
            const auto key = static_cast<std::size_t>(next - aliases.begin());
            // Stops loops of nops: with N1 to N2 and N2 to N1 the walk would otherwise never end.
            // Both then resolve to a nop, which has no action, so jumps to them get target 0.
            if (metInWalk[key] == walk + 1) break;
            metInWalk[key] = walk + 1;
            target = next->second;
        }
    }
    // Filled only when there are aliases; otherwise it stays empty, and recordPendingJumps checks
    // for that before subscripting.
    work.passOn.assign(index.size(), NO_ID);
    for (const auto& [nop, target] : aliases) {
        work.passOn[static_cast<std::size_t>(index.find(nop))] = static_cast<std::uint32_t>(index.find(target));
    }
}

void Linearizer::recordPendingJumps(const cfg::ChainGraph& chain, const cfg::ChainIndex& index, const ChainWork& work,
                                    std::vector<linear::PendingJump>& jumps) {
    jumps.reserve(jumps.size() + chain.edges.size());
    for (std::size_t e = 0; e < chain.edges.size(); ++e) {
        // Edges leaving a node without an action have no successor slot to fill and are dropped.
        const std::size_t source = work.actionOf[static_cast<std::size_t>(index.edgeFrom(e))];
        if (source == NO_ACTION) continue;
        int kind = 0;
        switch (chain.edges[e].kind) {
            case cfg::EdgeKind::Next: kind = 0; break;
            case cfg::EdgeKind::Then: kind = 1; break;
            case cfg::EdgeKind::Else: kind = 2; break;
            default: continue;
        }
        auto target = static_cast<std::uint32_t>(index.edgeTo(e));
        // One lookup is enough, because passOnNops has already followed the alias chains to their
        // ends.
        if (!work.passOn.empty() && work.passOn[target] != NO_ID) target = work.passOn[target];
        const std::size_t action = work.actionOf[target];
        // Actions beyond 16-bit numbers stop the chain before this.
        jumps.push_back({source, static_cast<std::uint16_t>(action == NO_ACTION ? 0 : action + 1), kind});
    }
}

}  // namespace stvcc::adapters
