// One chain of the graph as device actions with successor slots to patch.
#include "stvcc/linear/ChainLinearizer.h"

#include <cctype>
#include <optional>
#include <utility>

namespace stvcc::adapters {

using linear::LinearProgram;
using linear::LinearChain;
using linear::Action;

namespace {

// The id text of a schema entry ("0x0D") as a number; none when it is not hexadecimal text.
std::optional<std::uint32_t> hexId(const std::string& text) {
    // The prefix is required, so a plain "13" is refused rather than read as decimal or as hex.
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
        // Leaves the loop as soon as the value passes 32 bits: "0xFFFFFFFF" is accepted,
        // "0x100000000" is not. Leading zeros do not count toward the limit.
        if (value > 0xFFFFFFFFu) return std::nullopt;
    }
    // The loop also ends quietly when the very first character is no digit; this refuses that
    // case, which would otherwise pass as id 0.
    if (!std::isxdigit(static_cast<unsigned char>(text[2]))) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

}  // namespace

// A null idText stands for an entry that was not found. That is reported only when a schema is
// present; without one, ids are 0 with no message.
std::uint32_t ChainLinearizer::schemaId(const char* kind, const std::string& name, const std::string* idText) {
    if (!m_state.schema.schema()) return 0;
    if (!idText) {
        m_state.diagnostics.report(std::string(kind) + " '" + name + "' is not in the block schema");
        return 0;
    }
    const auto id = hexId(*idText);
    if (!id) {
        m_state.diagnostics.report(std::string(kind) + " '" + name + "' has no hexadecimal id in the block schema");
        return 0;
    }
    return *id;
}

std::uint16_t ChainLinearizer::getTriggerId(const std::string& eventName) {
    // A chain the editor left without a trigger would never run on the device.
    if (eventName.empty()) {
        // Comes before the schema is consulted, so it is reported even when there is none. The
        // returned 0 does not stop linearizeChain, which goes on to the actions.
        m_state.diagnostics.report("Chain has no trigger (free segment)");
        return 0;
    }
    const schema::TriggerDef* def = m_state.schema.trigger(eventName);
    return static_cast<std::uint16_t>(schemaId("trigger", eventName, def ? &def->id : nullptr) & 0xFFFF);
}

// Expects the result of a lookup already made, with null for an unknown block. An id above 0xFF is
// cut to its low byte: 0x10D gives 0x0D.
std::uint8_t ChainLinearizer::opcode(const std::string& blockName, const schema::BlockDef* block) {
    return static_cast<std::uint8_t>(schemaId("block", blockName, block ? &block->id : nullptr) & 0xFF);
}

// Looks the block up and hands over to the other overload. linearizeChain calls that one directly,
// since it already has the definition from its skipInBinary test.
Action ChainLinearizer::convertNode(const cfg::Node& node, LinearProgram& program, const SymbolTable& symbols) {
    return convertNode(node, m_state.schema.block(node.blockName), program, symbols);
}

Action ChainLinearizer::convertNode(const cfg::Node& node, const schema::BlockDef* block, LinearProgram& program,
                                    const SymbolTable& symbols) {
    Action action;
    // The block's fields in its order, then the rest of the node's in name order.
    const BlockFields* known = block ? &m_state.schema.fields(*block) : nullptr;
    // UNREAD marks a block whose id has not been parsed yet. The result, a failure included, is
    // stored with the schema's fields and so outlasts this node.
    if (known && known->opcode == BlockFields::UNREAD) {
        const auto id = hexId(block->id);
        known->opcode = id ? static_cast<int>(*id & 0xFF) : BlockFields::NO_OPCODE;
    }
    // A negative opcode falls through to opcode(), which reads the id again and so lets schemaId
    // report it for the node at hand.
    action.opcode = known && known->opcode >= 0 ? static_cast<std::uint8_t>(known->opcode) : opcode(node.blockName, block);
    // Stands in when a field has no kind: for the params of an unknown block, and for known fields
    // whose kind is null.
    static const FieldKind undescribed;
    // The buffer is a member and keeps its capacity between actions; without the clear, the words
    // of the previous action would lead this one.
    m_actionWords.clear();
    MessageContext& context = m_state.diagnostics.context;
    auto write = [&](const cfg::ParamTexts::value_type& entry, const FieldKind* kind) {
        context.part = entry.first;
        context.partKind = "field";
        m_words.appendWords(m_actionWords, entry.second, kind ? *kind : undescribed, program, symbols);
    };
    if (known) {
        for (const BlockFields::Field& field : known->shapeOf(node).fields) {
            write(node.params.begin()[static_cast<std::ptrdiff_t>(field.param)], field.kind);
        }
    } else {
        for (const auto& entry : node.params) write(entry, nullptr);
    }
    context.partKind = nullptr;
    action.params.assign(m_actionWords.begin(), m_actionWords.end());
    return action;
}

// Fills the chain from the trigger onward, with messages going to the shared diagnostics. A count
// over its limit sets m_state.limitPassed and returns early, so a caller must check that flag
// before using the chain: its actions may be cut short and its jumps are missing.
LinearChain ChainLinearizer::linearizeChain(const cfg::ChainGraph& chain, LinearProgram& program,
                                            const SymbolTable& symbols) {
    LinearChain result;
    LinearizerDiagnostics& diagnostics = m_state.diagnostics;
    diagnostics.context = MessageContext{&chain.name};
    diagnostics.node = nullptr;
    // Points into the chain passed in and is not reset on return, so the chain must live as long
    // as diagnostics may read the span.
    diagnostics.chainSpan = chain.span ? &*chain.span : nullptr;
    result.triggerId = getTriggerId(chain.trigger.event);
    result.triggerParams = m_words.encodeTriggerParams(chain.trigger, program, symbols);
    if (result.triggerParams.size() > ast::MAX_WORDS) {
        diagnostics.list.push_back(ast::tooManyTriggerWords(m_state.chainNumber, result.triggerParams.size()));
        m_state.limitPassed = true;
        return result;
    }
    // Without nodes or an entry the result is a trigger alone, which is not reported here.
    if (chain.nodes.empty() || chain.entry.empty()) return result;

    cfg::ChainIndex& index = m_index;
    index.rebuild(chain);
    ChainContext& context = m_context;
    actionOrder(chain, index, context);
    const std::vector<std::uint32_t>& order = context.order;
    std::vector<std::size_t>& actionOf = context.actionOf;
    // Sized by the ids of the index, not by the order, because edges may name ids that the order
    // never reaches.
    actionOf.assign(index.size(), ChainContext::NO_ACTION);
    result.actions.reserve(order.size());
    for (const std::uint32_t id : order) {
        const cfg::Node* node = index.node(static_cast<int>(id));
        if (!node || node->blockName == "nop") continue;
        const schema::BlockDef* block = m_state.schema.block(node->blockName);
        if (block && block->skipInBinary) continue;
        // Set before convertNode, so that messages raised while its words are made can refer to
        // this node.
        diagnostics.node = node;
        diagnostics.context.step = &node->blockName;
        actionOf[id] = result.actions.size();
        result.actions.push_back(convertNode(*node, block, program, symbols));
        // Counts the image cannot hold stop the chain at the first action beyond them.
        std::optional<Diagnostic> beyond;
        // Checked after each conversion, and the word count comes first: an action that breaks
        // both limits gives only the message about its words.
        if (const std::size_t words = result.actions.back().params.size(); words > ast::MAX_WORDS) {
            beyond = ast::tooManyActionWords(m_state.chainNumber, result.actions.size(), words);
        } else if (result.actions.size() > ast::MAX_CHAIN_ACTIONS) {
            beyond = ast::tooManyActions(m_state.chainNumber, result.actions.size());
        }
        if (beyond) {
            if (node->span) beyond->spans.push_back(*node->span);
            diagnostics.list.push_back(std::move(*beyond));
            m_state.limitPassed = true;
            diagnostics.node = nullptr;
            diagnostics.context.step = nullptr;
            return result;
        }
    }
    // Both pointers refer to the last node converted; clearing them keeps later messages from
    // being tied to it.
    diagnostics.node = nullptr;
    diagnostics.context.step = nullptr;

    // Runs once actionOf is complete and before the jumps are recorded from the same context.
    passOnNops(index, context);
    recordPendingJumps(chain, index, context, result.pendingJumps);
    return result;
}


}  // namespace stvcc::adapters
