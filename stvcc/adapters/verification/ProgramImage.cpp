// A program reduced to what reaches the device, for proving that two programs put the same thing there.
#include "stvcc/adapters/verification/ProgramImage.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <exception>
#include <iomanip>
#include <locale>
#include <set>
#include <sstream>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>

#include "stvcc/VariableNameOrder.h"
#include "stvcc/adapters/transformers/ReferenceResolutionPass.h"
#include "stvcc/adapters/validators/NameResolutionPass.h"
#include "stvcc/adapters/validators/StructureRulesPass.h"
#include "stvcc/adapters/verification/ImageComparison.h"
#include "stvcc/adapters/verification/ImageScope.h"
#include "stvcc/cfg/structure/LowerChain.h"

namespace stvcc::adapters::verification {

using detail::canonical;
using detail::DECLARED_VALUE;
using detail::ImageError;
using detail::ParamContext;
using detail::Scope;

bool ImageValue::operator==(const ImageValue& other) const {
    if (kind != other.kind) return false;
    switch (kind) {
        case Integer: return intValue == other.intValue;
        case Float: return std::bit_cast<std::uint32_t>(floatValue) == std::bit_cast<std::uint32_t>(other.floatValue);
        case Reference: return refKind == other.refKind && text == other.text;
        case List: return items == other.items;
        default: return text == other.text;
    }
}

namespace {

// Literals compared as views: the lengths are compared before any byte.
using namespace std::string_view_literals;

const char* refKindWord(ast::RefKind kind) {
    switch (kind) {
        case ast::RefKind::Global: return "global";
        case ast::RefKind::Const: return "const";
        case ast::RefKind::LocalConst: return "localConst";
        case ast::RefKind::Script: return "script";
    }
    return "unknown";
}

std::string constOrderEntry(ast::RefKind kind, const std::string& identity) {
    return std::string(refKindWord(kind)) + ":" + identity;
}

template <typename Decl>
const std::string& identityOf(const Decl& decl) {
    return decl.sourceName ? *decl.sourceName : decl.name;
}

// An entry of the constant numbering and the text it is sorted by.
struct OrderEntry {
    std::string entry;
    std::u16string key;
};

// The text a constant without source name is numbered by: its value as the container wrote it.
std::string valueSortText(const ast::Value& value) {
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
    if (const auto* real = std::get_if<float>(&value)) {
        std::ostringstream out;
        out.imbue(std::locale::classic());
        out << std::fixed << std::setprecision(6) << *real;
        return out.str();
    }
    if (const auto* number = std::get_if<std::int32_t>(&value)) return std::to_string(*number);
    return {};
}

bool hasAccept(const schema::ParamDef& def, const char* what) {
    return std::find(def.accepts.begin(), def.accepts.end(), what) != def.accepts.end();
}

ParamContext liftingContext() {
    ParamContext context;
    context.liftsNumbers = true;
    return context;
}

ParamContext triggerContext(const schema::Schema& schema, const std::string& event, const std::string& param) {
    const auto trigger = schema.triggers.find(event);
    if (trigger == schema.triggers.end()) return liftingContext();
    const schema::TriggerDef& def = trigger->second;
    ParamContext context;
    if (def.variadicField && def.variadicField->param.type == "ref"sv &&
        schema::getVariadicIndex(param, def.variadicField->prefix) >= 1) {
        context.resolvesNames = true;
        return context;
    }
    const auto field = def.fields.find(param);
    if (field == def.fields.end()) return liftingContext();
    const std::string& type = field->second.type;
    if (type == "ref"sv) {
        context.resolvesNames = true;
    } else if (type == "value"sv) {
        context.liftsNumbers = hasAccept(field->second, "ref");
    } else if (type == "string"sv) {
        context.resolvesNames = true;
        context.stringGlobalsOnly = true;
    } else {
        context.liftsNumbers = true;
    }
    return context;
}

// `def` is the step's block in the schema; null when the schema has none.
ParamContext stepContext(const schema::BlockDef* def, const std::string& param) {
    if (def == nullptr) return liftingContext();
    const auto field = def->fields.find(param);
    if (field == def->fields.end()) return liftingContext();
    const schema::ParamDef& paramDef = field->second;
    ParamContext context;
    context.splitsLists = paramDef.variadic;
    if (paramDef.type == "value"sv) {
        context.liftsNumbers = hasAccept(paramDef, "ref");
    } else if (paramDef.type == "string"sv) {
        context.resolvesNames = true;
        context.stringGlobalsOnly = true;
    } else {
        context.liftsNumbers = true;
    }
    return context;
}

// A lowered chain's node ids to the steps they stand for, in the program being imaged.
struct LoweredSteps {
    const std::unordered_map<std::string, const ast::Step*>* byId = nullptr;
    // When another copy of the chain was lowered: each of its steps beside the imaged chain's,
    // sorted by the lowered step; none when the lowering's steps are the imaged chain's own.
    const std::vector<std::pair<const ast::Step*, const ast::Step*>>* pairs = nullptr;

    // The imaged chain's step for a lowered one; null for none.
    const ast::Step* own(const ast::Step* lowered) const {
        if (pairs == nullptr) return lowered;
        const auto at = std::lower_bound(pairs->begin(), pairs->end(), lowered,
                                         [](const auto& pair, const ast::Step* step) { return pair.first < step; });
        return at == pairs->end() || at->first != lowered ? nullptr : at->second;
    }
};

// The schema's word on each block and on its steps' parameters, found once per block name and
// parameter list instead of once per parameter: a program's steps of one block mostly carry the
// same parameters.
class StepContexts {
public:
    explicit StepContexts(const schema::Schema& schema) : m_schema(schema) {}

    struct Entry {
        const schema::BlockDef* def = nullptr;  // null when the schema has no such block
        std::vector<ast::ParamName> names;      // the parameter list the contexts are for
        std::vector<ParamContext> contexts;
    };

    // The step's block and its parameters' contexts, in the order of its parameters.
    const Entry& of(const ast::Step& step) {
        const auto [at, isNew] = m_byBlock.try_emplace(step.blockName);
        Entry& entry = at->second;
        if (isNew) {
            const auto found = m_schema.blocks.find(step.blockName);
            entry.def = found == m_schema.blocks.end() ? nullptr : &found->second;
        }
        if (!sameNames(entry.names, step.params)) {
            entry.names.clear();
            entry.contexts.clear();
            for (const auto& [name, value] : step.params) {
                entry.names.emplace_back(name);
                entry.contexts.push_back(stepContext(entry.def, name));
            }
        }
        return entry;
    }

private:
    static bool sameNames(const std::vector<ast::ParamName>& names, const ast::ParamMap& params) {
        if (names.size() != params.size()) return false;
        std::size_t at = 0;
        for (const auto& [name, value] : params) {
            if (!(names[at++] == name)) return false;
        }
        return true;
    }

    const schema::Schema& m_schema;
    std::unordered_map<std::string, Entry> m_byBlock;
};

// Digest bytes: every part has a fixed width or a length in front, so equal bytes are equal parts.
void putSize(std::string& out, std::size_t size) {
    const auto wide = static_cast<std::uint64_t>(size);
    char bytes[sizeof wide];
    std::memcpy(bytes, &wide, sizeof wide);
    out.append(bytes, sizeof wide);
}

void putText(std::string& out, std::string_view text) {
    putSize(out, text.size());
    out.append(text);
}

// A value as ImageValue::operator== sees it: an integer's or a float's bits, a reference's kind
// and identity, a list's items, else the text.
void putValue(std::string& out, const ImageValue& value) {
    putSize(out, static_cast<std::size_t>(value.kind));
    switch (value.kind) {
        case ImageValue::Integer: putSize(out, std::bit_cast<std::uint32_t>(value.intValue)); return;
        case ImageValue::Float: putSize(out, std::bit_cast<std::uint32_t>(value.floatValue)); return;
        case ImageValue::Reference:
            putSize(out, static_cast<std::size_t>(value.refKind));
            putText(out, value.text);
            return;
        case ImageValue::List:
            putSize(out, value.items.size());
            for (const ImageValue& item : value.items) putValue(out, item);
            return;
        default: putText(out, value.text); return;
    }
}

// putValue(canonical(value, scope, context)) with no value made for what most parameters hold:
// a reference that resolves, and a number.
void putCanonical(std::string& out, const ast::Value& value, const Scope& scope, const ParamContext& context) {
    if (const auto* ref = std::get_if<ast::Ref>(&value)) {
        if (const std::string* identity = scope.identityView(ref->kind, ref->name)) {
            putSize(out, static_cast<std::size_t>(ImageValue::Reference));
            putSize(out, static_cast<std::size_t>(static_cast<int>(ref->kind)));
            putText(out, *identity);
            return;
        }
    } else if (const auto* number = std::get_if<std::int32_t>(&value)) {
        if (!context.liftsNumbers) {
            putSize(out, static_cast<std::size_t>(ImageValue::Integer));
            putSize(out, std::bit_cast<std::uint32_t>(*number));
            return;
        }
        const std::string text = std::to_string(*number);
        scope.refuseLiftedCollision(text);
        putSize(out, static_cast<std::size_t>(ImageValue::Lifted));
        putText(out, text);
        return;
    }
    putValue(out, canonical(value, scope, context));
}

// One chain's actions numbered from its entry, routing steps resolved away.
class ChainImager {
public:
    ChainImager(const ast::Chain& chain, const schema::Schema& schema, const Scope& scope, StepContexts& contexts)
        : m_chain(chain), m_schema(schema), m_scope(scope), m_contexts(contexts),
          m_prefix("chain '" + chain.name + "': ") {}

    // The chain's image written as digest bytes into `out` instead of built: the same walk, the
    // same checks and the same numbering, with no node, map or value kept.
    void digest(const cfg::ChainGraph& graph, const LoweredSteps& stepsById, std::string& out) {
        m_digest = &out;
        putText(out, m_chain.name);
        putText(out, m_chain.trigger.event);
        putSize(out, m_chain.trigger.params.size());
        for (const auto& [name, value] : m_chain.trigger.params) {
            putText(out, name);
            putCanonical(out, value, m_scope, triggerContext(m_schema, m_chain.trigger.event, name));
        }
        const ImageChain numbered = build(graph, stepsById);
        putSize(out, m_digestNodes);
        putSize(out, numbered.entry);
        out.push_back(numbered.hasEntryNode ? 1 : 0);
    }

    // `graph` and `stepsById` are the chain lowered; the steps are the chain's own.
    ImageChain build(const cfg::ChainGraph& graph, const LoweredSteps& stepsById) {
        ImageChain image;
        if (m_digest == nullptr) {
            image.name = m_chain.name;
            image.event = m_chain.trigger.event;
            // Parameters come sorted by name, so each one goes at the end of the map.
            for (const auto& [name, value] : m_chain.trigger.params) {
                image.triggerParams.emplace_hint(
                    image.triggerParams.end(), name,
                    canonical(value, m_scope, triggerContext(m_schema, image.event, name)));
            }
        }

        indexActions(graph, stepsById);
        for (const cfg::Edge& edge : graph.edges) {
            Action* const from = find(edge.from);
            Action* const to = find(edge.to);
            if (from == nullptr || to == nullptr) fail("an edge leads to an unknown action");
            from->out.push_back({&edge, to});
        }
        if (!graph.entry.empty() && find(graph.entry) == nullptr) fail("the entry is an unknown action");

        Action* const entry = resolve(graph.entry);
        if (entry != nullptr) number(*entry);
        std::size_t search = 0;
        for (std::size_t processed = 0;; ++processed) {
            if (processed == m_order.size()) {
                while (search < graph.nodes.size()) {
                    const Action& candidate = nodeAction(search);
                    if (!isRouting(candidate) && candidate.index == UNNUMBERED) break;
                    ++search;
                }
                if (search == graph.nodes.size()) break;
                number(nodeAction(search));
            }
            if (m_digest != nullptr) {
                digestNode(*m_order[processed]);
            } else {
                m_nodes.push_back(imageNode(*m_order[processed]));
            }
        }
        image.nodes = std::move(m_nodes);
        image.entry = entry == nullptr ? IMAGE_END : entry->index;
        image.hasEntryNode = !graph.entry.empty();
        return image;
    }

private:
    static constexpr std::size_t UNNUMBERED = IMAGE_END;

    struct Action;
    // An edge and the action it leads to, looked up once.
    struct Out {
        const cfg::Edge* edge;
        Action* to;
    };

    // A step of the lowered chain with the edges leaving it and its number once it has one.
    struct Action {
        const ast::Step* step;  // in m_chain; null for a node that stands for no step
        std::vector<Out> out;
        std::size_t index = UNNUMBERED;
        bool routing = false;  // a "nop", which only passes control on
    };

    // One action per distinct node id (and per step of an id that is no node), found by number
    // from the graph's nodes and through an open table from the ids edges name: each id is hashed
    // once to be entered, and once more for its step.
    void indexActions(const cfg::ChainGraph& graph, const LoweredSteps& steps) {
        const std::size_t nodes = graph.nodes.size();
        m_graphNodes = &graph.nodes;
        std::size_t slots = 16;
        while (slots < 2 * (nodes + steps.byId->size())) slots *= 2;
        m_table.assign(slots, 0);
        m_nodeAction.resize(nodes);
        m_actions.reserve(nodes);
        std::size_t withStep = 0;
        for (std::size_t node = 0; node < nodes; ++node) {
            const std::string& id = graph.nodes[node].id;
            std::size_t& slot = tableSlot(id);
            if (slot == 0) {
                const ast::Step* step = ownStep(steps, id);
                if (step != nullptr) ++withStep;
                slot = enter(id, step, node);
            }
            m_nodeAction[node] = slot - 1;
        }
        if (withStep == steps.byId->size()) return;
        // Steps whose ids no node has still take edges.
        for (const auto& [id, step] : *steps.byId) {
            std::size_t& slot = tableSlot(id);
            if (slot == 0) slot = enter(id, steps.own(step), IMAGE_END);
        }
    }

    // The new action's number plus one, as the table holds it.
    std::size_t enter(std::string_view id, const ast::Step* step, std::size_t node) {
        m_actions.push_back(action(step));
        m_actionIds.push_back(id);
        m_actionNode.push_back(node);
        return m_actions.size();
    }

    // The table's slot for `id`: its action's number plus one, or 0 where it would go.
    std::size_t& tableSlot(std::string_view id) {
        const std::size_t mask = m_table.size() - 1;
        std::size_t at = std::hash<std::string_view>()(id) & mask;
        while (m_table[at] != 0 && m_actionIds[m_table[at] - 1] != id) at = (at + 1) & mask;
        return m_table[at];
    }

    static const ast::Step* ownStep(const LoweredSteps& steps, const std::string& id) {
        const auto found = steps.byId->find(id);
        return found == steps.byId->end() ? nullptr : steps.own(found->second);
    }

    static Action action(const ast::Step* step) {
        return Action{step, {}, UNNUMBERED, step != nullptr && step->blockName == "nop"sv};
    }

    // The action with this id; null for none, or for a node that stands for no step. Edges mostly
    // run from one node to the next: the node found last and the one after it are tried first.
    Action* find(std::string_view id) {
        const std::vector<cfg::Node>& nodes = *m_graphNodes;
        for (std::size_t node = m_lastNode; node < nodes.size() && node <= m_lastNode + 1; ++node) {
            if (nodes[node].id == id) {
                m_lastNode = node;
                return present(m_actions[m_nodeAction[node]]);
            }
        }
        const std::size_t slot = tableSlot(id);
        if (slot == 0) return nullptr;
        if (m_actionNode[slot - 1] != IMAGE_END) m_lastNode = m_actionNode[slot - 1];
        return present(m_actions[slot - 1]);
    }

    static Action* present(Action& action) { return action.step == nullptr ? nullptr : &action; }

    // The action of the graph's node at `node`. Every node stands for a step; one that does not
    // fails as the lookup of its id always did.
    Action& nodeAction(std::size_t node) {
        Action& found = m_actions[m_nodeAction[node]];
        if (found.step == nullptr) (void)std::unordered_map<std::string_view, Action>().at(std::string_view());
        return found;
    }

    [[noreturn]] void fail(const std::string& message) const { throw ImageError(m_prefix + message); }

    static bool isRouting(const Action& action) { return action.routing; }

    // The first action from `id` on that is not a routing step; null for none (an empty id, or
    // routing that leads off the chain).
    Action* resolve(const std::string& id) {
        if (id.empty()) return nullptr;
        return resolveFrom(find(id));
    }

    // The same for the action an edge leads to.
    Action* resolve(const Out& edge) { return edge.edge->to.empty() ? nullptr : resolveFrom(edge.to); }

    Action* resolveFrom(Action* at) {
        // Passing more routing steps than there are actions is passing one twice.
        std::size_t passed = 0;
        while (isRouting(*at)) {
            if (++passed > m_actions.size()) fail("routing nodes form a cycle");
            if (at->out.size() > 1) fail("a routing node has more than one successor");
            if (at->out.empty() || at->out.front().edge->to.empty()) return nullptr;
            at = at->out.front().to;
        }
        return at;
    }

    void number(Action& action) {
        action.index = m_order.size();
        m_order.push_back(&action);
    }

    bool isConditional(const std::string& block, const schema::BlockDef* def) const {
        if (block == "if"sv || block == "wait_until"sv) return true;
        return def != nullptr && def->hasElseBranch;
    }

    // A node's successor slots: one, or two for a conditional; each unset, or the action it
    // leads to (null for the chain's end).
    struct Slots {
        std::array<std::optional<Action*>, 2> targets;
        std::size_t count = 1;
    };

    Slots slotsOf(const Action& action, const schema::BlockDef* def) {
        const ast::Step& source = *action.step;
        const bool conditional = isConditional(source.blockName, def);
        const bool twoWayOnly = source.blockName == "if"sv || source.blockName == "wait_until"sv;
        Slots result;
        result.count = conditional ? 2 : 1;
        auto& slots = result.targets;
        auto fill = [&](std::size_t slot, Action* target) {
            if (slots[slot]) fail("two edges share one slot");
            slots[slot] = target;
        };
        for (const Out& out : action.out) {
            const cfg::Edge* const edge = out.edge;
            Action* const target = resolve(out);
            if (edge->kind == cfg::EdgeKind::Next && !conditional) {
                fill(0, target);
            } else if (edge->kind == cfg::EdgeKind::Next && !twoWayOnly) {
                if (slots[0] || slots[1]) fail("two edges share one slot");
                slots[0] = slots[1] = target;
            } else if (conditional && (edge->kind == cfg::EdgeKind::Then || edge->kind == cfg::EdgeKind::Else)) {
                fill(edge->kind == cfg::EdgeKind::Then ? 0 : 1, target);
            } else {
                fail("an edge does not fit its action's slots");
            }
        }
        return result;
    }

    // The index a slot leads to, numbering its action when it has none yet.
    std::size_t slotIndex(const std::optional<Action*>& target) {
        if (!target || *target == nullptr) return IMAGE_END;
        if ((*target)->index == UNNUMBERED) number(**target);
        return (*target)->index;
    }

    ImageNode imageNode(const Action& action) {
        const ast::Step& source = *action.step;
        const StepContexts::Entry& contexts = m_contexts.of(source);
        const Slots slots = slotsOf(action, contexts.def);
        ImageNode node;
        node.block = source.blockName;
        node.params.reserve(source.params.size());
        std::size_t param = 0;
        for (const auto& [name, value] : source.params) {
            node.params.emplace_hint(node.params.end(), name, canonical(value, m_scope, contexts.contexts[param++]));
        }
        for (std::size_t slot = 0; slot < slots.count; ++slot) node.next.push_back(slotIndex(slots.targets[slot]));
        return node;
    }

    // imageNode's node as digest bytes.
    void digestNode(const Action& action) {
        const ast::Step& source = *action.step;
        const StepContexts::Entry& contexts = m_contexts.of(source);
        const Slots slots = slotsOf(action, contexts.def);
        std::string& out = *m_digest;
        putText(out, source.blockName);
        putSize(out, source.params.size());
        std::size_t param = 0;
        for (const auto& [name, value] : source.params) {
            putText(out, name);
            putCanonical(out, value, m_scope, contexts.contexts[param++]);
        }
        out.push_back(static_cast<char>(slots.count));
        for (std::size_t slot = 0; slot < slots.count; ++slot) putSize(out, slotIndex(slots.targets[slot]));
        ++m_digestNodes;
    }

    const ast::Chain& m_chain;
    const schema::Schema& m_schema;
    const Scope& m_scope;
    StepContexts& m_contexts;
    const std::string m_prefix;
    // Never added to once filled, so the pointers into it stay valid.
    std::vector<Action> m_actions;
    // By id: each action's number plus one, 0 for a free slot (open addressing, a power of two).
    std::vector<std::size_t> m_table;
    // Each graph node's action; each action's id and first node (IMAGE_END for a step no node
    // stands for); and the node found last.
    std::vector<std::size_t> m_nodeAction;
    std::vector<std::string_view> m_actionIds;
    std::vector<std::size_t> m_actionNode;
    const std::vector<cfg::Node>* m_graphNodes = nullptr;
    std::size_t m_lastNode = 0;
    std::vector<Action*> m_order;
    std::vector<ImageNode> m_nodes;
    // Where digest() writes; null while an image is built.
    std::string* m_digest = nullptr;
    std::size_t m_digestNodes = 0;
};

// The chain's trigger makes its implicit local constants visible in this chain only.
ImageChain imageChain(const ast::Chain& chain, const schema::Schema& schema, Scope& scope, StepContexts& contexts,
                      const cfg::ChainGraph& graph, const LoweredSteps& stepsById) {
    const auto trigger = schema.triggers.find(chain.trigger.event);
    if (trigger != schema.triggers.end()) scope.chainLocalConsts = trigger->second.implicitLocalConst;
    ImageChain image = ChainImager(chain, schema, scope, contexts).build(graph, stepsById);
    scope.chainLocalConsts.clear();
    return image;
}

// imageChain's chain as digest bytes.
// `sizeHint` is the size of the digest made last: chains of one program are much alike, so the
// bytes are mostly written without growing.
std::string digestChain(const ast::Chain& chain, const schema::Schema& schema, Scope& scope, StepContexts& contexts,
                        const cfg::ChainGraph& graph, const LoweredSteps& stepsById, std::size_t& sizeHint) {
    const auto trigger = schema.triggers.find(chain.trigger.event);
    if (trigger != schema.triggers.end()) scope.chainLocalConsts = trigger->second.implicitLocalConst;
    std::string digest;
    digest.reserve(sizeHint);
    ChainImager(chain, schema, scope, contexts).digest(graph, stepsById, digest);
    sizeHint = digest.size();
    scope.chainLocalConsts.clear();
    return digest;
}

LoweredChain lowerForImage(const ast::Chain& chain) {
    auto lowered = lowerChain(chain, validators::chainStructureRules);
    if (!lowered.isOk()) throw ImageError("chain '" + chain.name + "': " + lowered.error());
    return std::move(lowered).value();
}

// Each step of `from` beside the step at its place in `to`, a chain of the same shape.
void pairSteps(const std::vector<ast::Step>& from, const std::vector<ast::Step>& to,
               std::vector<std::pair<const ast::Step*, const ast::Step*>>& pairs) {
    if (from.size() != to.size()) throw ImageError("a lowered chain does not match the program");
    for (std::size_t i = 0; i < from.size(); ++i) {
        pairs.emplace_back(&from[i], &to[i]);
        const ast::StepFields& a = from[i].fields;
        const ast::StepFields& b = to[i].fields;
        for (const auto& [x, y] : {std::pair{&a.thenBranch, &b.thenBranch}, std::pair{&a.elseBranch, &b.elseBranch}}) {
            if (x->has_value() != y->has_value()) throw ImageError("a lowered chain does not match the program");
            if (!x->has_value()) continue;
            const auto* steps = std::get_if<std::vector<ast::Step>>(&**x);
            const auto* other = std::get_if<std::vector<ast::Step>>(&**y);
            if ((steps == nullptr) != (other == nullptr)) throw ImageError("a lowered chain does not match the program");
            if (steps != nullptr) pairSteps(*steps, *other, pairs);
        }
    }
}

// Names resolved as a compile resolves them; what the passes report does not matter here.
void resolveNames(ast::Program& program, const schema::Schema& schema) {
    validators::NameResolutionPass names;
    names.validate(program, schema, nullptr);
    const SymbolTable symbols = names.symbolTable();
    transformers::ReferenceResolutionPass().transformInPlace(program, schema, symbols);
}

void stableSortByKey(std::vector<OrderEntry>& entries) {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const OrderEntry& a, const OrderEntry& b) { return a.key < b.key; });
}

}  // namespace

// The image of one program: its declarations when made, then its chains one at a time. Takes its
// own program: the names are resolved in it.
class ProgramImageBuilder::State {
public:
    State(ast::Program program, const schema::Schema& schema, ImageForm form)
        : m_program(std::move(program)), m_schema(schema), m_contexts(schema), m_form(form) {
        resolveNames(m_program, schema);
        imageDeclarations();
        std::size_t chains = 0;
        for (const auto& page : m_program.pages) {
            m_image.pages.push_back(ImagePage{page.name, std::vector<ImageChain>(page.chains.size())});
            m_imaged.emplace_back(page.chains.size(), false);
            m_firstChain.push_back(chains);
            chains += page.chains.size();
        }
        if (m_form == ImageForm::Digest) m_chainDigests.resize(chains);
    }

    // The chain lowered from `original`, the same chain before its names were resolved.
    void addLoweredChain(std::size_t page, std::size_t chain, const ast::Chain& original, const LoweredChain& lowered) {
        if (page >= m_program.pages.size() || chain >= m_program.pages[page].chains.size() || m_imaged[page][chain]) {
            return;
        }
        const ast::Chain& own = m_program.pages[page].chains[chain];
        m_pairs.clear();
        pairSteps(original.steps, own.steps, m_pairs);
        std::sort(m_pairs.begin(), m_pairs.end());
        const LoweredSteps steps{&lowered.stepsById, &m_pairs};
        for (const auto& [id, step] : lowered.stepsById) {
            if (steps.own(step) == nullptr) throw ImageError("a lowered chain does not match the program");
        }
        imageOne(page, chain, lowered.graph, steps);
        m_imaged[page][chain] = true;
        release(page, chain);
    }

    // Lowers the chains nobody handed over, in order.
    ProgramImage finish() {
        for (std::size_t page = 0; page < m_program.pages.size(); ++page) {
            const auto& chains = m_program.pages[page].chains;
            for (std::size_t chain = 0; chain < chains.size(); ++chain) {
                if (!m_imaged[page][chain]) {
                    const LoweredChain lowered = lowerForImage(chains[chain]);
                    imageOne(page, chain, lowered.graph, LoweredSteps{&lowered.stepsById});
                    release(page, chain);
                }
            }
        }
        return std::move(m_image);
    }

    ImageDigest finishDigest() {
        ImageDigest digest;
        digest.declarations = finish();
        digest.chains = std::move(m_chainDigests);
        return digest;
    }

private:
    void imageOne(std::size_t page, std::size_t chain, const cfg::ChainGraph& graph, const LoweredSteps& steps) {
        const ast::Chain& own = m_program.pages[page].chains[chain];
        if (m_form == ImageForm::Digest) {
            m_chainDigests[m_firstChain[page] + chain] = digestChain(own, m_schema, m_scope, m_contexts, graph, steps, m_digestSize);
        } else {
            m_image.pages[page].chains[chain] = imageChain(own, m_schema, m_scope, m_contexts, graph, steps);
        }
    }

    void imageDeclarations();

    // An imaged chain is never read again: its memory goes to the chains imaged after it, so the
    // program and its image are not both held whole.
    void release(std::size_t page, std::size_t chain) { m_program.pages[page].chains[chain] = ast::Chain{}; }

    ast::Program m_program;
    const schema::Schema& m_schema;
    Scope m_scope;
    StepContexts m_contexts;
    // A handed-over chain's steps beside the program's own; kept to reuse its memory.
    std::vector<std::pair<const ast::Step*, const ast::Step*>> m_pairs;
    ImageForm m_form;
    ProgramImage m_image;
    std::vector<std::vector<bool>> m_imaged;
    // Digest form: each chain's bytes, page by page, and where each page's chains begin.
    std::vector<std::string> m_chainDigests;
    std::size_t m_digestSize = 0;
    std::vector<std::size_t> m_firstChain;
};

void ProgramImageBuilder::State::imageDeclarations() {
    const ast::Program& program = m_program;
    const schema::Schema& schema = m_schema;
    Scope& scope = m_scope;
    ProgramImage& image = m_image;
    image.name = program.name;
    image.pawnIncludes = program.pawnIncludes;
    image.config = program.config;

    scope.mandatoryConsts.insert(schema.twsCompat.mandatoryConsts.begin(), schema.twsCompat.mandatoryConsts.end());
    for (const auto& [name, def] : schema.localConsts) scope.localConsts.insert(name);

    std::set<std::pair<ast::RefKind, std::string>> registered;
    auto enter = [&](ast::RefKind kind, const std::string& identity) {
        if (!registered.emplace(kind, identity).second) {
            throw ImageError("declaration '" + identity + "' is declared more than once");
        }
    };
    for (const auto& var : program.vars) {
        enter(ast::RefKind::Global, identityOf(var));
        scope.globals.emplace(var.name, identityOf(var));
        if (var.type == ast::VarType::String) scope.stringGlobals.insert(var.name);
    }
    for (const auto& constant : program.consts) {
        enter(ast::RefKind::Const, identityOf(constant));
        scope.consts.emplace(constant.name, identityOf(constant));
    }
    for (const auto& script : program.scripts) {
        enter(ast::RefKind::Script, identityOf(script));
        scope.scripts.emplace(script.name, identityOf(script));
    }

    for (const auto& var : program.vars) {
        ImageGlobal global{static_cast<int>(var.type), std::nullopt};
        if (var.init) global.init = canonical(*var.init, scope, DECLARED_VALUE);
        image.globals.emplace(identityOf(var), std::move(global));
    }

    std::vector<OrderEntry> constOrder;
    for (const auto& constant : program.consts) {
        image.consts.emplace(identityOf(constant),
                             ImageConst{static_cast<int>(constant.type), canonical(constant.value, scope, DECLARED_VALUE)});
        const std::string sortText = scope.mandatoryConsts.count(constant.name) != 0 ? constant.name
                                     : constant.sourceName                           ? *constant.sourceName
                                                                                     : valueSortText(constant.value);
        constOrder.push_back({constOrderEntry(ast::RefKind::Const, identityOf(constant)), variableNameKey(sortText)});
    }

    std::vector<const ast::ScriptDecl*> scripts;
    for (const auto& script : program.scripts) scripts.push_back(&script);
    std::stable_sort(scripts.begin(), scripts.end(),
                     [](const ast::ScriptDecl* a, const ast::ScriptDecl* b) { return a->name < b->name; });
    std::map<std::string, const ast::ScriptDecl*> byFile;
    for (const ast::ScriptDecl* script : scripts) {
        const std::string& identity = identityOf(*script);
        image.scripts.emplace(identity, ImageScript{script->filePath, script->filePath ? "" : script->code});
        constOrder.push_back({constOrderEntry(ast::RefKind::Script, identity), variableNameKey(identity)});
        if (!script->filePath) continue;
        const auto [first, isNew] = byFile.emplace(*script->filePath, script);
        if (!isNew && first->second->code != script->code) {
            throw ImageError("scripts '" + identityOf(*first->second) + "' and '" + identity + "' share file " +
                             *script->filePath + " with different sources");
        }
    }

    for (const auto& name : schema.twsCompat.mandatoryConsts) {
        if (scope.consts.count(name) == 0 && scope.scripts.count(name) == 0) scope.consts.emplace(name, name);
        if (!registered.emplace(ast::RefKind::Const, name).second) continue;
        ImageValue value;
        value.kind = ImageValue::String;
        const auto given = schema.twsCompat.mandatoryStringDefaults.find(name);
        if (given != schema.twsCompat.mandatoryStringDefaults.end()) value.text = given->second;
        image.consts.emplace(name, ImageConst{static_cast<int>(ast::VarType::String), std::move(value)});
        constOrder.push_back({constOrderEntry(ast::RefKind::Const, name), variableNameKey(name)});
    }
    stableSortByKey(constOrder);
    for (auto& entry : constOrder) image.constOrder.push_back(std::move(entry.entry));

    std::vector<OrderEntry> globalOrder;
    for (const auto& [name, identity] : scope.globals) globalOrder.push_back({identity, variableNameKey(identity)});
    stableSortByKey(globalOrder);
    for (auto& entry : globalOrder) image.globalOrder.push_back(std::move(entry.entry));

    if (program.config) {
        for (const auto& param : program.config->params) {
            enter(ast::RefKind::Global, param.symbol);
            scope.globals.emplace(param.symbol, param.symbol);
            if (param.type == ast::ParamType::String) scope.stringGlobals.insert(param.symbol);
        }
    }

}

ProgramImageBuilder::ProgramImageBuilder(const ast::Program& program, const schema::Schema& schema, ImageForm form)
    : ProgramImageBuilder(ast::Program(program), schema, form) {}

ProgramImageBuilder::ProgramImageBuilder(ast::Program&& program, const schema::Schema& schema, ImageForm form) {
    guarded([&] { m_state = std::make_unique<State>(std::move(program), schema, form); });
}

ProgramImageBuilder::~ProgramImageBuilder() = default;

void ProgramImageBuilder::addLoweredChain(std::size_t page, std::size_t chain, const ast::Chain& original,
                                          const LoweredChain& lowered) {
    if (m_state) guarded([&] { m_state->addLoweredChain(page, chain, original, lowered); });
}

Result<ProgramImage, std::string> ProgramImageBuilder::finish() {
    std::optional<ProgramImage> image;
    if (!m_state && !m_error) m_error = "the image was taken already";
    guarded([&] { image = m_state->finish(); });
    // What the image was built from is not needed once it is made.
    m_state.reset();
    if (m_error) return Result<ProgramImage, std::string>::fail(*m_error);
    return Result<ProgramImage, std::string>::ok(std::move(*image));
}

Result<ImageDigest, std::string> ProgramImageBuilder::finishDigest() {
    std::optional<ImageDigest> digest;
    if (!m_state && !m_error) m_error = "the image was taken already";
    guarded([&] { digest = m_state->finishDigest(); });
    m_state.reset();
    if (m_error) return Result<ImageDigest, std::string>::fail(*m_error);
    return Result<ImageDigest, std::string>::ok(std::move(*digest));
}

void ProgramImageBuilder::guarded(const std::function<void()>& step) {
    if (m_error) return;
    try {
        step();
    } catch (const std::bad_alloc&) {
        throw;  // the run's, not the program's
    } catch (const std::exception& error) {
        m_error = error.what();
    }
}

Result<ProgramImage, std::string> buildProgramImage(const ast::Program& program, const schema::Schema& schema) {
    return ProgramImageBuilder(program, schema).finish();
}

Result<ProgramImage, std::string> buildProgramImage(ast::Program&& program, const schema::Schema& schema) {
    return ProgramImageBuilder(std::move(program), schema).finish();
}

Result<ImageDigest, std::string> buildImageDigest(const ast::Program& program, const schema::Schema& schema) {
    return ProgramImageBuilder(program, schema, ImageForm::Digest).finishDigest();
}

Result<ImageDigest, std::string> buildImageDigest(ast::Program&& program, const schema::Schema& schema) {
    return ProgramImageBuilder(std::move(program), schema, ImageForm::Digest).finishDigest();
}

bool sameImage(const ImageDigest& a, const ImageDigest& b) {
    return a.chains == b.chains && compareImages(a.declarations, b.declarations).empty();
}

}  // namespace stvcc::adapters::verification
