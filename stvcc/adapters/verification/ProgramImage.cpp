#include "stvcc/adapters/verification/ProgramImage.h"

#include <algorithm>
#include <bit>
#include <exception>
#include <iomanip>
#include <locale>
#include <set>
#include <sstream>
#include <unordered_map>
#include <utility>
#include <variant>

#include "stvcc/VariableNameOrder.h"
#include "stvcc/adapters/transformers/ReferenceResolutionPass.h"
#include "stvcc/adapters/validators/NameResolutionPass.h"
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
    if (def.variadicField && def.variadicField->param.type == "ref" &&
        schema::getVariadicIndex(param, def.variadicField->prefix) >= 1) {
        context.resolvesNames = true;
        return context;
    }
    const auto field = def.fields.find(param);
    if (field == def.fields.end()) return liftingContext();
    const std::string& type = field->second.type;
    if (type == "ref") {
        context.resolvesNames = true;
    } else if (type == "value") {
        context.liftsNumbers = hasAccept(field->second, "ref");
    } else if (type == "string") {
        context.resolvesNames = true;
        context.stringGlobalsOnly = true;
    } else {
        context.liftsNumbers = true;
    }
    return context;
}

ParamContext stepContext(const schema::Schema& schema, const std::string& block, const std::string& param) {
    const auto found = schema.blocks.find(block);
    if (found == schema.blocks.end()) return liftingContext();
    const auto field = found->second.fields.find(param);
    if (field == found->second.fields.end()) return liftingContext();
    const schema::ParamDef& def = field->second;
    ParamContext context;
    context.splitsLists = def.variadic;
    if (def.type == "value") {
        context.liftsNumbers = hasAccept(def, "ref");
    } else if (def.type == "string") {
        context.resolvesNames = true;
        context.stringGlobalsOnly = true;
    } else {
        context.liftsNumbers = true;
    }
    return context;
}

// One chain's actions numbered from its entry, routing steps resolved away.
class ChainImager {
public:
    ChainImager(const ast::Chain& chain, const schema::Schema& schema, const Scope& scope)
        : m_chain(chain), m_schema(schema), m_scope(scope), m_prefix("chain '" + chain.name + "': ") {}

    ImageChain build() {
        ImageChain image;
        image.name = m_chain.name;
        image.event = m_chain.trigger.event;
        for (const auto& [name, value] : m_chain.trigger.params) {
            image.triggerParams.emplace(name, canonical(value, m_scope, triggerContext(m_schema, image.event, name)));
        }

        auto lowered = lowerChain(m_chain, &m_schema);
        if (!lowered.isOk()) throw ImageError(m_prefix + lowered.error());
        m_steps = std::move(lowered.value().stepsById);
        const cfg::ChainGraph& graph = lowered.value().graph;
        for (const cfg::Edge& edge : graph.edges) {
            if (m_steps.count(edge.from) == 0 || m_steps.count(edge.to) == 0) {
                fail("an edge leads to an unknown action");
            }
            m_out[edge.from].push_back(&edge);
        }
        if (!graph.entry.empty() && m_steps.count(graph.entry) == 0) fail("the entry is an unknown action");

        const std::string entry = resolve(graph.entry);
        if (!entry.empty()) number(entry);
        std::size_t search = 0;
        for (std::size_t processed = 0;; ++processed) {
            if (processed == m_order.size()) {
                while (search < graph.nodes.size() &&
                       (isRouting(graph.nodes[search].id) || m_index.count(graph.nodes[search].id) != 0)) {
                    ++search;
                }
                if (search == graph.nodes.size()) break;
                number(graph.nodes[search].id);
            }
            m_nodes.push_back(imageNode(m_order[processed]));
        }
        image.nodes = std::move(m_nodes);
        image.entry = entry.empty() ? IMAGE_END : m_index.at(entry);
        return image;
    }

private:
    [[noreturn]] void fail(const std::string& message) const { throw ImageError(m_prefix + message); }

    const ast::Step& step(const std::string& id) const { return m_steps.at(id); }
    bool isRouting(const std::string& id) const { return step(id).blockName == "nop"; }

    const std::vector<const cfg::Edge*>& out(const std::string& id) const {
        static const std::vector<const cfg::Edge*> none;
        const auto found = m_out.find(id);
        return found == m_out.end() ? none : found->second;
    }

    std::string resolve(std::string id) const {
        std::set<std::string> passed;
        while (!id.empty() && isRouting(id)) {
            if (!passed.insert(id).second) fail("routing nodes form a cycle");
            const auto& edges = out(id);
            if (edges.size() > 1) fail("a routing node has more than one successor");
            id = edges.empty() ? std::string() : edges.front()->to;
        }
        return id;
    }

    void number(const std::string& id) {
        m_index.emplace(id, m_order.size());
        m_order.push_back(id);
    }

    bool isConditional(const std::string& block) const {
        if (block == "if" || block == "wait_until") return true;
        const auto found = m_schema.blocks.find(block);
        return found != m_schema.blocks.end() && found->second.hasElseBranch;
    }

    ImageNode imageNode(const std::string& id) {
        const ast::Step& source = step(id);
        const bool conditional = isConditional(source.blockName);
        const bool twoWayOnly = source.blockName == "if" || source.blockName == "wait_until";
        std::vector<std::optional<std::string>> slots(conditional ? 2 : 1);
        auto fill = [&](std::size_t slot, const std::string& target) {
            if (slots[slot]) fail("two edges share one slot");
            slots[slot] = target;
        };
        for (const cfg::Edge* edge : out(id)) {
            const std::string target = resolve(edge->to);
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
        ImageNode node;
        node.block = source.blockName;
        for (const auto& [name, value] : source.params) {
            node.params.emplace(name, canonical(value, m_scope, stepContext(m_schema, node.block, name)));
        }
        for (const auto& target : slots) {
            if (!target || target->empty()) {
                node.next.push_back(IMAGE_END);
                continue;
            }
            if (m_index.count(*target) == 0) number(*target);
            node.next.push_back(m_index.at(*target));
        }
        return node;
    }

    const ast::Chain& m_chain;
    const schema::Schema& m_schema;
    const Scope& m_scope;
    const std::string m_prefix;
    // Looked up by node id only, never walked in order.
    std::unordered_map<std::string, ast::Step> m_steps;
    std::unordered_map<std::string, std::vector<const cfg::Edge*>> m_out;
    std::unordered_map<std::string, std::size_t> m_index;
    std::vector<std::string> m_order;
    std::vector<ImageNode> m_nodes;
};

// The chain's trigger makes its implicit local constants visible in this chain only.
ImageChain imageChain(const ast::Chain& chain, const schema::Schema& schema, Scope& scope) {
    const auto trigger = schema.triggers.find(chain.trigger.event);
    if (trigger != schema.triggers.end()) scope.chainLocalConsts = trigger->second.implicitLocalConst;
    ImageChain image = ChainImager(chain, schema, scope).build();
    scope.chainLocalConsts.clear();
    return image;
}

// Names resolved as a compile resolves them; what the passes report does not matter here.
ast::Program resolved(const ast::Program& program, const schema::Schema& schema) {
    validators::NameResolutionPass names;
    names.validate(program, schema, nullptr);
    const SymbolTable symbols = names.symbolTable();
    return transformers::ReferenceResolutionPass().transform(program, schema, symbols).program;
}

void stableSortByKey(std::vector<OrderEntry>& entries) {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const OrderEntry& a, const OrderEntry& b) { return a.key < b.key; });
}

ProgramImage buildImage(const ast::Program& input, const schema::Schema& schema) {
    const ast::Program program = resolved(input, schema);
    ProgramImage image;
    image.name = program.name;
    image.pawnIncludes = program.pawnIncludes;
    image.config = program.config;

    Scope scope;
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

    for (const auto& page : program.pages) {
        ImagePage imagePage{page.name, {}};
        for (const auto& chain : page.chains) imagePage.chains.push_back(imageChain(chain, schema, scope));
        image.pages.push_back(std::move(imagePage));
    }
    return image;
}

}  // namespace

Result<ProgramImage, std::string> buildProgramImage(const ast::Program& program, const schema::Schema& schema) {
    try {
        return Result<ProgramImage, std::string>::ok(buildImage(program, schema));
    } catch (const std::exception& error) {
        return Result<ProgramImage, std::string>::fail(error.what());
    }
}

}  // namespace stvcc::adapters::verification
