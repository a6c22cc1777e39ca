// Program to flow-graph document: each chain's nested branches, labels and gotos flattened into
// nodes and edges.
#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <variant>

#include "stvcc/FloatLiteral.h"
#include "stvcc/adapters/editor/ConfigJson.h"
#include "stvcc/adapters/editor/DocumentInput.h"
#include "stvcc/adapters/editor/EditorValueText.h"
#include "stvcc/adapters/editor/FlattenCtx.h"
#include "stvcc/adapters/editor/FloatFields.h"
#include "stvcc/adapters/editor/FlowGraphConverter.h"
#include "stvcc/ast_utils/InlinedLiteralConsts.h"
#include "stvcc/json/JsonWriter.h"

namespace stvcc::adapters::editor {
namespace {

using Steps = std::vector<ast::Step>;

// A label that leads nowhere: ends the whole conversion without a document.
struct FlowLabelError {
    std::string message;
};

bool isLabelStep(const ast::Step& step) {
    return step.blockName == "nop" && !step.isConditional() && !step.fields.gotoTarget;
}

bool isGotoStep(const ast::Step& step) {
    return step.blockName == "nop" && !step.isConditional() && step.fields.gotoTarget.has_value();
}

std::string keyOf(const std::string& prefix, std::size_t index) { return prefix + std::to_string(index); }

const std::string* findLabelId(const FlattenCtx& ctx, const std::string& label) {
    const auto found = ctx.labelToId.find(label);
    return found == ctx.labelToId.end() ? nullptr : &found->second;
}

// The reader turns an integral number back into an integer where the field takes no float; say
// so rather than let the value change kind unnoticed.
void warnFloatsReadAsIntegers(FlattenCtx& ctx, const ast::ParamMap& params, const std::string& owner,
                              const std::function<const schema::ParamDef*(const std::string&)>& fieldDef) {
    for (const auto& [name, value] : params) {
        const auto* number = std::get_if<float>(&value);
        if (number == nullptr) continue;
        const double widened = *number;
        const bool readsAsInteger = widened == std::trunc(widened) &&
                                    widened >= std::numeric_limits<std::int32_t>::min() &&
                                    widened <= std::numeric_limits<std::int32_t>::max();
        if (!readsAsInteger || numberFieldOf(fieldDef(name)) != NumberField::IntegerOnly) continue;
        ctx.diagnostics.emplace_back(Severity::Warning, FLOAT_KIND_LOST_CODE,
                                     "Parameter '" + name + "' of " + owner + " in chain '" + ctx.chainName +
                                         "' is the float " + formatFloatLiteral(*number) +
                                         "; the flow graph gives it back as the integer " +
                                         std::to_string(static_cast<std::int32_t>(widened)),
                                     DiagnosticCategory::Editor);
    }
}

const ast::UiMetadata* placement(const ast::Boxed<ast::UiMetadata>& ui) { return ui ? &*ui : nullptr; }

// Appends one node: a step's with its parameters, or one that only passes the flow on.
void makeFlowNode(FlattenCtx& ctx, const std::string& id, std::string type, const std::string& blockName,
                  const ast::ParamMap* params, const ast::UiMetadata* ui) {
    ctx.nodes.push_back({id, std::move(type), blockName, ctx.chainName, ctx.pageIndex, std::nullopt, params, ui});
    ctx.atChainStart = false;
}

void addEdge(FlattenCtx& ctx, const std::string& source, const std::string& target, const std::string& handle) {
    ctx.edges.push_back({source, target, handle});
}

void route(FlattenCtx& ctx, const std::string& source, const std::string& label, const std::string& handle) {
    if (const std::string* target = findLabelId(ctx, label)) {
        addEdge(ctx, source, *target, handle);
    } else {
        ctx.pendingRoutes.push_back({source, label, handle});
    }
}

// A label of its own node: a "nop" the flow passes through.
void giveLabelItsOwnNode(FlattenCtx& ctx, const std::string& label, const std::string& prefix) {
    const std::string id = ctx.allocateNodeId(prefix + "synth_" + label);
    ctx.labelToId[label] = id;
    ctx.synthIds.insert(id);
}

void collectLabels(const Steps& steps, FlattenCtx& ctx, const std::string& prefix) {
    std::vector<std::string> pending;
    std::set<std::string> regionEnds;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const ast::Step& step = steps[i];
        if (isLabelStep(step)) {
            if (step.fields.label) {
                pending.push_back(*step.fields.label);
                if (step.regionEnd) regionEnds.insert(*step.fields.label);
            }
            continue;
        }
        if (isGotoStep(step) && !step.fields.label) {
            // Labels right before a jump stand for where the jump leads.
            for (const std::string& label : pending) ctx.labelAliases[label] = *step.fields.gotoTarget;
            pending.clear();
            continue;
        }
        const std::string id = ctx.nodeIdOf(step, keyOf(prefix, i));
        std::optional<std::string> setApart;
        if (!step.fields.label && !pending.empty()) {
            setApart = pending.back();
            pending.pop_back();
        }
        for (const std::string& label : pending) {
            if (regionEnds.count(label) != 0) {
                ctx.labelToId[label] = id;
            } else {
                giveLabelItsOwnNode(ctx, label, prefix);
            }
        }
        if (setApart) ctx.labelToId[*setApart] = id;
        pending.clear();
        if (step.fields.label) ctx.labelToId[*step.fields.label] = id;
        const std::string key = keyOf(prefix, i);
        if (step.fields.thenBranch) {
            if (const auto* nested = std::get_if<Steps>(&*step.fields.thenBranch)) collectLabels(*nested, ctx, key + "t");
        }
        if (step.fields.elseBranch) {
            if (const auto* nested = std::get_if<Steps>(&*step.fields.elseBranch)) collectLabels(*nested, ctx, key + "e");
        }
    }
    if (pending.empty()) return;
    for (std::size_t k = 0; k + 1 < pending.size(); ++k) giveLabelItsOwnNode(ctx, pending[k], prefix);
    ctx.labelToId[pending.back()] = ctx.allocateNodeId(prefix + "end");
}

void resolveAliases(FlattenCtx& ctx) {
    for (const auto& [label, firstTarget] : ctx.labelAliases) {
        std::set<std::string> visited{label};
        std::string target = firstTarget;
        for (auto next = ctx.labelAliases.find(target); next != ctx.labelAliases.end() && visited.insert(target).second;
             next = ctx.labelAliases.find(target)) {
            target = next->second;
        }
        const std::string* id = findLabelId(ctx, target);
        if (id == nullptr) throw FlowLabelError{"Cannot resolve routing label '" + label + "'"};
        ctx.labelToId[label] = *id;
    }
}

std::string flattenSteps(const Steps& steps, const std::string& prev, FlattenCtx& ctx, const std::string& prefix,
                         const std::string& exit);

// Where the flow goes after the conditional step at `index`: the next step that does something,
// the node of a label that follows, or the list's exit.
std::string joinTarget(const Steps& steps, std::size_t index, FlattenCtx& ctx, const std::string& prefix,
                       const std::string& exit) {
    if (index + 1 == steps.size()) return exit;
    for (std::size_t j = index + 1; j < steps.size(); ++j) {
        const ast::Step& step = steps[j];
        if (isLabelStep(step)) continue;
        if (isGotoStep(step)) {
            const std::string* id = findLabelId(ctx, *step.fields.gotoTarget);
            return id != nullptr ? *id : std::string();
        }
        return ctx.nodeIdOf(step, keyOf(prefix, j));
    }
    for (std::size_t j = index + 1; j < steps.size(); ++j) {
        if (!steps[j].fields.label) continue;
        if (const std::string* id = findLabelId(ctx, *steps[j].fields.label)) return id->empty() ? exit : *id;
    }
    return exit;
}

// One branch of a conditional step; returns the id the flow leaves the branch from, or empty.
std::string flattenBranch(const ast::Branch& branch, const std::string& id, const std::string& handle,
                          const std::string& prefix, const std::string& join, FlattenCtx& ctx) {
    if (const auto* label = std::get_if<std::string>(&branch)) {
        route(ctx, id, *label, handle);
        return {};
    }
    const Steps& steps = std::get<Steps>(branch);
    if (steps.empty()) {
        if (!join.empty()) addEdge(ctx, id, join, handle);
        return id;
    }
    const auto first = std::find_if(steps.begin(), steps.end(), [](const ast::Step& step) { return !isLabelStep(step); });
    // A branch that opens with a plain jump leads straight to the jump's target. A jump with a
    // label of its own is a node that other jumps may name, so the branch enters that node.
    const bool leadsStraightOn = first != steps.end() && isGotoStep(*first) && !first->fields.label;
    if (leadsStraightOn) {
        route(ctx, id, *first->fields.gotoTarget, handle);
    } else if (first != steps.end()) {
        addEdge(ctx, id, ctx.nodeIdOf(*first, keyOf(prefix, static_cast<std::size_t>(first - steps.begin()))), handle);
    }
    // The list is written either way: steps after the opening jump are reached through their
    // labels, and every label a jump names needs its node in the document.
    const std::size_t firstNode = ctx.nodes.size();
    const std::string last = flattenSteps(steps, {}, ctx, prefix, join);
    if (first == steps.end()) {
        // Labels alone do nothing, yet the branch still leads on: into the first node its labels
        // got, else straight to where the flow joins, as an empty branch does.
        if (ctx.nodes.size() > firstNode) {
            addEdge(ctx, id, ctx.nodes[firstNode].id, handle);
        } else {
            if (!join.empty()) addEdge(ctx, id, join, handle);
            return id;
        }
    }
    if (!last.empty() && !join.empty()) addEdge(ctx, last, join, {});
    return leadsStraightOn ? std::string() : last;
}

// The branches of the conditional step `id` at `index`; returns where the flow goes on from it.
std::string flattenBranches(const Steps& steps, std::size_t index, const std::string& id, FlattenCtx& ctx,
                            const std::string& prefix, const std::string& exit) {
    const ast::Step& step = steps[index];
    const std::string key = keyOf(prefix, index);
    const std::string join = joinTarget(steps, index, ctx, prefix, exit);
    const auto& thenBranch = step.fields.thenBranch;
    const auto& elseBranch = step.fields.elseBranch;
    std::string thenExit;
    if (thenBranch) thenExit = flattenBranch(*thenBranch, id, "then", key + "t", join, ctx);
    if (elseBranch) flattenBranch(*elseBranch, id, "else", key + "e", join, ctx);
    if (thenBranch && !elseBranch && !join.empty()) addEdge(ctx, id, join, "else");

    const auto isLabel = [](const ast::OptionalBranch& branch) {
        return branch && std::holds_alternative<std::string>(*branch);
    };
    const bool elseEmpty = !elseBranch || (std::holds_alternative<Steps>(*elseBranch) && std::get<Steps>(*elseBranch).empty());
    if (!isLabel(thenBranch) && !isLabel(elseBranch) && join.empty() && elseEmpty) {
        return thenExit.empty() ? id : thenExit;
    }
    return {};
}

// The end of a list that a label marks: a node of its own, or nothing for a scope's end that
// leads nowhere.
void flattenListEnd(const Steps& steps, std::string& cur, FlattenCtx& ctx, const std::string& exit) {
    for (auto step = steps.rbegin(); step != steps.rend() && isLabelStep(*step); ++step) {
        if (!step->fields.label) continue;
        const std::string* found = findLabelId(ctx, *step->fields.label);
        if (found == nullptr || ctx.synthIds.count(*found) != 0) continue;
        const std::string id = *found;
        if (step->regionEnd && exit.empty()) {
            ctx.droppedEndIds.insert(id);
        } else {
            makeFlowNode(ctx, id, exit.empty() ? "endNode" : "stepNode", "nop", nullptr, nullptr);
            if (!cur.empty()) addEdge(ctx, cur, id, {});
            if (!exit.empty()) addEdge(ctx, id, exit, {});
        }
        cur.clear();
        return;
    }
}

std::string flattenSteps(const Steps& steps, const std::string& prev, FlattenCtx& ctx, const std::string& prefix,
                         const std::string& exit) {
    std::string cur = prev;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const ast::Step& step = steps[i];
        if (isLabelStep(step)) {
            if (!step.fields.label || ctx.labelAliases.count(*step.fields.label) != 0) continue;
            const std::string* id = findLabelId(ctx, *step.fields.label);
            if (id == nullptr || ctx.synthIds.count(*id) == 0) continue;
            const std::string synthId = *id;
            makeFlowNode(ctx, synthId, "stepNode", "nop", nullptr, nullptr);
            if (!cur.empty()) addEdge(ctx, cur, synthId, {});
            cur = synthId;
            continue;
        }
        if (isGotoStep(step)) {
            if (step.fields.label) {
                const std::string* labelled = findLabelId(ctx, *step.fields.label);
                const std::string id = labelled != nullptr ? *labelled : ctx.nodeIdOf(step, keyOf(prefix, i));
                makeFlowNode(ctx, id, "stepNode", "nop", nullptr, placement(step.ui));
                if (!cur.empty()) addEdge(ctx, cur, id, {});
                cur = id;
            }
            if (!cur.empty()) {
                route(ctx, cur, *step.fields.gotoTarget, {});
            } else {
                // No node leads here; the label must still exist, and a chain's first jump is lost.
                ctx.pendingRoutes.push_back({{}, *step.fields.gotoTarget, {}, ctx.atChainStart});
            }
            cur.clear();
            continue;
        }
        const std::string id = ctx.nodeIdOf(step, keyOf(prefix, i));
        const auto block = ctx.schema.blocks.find(step.blockName);
        const std::string type = block != ctx.schema.blocks.end() ? block->second.editorNodeType()
                                 : step.blockName == "finish"     ? "endNode"
                                                                  : "stepNode";
        makeFlowNode(ctx, id, type, step.blockName, &step.params, placement(step.ui));
        warnFloatsReadAsIntegers(ctx, step.params, "step '" + step.blockName + "' (node " + id + ")",
                                 [&](const std::string& name) { return blockFieldDef(ctx.schema, step.blockName, name); });
        if (!cur.empty()) addEdge(ctx, cur, id, {});
        if (!step.isConditional()) {
            cur = type == "endNode" ? std::string() : id;
        } else {
            cur = flattenBranches(steps, i, id, ctx, prefix, exit);
        }
        if (step.fields.gotoTarget && step.blockName != "nop") {
            route(ctx, id, *step.fields.gotoTarget, {});
            cur.clear();
        }
    }
    flattenListEnd(steps, cur, ctx, exit);
    return cur;
}

std::string writeTriggerNode(const ast::Chain& chain, FlattenCtx& ctx) {
    const ast::Trigger& trigger = chain.trigger;
    const std::string id = ctx.nodeIdOf(trigger);
    warnFloatsReadAsIntegers(ctx, trigger.params, "the trigger",
                             [&](const std::string& name) { return triggerFieldDef(ctx.schema, trigger.event, name); });
    ctx.nodes.push_back({id, "triggerNode", "trigger", ctx.chainName, ctx.pageIndex, trigger.event, &trigger.params,
                         trigger.ui ? &*trigger.ui : nullptr});
    return id;
}

void resolvePendingRoutes(FlattenCtx& ctx) {
    for (const PendingRoute& pending : ctx.pendingRoutes) {
        const std::string* target = findLabelId(ctx, pending.label);
        if (target == nullptr) throw FlowLabelError{"Unknown control-flow label '" + pending.label + "'"};
        if (!pending.source.empty()) {
            addEdge(ctx, pending.source, *target, pending.handle);
        } else if (pending.atChainStart) {
            ctx.diagnostics.emplace_back(Severity::Warning, UNSHOWN_JUMP_CODE,
                                         "Chain '" + ctx.chainName + "' has no trigger and starts with a jump to '" +
                                             pending.label + "'; the flow graph cannot show that jump",
                                         DiagnosticCategory::Editor);
        }
    }
}

void writeChain(const ast::Chain& chain, FlattenCtx& ctx) {
    collectLabels(chain.steps, ctx, {});
    resolveAliases(ctx);
    const std::size_t firstEdge = ctx.edges.size();
    std::string triggerId;
    if (!chain.trigger.event.empty()) {
        triggerId = writeTriggerNode(chain, ctx);
    } else {
        ctx.atChainStart = true;
    }
    const std::size_t firstNode = ctx.nodes.size();
    if (!chain.steps.empty()) flattenSteps(chain.steps, triggerId, ctx, {}, {});
    if (!chain.steps.empty() && ctx.nodes.size() == firstNode) {
        // Steps that only pass control on make no node, yet they give the chain its entry on the
        // device: a chain read back without any step has none. One "nop" node keeps it.
        const ast::Step& first = chain.steps.front();
        const std::string id = ctx.nodeIdOf(first, keyOf({}, 0));
        makeFlowNode(ctx, id, "stepNode", "nop", nullptr, placement(first.ui));
        if (!triggerId.empty()) addEdge(ctx, triggerId, id, {});
    }
    resolvePendingRoutes(ctx);
    // Dropped ends are ids of this chain, so only its own edges can lead there.
    if (!ctx.droppedEndIds.empty()) {
        const auto kept = std::remove_if(ctx.edges.begin() + static_cast<std::ptrdiff_t>(firstEdge), ctx.edges.end(),
                                         [&](const FlowEdge& edge) { return ctx.droppedEndIds.count(edge.target) != 0; });
        ctx.edges.erase(kept, ctx.edges.end());
    }
}

// Every explicit id goes into the used set; the first node to carry an id keeps it, a later one
// (and one whose id is empty) gets a generated id, so that no two nodes share an id.
class ExplicitIdClaims {
public:
    ExplicitIdClaims(std::unordered_set<std::string>& usedIds, std::unordered_set<const void*>& reassigned)
        : m_usedIds(usedIds), m_reassigned(reassigned) {}

    void program(const ast::Program& program) {
        for (const auto& page : program.pages) {
            for (const auto& chain : page.chains) {
                if (chain.trigger.ui) claim(&chain.trigger, chain.trigger.ui->id, !chain.trigger.event.empty());
                steps(chain.steps);
            }
        }
    }

private:
    void steps(const Steps& list) {
        for (const ast::Step& step : list) {
            // Only steps written as nodes under their own id can collide.
            const bool ownNode = !isLabelStep(step) && (!isGotoStep(step) || step.fields.label.has_value());
            if (step.ui) claim(&step, step.ui->id, ownNode);
            for (const auto* branch : {&step.fields.thenBranch, &step.fields.elseBranch}) {
                if (*branch) {
                    if (const auto* nested = std::get_if<Steps>(&**branch)) steps(*nested);
                }
            }
        }
    }

    void claim(const void* owner, const std::string& id, bool ownNode) {
        if (!ownNode) {
            m_usedIds.insert(id);
        } else if (id.empty() || !m_usedIds.insert(id).second) {
            m_reassigned.insert(owner);
        }
    }

    std::unordered_set<std::string>& m_usedIds;
    std::unordered_set<const void*>& m_reassigned;
};

// A section of the flow meta, keyed by name: each name's last declaration, and where the
// program's order is not the byte order of the names, the place of that name's last declaration
// among the section's, as "declarationOrder".
struct SectionMember {
    std::size_t index;     // of the declaration in the program's list
    std::size_t position;  // among the declarations the section holds
};

struct Section {
    std::map<std::string_view, SectionMember> members;
    bool inProgramOrder = true;
};

template <typename Decl, typename Keep>
Section sectionOf(const std::vector<Decl>& declarations, const Keep& keep) {
    Section section;
    std::size_t position = 0;
    const std::string* previous = nullptr;
    for (std::size_t index = 0; index < declarations.size(); ++index) {
        const Decl& declaration = declarations[index];
        if (!keep(declaration)) continue;
        if (previous != nullptr && declaration.name < *previous) section.inProgramOrder = false;
        previous = &declaration.name;
        section.members[declaration.name] = SectionMember{index, position++};
    }
    return section;
}

void writeDeclarationOrder(json::JsonWriter& out, const Section& section, const SectionMember& member) {
    if (section.inProgramOrder) return;
    out.key("declarationOrder");
    out.unsignedInteger(member.position);
}

void writeOptionalText(json::JsonWriter& out, const char* key, const std::optional<std::string>& text) {
    if (!text) return;
    out.key(key);
    out.string(*text);
}

// The document's "meta", members in byte order of their names.
void writeFlowMeta(json::JsonWriter& out, const ast::Program& program, const std::set<std::string>& inlinedConsts) {
    const auto always = [](const auto&) { return true; };
    out.beginObject();
    if (program.config) {
        out.key("config");
        writeConfig(out, *program.config);
    }
    const Section consts = sectionOf(program.consts, [&inlinedConsts](const ast::ConstDecl& constant) {
        return inlinedConsts.count(constant.name) == 0;
    });
    if (!consts.members.empty()) {
        out.key("const");
        out.beginObject();
        for (const auto& [name, member] : consts.members) {
            const ast::ConstDecl& constant = program.consts[member.index];
            out.key(name);
            out.beginObject();
            writeDeclarationOrder(out, consts, member);
            writeOptionalText(out, "sourceName", constant.sourceName);
            out.key("type");
            out.string(ast::varTypeText(constant.type));
            out.key("value");
            writeAstValue(out, constant.value);
            out.endObject();
        }
        out.endObject();
    }
    out.key("name");
    out.string(program.name);
    out.key("pages");
    out.beginArray();
    for (const auto& page : program.pages) {
        out.beginObject();
        out.key("chains");
        out.beginArray();
        for (const auto& chain : page.chains) {
            out.beginObject();
            out.key("name");
            out.string(chain.name);
            if (!chain.trigger.event.empty()) {
                out.key("triggerEvent");
                out.string(chain.trigger.event);
            }
            out.endObject();
        }
        out.endArray();
        out.key("name");
        out.string(page.name);
        out.endObject();
    }
    out.endArray();
    if (!program.pawnIncludes.empty()) {
        out.key("pawnIncludes");
        out.beginArray();
        for (const std::string& include : program.pawnIncludes) out.string(include);
        out.endArray();
    }
    if (!program.scripts.empty()) {
        const Section scripts = sectionOf(program.scripts, always);
        out.key("scripts");
        out.beginObject();
        for (const auto& [name, member] : scripts.members) {
            const ast::ScriptDecl& script = program.scripts[member.index];
            out.key(name);
            // A script that is only a file is written as its path, unless it needs its place.
            const bool fileOnly = script.filePath && script.code.empty() && !script.sourceName;
            if (fileOnly && scripts.inProgramOrder) {
                out.string(*script.filePath);
                continue;
            }
            out.beginObject();
            if (!fileOnly) {
                out.key("code");
                out.string(script.code);
            }
            writeDeclarationOrder(out, scripts, member);
            writeOptionalText(out, "filePath", script.filePath);
            writeOptionalText(out, "sourceName", script.sourceName);
            out.endObject();
        }
        out.endObject();
    }
    if (!program.vars.empty()) {
        const Section vars = sectionOf(program.vars, always);
        out.key("vars");
        out.beginObject();
        for (const auto& [name, member] : vars.members) {
            const ast::VarDecl& var = program.vars[member.index];
            out.key(name);
            out.beginObject();
            writeDeclarationOrder(out, vars, member);
            if (var.init) {
                out.key("init");
                writeAstValue(out, *var.init);
            }
            writeOptionalText(out, "sourceName", var.sourceName);
            out.key("type");
            out.string(ast::varTypeText(var.type));
            out.endObject();
        }
        out.endObject();
    }
    out.key("version");
    out.integer(program.version);
    out.endObject();
}

void writePosition(json::JsonWriter& out, const ast::UiMetadata* ui) {
    out.beginObject();
    out.key("x");
    if (ui != nullptr && ui->x && ui->y) {
        out.number(*ui->x);
        out.key("y");
        out.number(*ui->y);
    } else {
        out.integer(0);
        out.key("y");
        out.integer(0);
    }
    out.endObject();
}

void writeNode(json::JsonWriter& out, const FlowNode& node, const std::set<std::string>& inlinedConsts) {
    out.beginObject();
    out.key("data");
    out.beginObject();
    out.key("blockName");
    out.string(node.blockName);
    const bool hasParams = node.params != nullptr && !node.params->empty();
    if (hasParams && !node.event) {
        out.key("blockValue");
        writeParamValues(out, *node.params);
    }
    out.key("chainName");
    out.string(node.chainName);
    if (node.event) {
        out.key("event");
        out.string(*node.event);
    }
    out.key("pageIndex");
    out.integer(node.pageIndex);
    if (hasParams && node.event) {
        out.key("params");
        writeParamValues(out, *node.params);
    }
    if (node.params != nullptr) writeKeptReferenceHints(out, *node.params, inlinedConsts);
    out.endObject();
    out.key("id");
    out.string(node.id);
    out.key("position");
    writePosition(out, node.ui);
    out.key("type");
    out.string(node.type);
    out.endObject();
}

// The document's text written chain by chain, each chain's edges and nodes as soon as the chain
// is done, so that the records of the whole program's nodes are never held beside the text. The
// edges and the nodes are written apart (the keys come in the order edges, meta, nodes) and
// joined at the end within the nodes' storage. A text that is not valid UTF-8 is reported as
// writing the whole document at once would: the first such text of the edges, else of the meta,
// else of the nodes.
class DocumentWriter {
public:
    // `expectedBytes`: the document's likely size, reserved at once.
    DocumentWriter(const std::set<std::string>& inlinedConsts, std::size_t expectedBytes)
        : m_inlinedConsts(inlinedConsts), m_edges(expectedBytes / 4, json::JsonWriter::InvalidUtf8::Refuse),
          m_nodes(expectedBytes, json::JsonWriter::InvalidUtf8::Refuse) {
        m_edges.beginObject();
        m_edges.key("edges");
        m_edges.beginArray();
        m_nodes.beginArray();
    }

    // Writes the chain's edges and nodes and forgets them.
    void chainDone(std::vector<FlowEdge>& edges, std::vector<FlowNode>& nodes) {
        guarded(m_edgesError, [&] {
            for (const FlowEdge& edge : edges) writeEdge(edge);
        });
        guarded(m_nodesError, [&] {
            for (const FlowNode& node : nodes) writeNode(m_nodes, node, m_inlinedConsts);
        });
        edges.clear();
        nodes.clear();
    }

    // The whole document; throws the library's error for the first text that is not valid UTF-8.
    std::string finish(const ast::Program& program) {
        if (m_edgesError) std::rethrow_exception(m_edgesError);
        m_edges.endArray();
        m_edges.key("meta");
        writeFlowMeta(m_edges, program, m_inlinedConsts);
        m_edges.key("nodes");
        if (m_nodesError) std::rethrow_exception(m_nodesError);
        m_nodes.endArray();
        std::string document = m_nodes.take();
        document.insert(0, m_edges.take());
        document.push_back('}');
        return document;
    }

private:
    // Runs `write` unless its writer already failed; its first failure is kept for `finish`.
    template <class Write>
    static void guarded(std::exception_ptr& error, const Write& write) {
        if (error) return;
        try {
            write();
        } catch (const json::NotUtf8Error&) {
            error = std::current_exception();
        }
    }

    void writeEdge(const FlowEdge& edge) {
        m_edges.beginObject();
        m_edges.key("source");
        m_edges.string(edge.source);
        if (!edge.handle.empty()) {
            m_edges.key("sourceHandle");
            m_edges.string(edge.handle);
        }
        m_edges.key("target");
        m_edges.string(edge.target);
        m_edges.endObject();
    }

    const std::set<std::string>& m_inlinedConsts;
    json::JsonWriter m_edges;  // the document up to the nodes' array
    json::JsonWriter m_nodes;  // the nodes' array
    std::exception_ptr m_edgesError;
    std::exception_ptr m_nodesError;
};

}  // namespace

ToFlowGraphResult FlowGraphConverter::toFlowGraph(const ast::Program& program) const {
    ToFlowGraphResult result;
    std::vector<FlowNode> nodes;
    std::vector<FlowEdge> edges;
    std::unordered_set<std::string> usedIds;
    std::unordered_set<const void*> reassignedIds;
    ExplicitIdClaims(usedIds, reassignedIds).program(program);
    std::vector<Diagnostic> warnings;
    const std::set<std::string> inlinedConsts = ast_utils::collectInlinedLiteralConsts(program);
    // Documents run at up to about 8.4 times their program's text; one that outgrows the guess
    // grows as any string does, and room reserved but never written takes no memory.
    constexpr std::size_t FLOW_TIMES = 9;
    DocumentWriter document(inlinedConsts, json::foreseenSize(m_sourceBytes, FLOW_TIMES));
    try {
        for (std::size_t p = 0; p < program.pages.size(); ++p) {
            const ast::Page& page = program.pages[p];
            for (const ast::Chain& chain : page.chains) {
                FlattenCtx ctx(page.name, chain.name, static_cast<int>(p), nodes, edges, m_schema, usedIds,
                               reassignedIds, warnings);
                writeChain(chain, ctx);
                document.chainDone(edges, nodes);
            }
        }
        result.graphJson = document.finish(program);
    } catch (const FlowLabelError& error) {
        result.diagnostics = {Diagnostic(Severity::Error, FLOW_LABEL_CODE, error.message, DiagnosticCategory::Editor)};
        return result;
    } catch (const json::NotUtf8Error& error) {
        // A text of the program that is not valid UTF-8 has no JSON form.
        result.diagnostics = {Diagnostic(Severity::Error, EDITOR_SHAPE_CODE,
                                         "Cannot write " + std::string(FLOW_GRAPH_DOCUMENT) + " JSON: " + error.what(),
                                         DiagnosticCategory::Editor)};
        return result;
    }
    result.diagnostics = std::move(warnings);
    return result;
}

}  // namespace stvcc::adapters::editor
