// Lowering of a program into chain graphs: node ids from step paths, parameter texts, Next/Then/Else edges.
#include "stvcc/cfg/CfgLowering.h"

#include <charconv>
#include <cstring>
#include <iterator>
#include <vector>

#include "stvcc/UiNodeId.h"
#include "stvcc/cfg/CfgValueText.h"

namespace stvcc::adapters {
namespace {

std::string generatePageId(std::uint64_t pageIndex) { return "page_" + std::to_string(pageIndex); }

// One allocation at most: a path is made for every step.
std::string stepPath(const std::string& prefix, std::size_t index) {
    char digits[20];
    const std::size_t length =
        static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, index).ptr - digits);
    std::string path;
    path.reserve(prefix.size() + 1 + length);
    if (!prefix.empty()) path.append(prefix).append(1, '_');
    path.append(digits, length);
    return path;
}

// Parameters come in name order: the map is packed once from them. `text` is the storage each
// value's text is written into; without `withTexts` every text is left empty.
cfg::ParamTexts convertParams(const ast::ParamMap& params, cfg::ParamTexts::Builder& texts, std::string& text,
                              bool withTexts = true) {
    for (const auto& [name, value] : params) {
        text.clear();
        if (withTexts) appendCfgValueText(text, value, true);
        texts.add(name, text);
    }
    return texts.build();
}

// Steps of the list and of the branches within, one graph node each, and of them the conditional
// ones. A step leaves by one edge at most, a conditional one by two.
struct StepCount {
    std::size_t steps = 0;
    std::size_t conditional = 0;
};

void countSteps(const std::vector<ast::Step>& steps, StepCount& count) {
    count.steps += steps.size();
    for (const ast::Step& step : steps) {
        if (step.isConditional()) ++count.conditional;
        for (const ast::OptionalBranch* branch : {&step.fields.thenBranch, &step.fields.elseBranch}) {
            if (*branch) {
                if (const auto* nested = std::get_if<std::vector<ast::Step>>(&**branch)) countSteps(*nested, count);
            }
        }
    }
}

// Whether control falls through from this step to the one after it in the same list.
bool fallsThrough(const ast::Step& step) {
    return !step.isConditional() && step.blockName != "return" && !step.fields.gotoTarget.has_value();
}

// A handed-over page's array of chains shrinks once at least this many of its chains, and at
// least half of those it holds, are lowered.
constexpr std::size_t kCompactAfter = 16;

}  // namespace

std::string nodeIdHead(std::uint64_t pageIndex, std::uint64_t chainIndex) {
    return "node_" + std::to_string(pageIndex) + "_" + std::to_string(chainIndex);
}

// One allocation at most, the text copied in once: node ids are made for every step.
std::string CfgLowering::generateNodeId(const ChainContext& context, const std::string& path) {
    const std::string& head = context.nodeIdHead;
    std::string id(head.size() + (path.empty() ? 0 : 1 + path.size()), '_');
    std::memcpy(id.data(), head.data(), head.size());
    if (!path.empty()) std::memcpy(id.data() + head.size() + 1, path.data(), path.size());
    return id;
}

// Made in place: an edge's two ids are copied once.
void CfgLowering::addEdge(ChainContext& context, const std::string& from, const std::string& to, cfg::EdgeKind kind) {
    cfg::Edge& edge = context.edges.emplace_back();
    edge.from = from;
    edge.to = to;
    edge.kind = kind;
}

cfg::Graph CfgLowering::lower(const ast::Program& program) { return lowerImpl(program, nullptr); }

cfg::Graph CfgLowering::lower(ast::Program&& program) { return lowerImpl(program, nullptr, &program); }

ports::LoweringWithMappingsResult CfgLowering::lowerWithMappings(const ast::Program& program) {
    MappingsContext mappings;
    ports::LoweringWithMappingsResult result;
    result.graph = lowerImpl(program, &mappings);
    result.nodeToStep = std::move(mappings.nodeToStep);
    result.labelToNode = std::move(mappings.labelToNode);
    result.explicitJumps = std::move(mappings.explicitJumps);
    result.diagnostics = std::move(mappings.diagnostics);
    return result;
}

CfgLowering::LoneChain CfgLowering::lowerLoneChain(const ast::Chain& chain) { return lowerChainAt(chain, 0, 0, ""); }

cfg::ChainGraph CfgLowering::lowerFlowOnly(const ast::Chain& chain) {
    cfg::ChainGraph graph = lowerChain(chain, 0, 0, "", nullptr, true);
    graph.pageId = generatePageId(0);
    return graph;
}

CfgLowering::LoneChain CfgLowering::lowerChainAt(const ast::Chain& chain, std::uint64_t pageIndex,
                                                 std::uint64_t chainIndex, const std::string& pageName) {
    MappingsContext mappings;
    LoneChain result;
    result.graph = lowerChain(chain, pageIndex, chainIndex, pageName, &mappings);
    result.graph.pageId = generatePageId(pageIndex);
    result.graph.pageName = pageName;
    result.nodeToStep = std::move(mappings.nodeToStep);
    result.explicitJumps = std::move(mappings.explicitJumps);
    result.diagnostics = std::move(mappings.diagnostics);
    return result;
}

cfg::Graph CfgLowering::lowerImpl(const ast::Program& program, MappingsContext* mappings, ast::Program* release) {
    cfg::Graph graph;
    graph.name = program.name;
    graph.version = program.version;
    graph.pawnIncludes = program.pawnIncludes;
    graph.config = program.config;

    // A later declaration with the same name replaces the earlier one.
    for (const ast::VarDecl& var : program.vars) {
        cfg::VarDef def{var.name, ast::varTypeText(var.type), std::nullopt, var.sourceName};
        if (var.init) def.init = cfgInitText(*var.init);
        graph.vars.insert_or_assign(var.name, std::move(def));
    }
    for (std::size_t i = 0; i < program.consts.size(); ++i) {
        const ast::ConstDecl& c = program.consts[i];
        graph.consts.insert_or_assign(
            c.name, cfg::ConstDef{c.name, ast::varTypeText(c.type), cfgValueText(c.value, false), c.sourceName, i});
    }
    for (const ast::ScriptDecl& script : program.scripts) {
        graph.scripts.insert_or_assign(script.name, cfg::ScriptDef{script.name, script.code, script.sourceName,
                                                                   script.filePath, script.span, script.readError});
    }

    if (release != nullptr) {
        // The graph holds its own copies: the declarations' memory goes to the chains' graphs.
        std::vector<ast::VarDecl>().swap(release->vars);
        std::vector<ast::ConstDecl>().swap(release->consts);
        std::vector<ast::ScriptDecl>().swap(release->scripts);
    }

    std::size_t chains = 0;
    for (const ast::Page& page : program.pages) chains += page.chains.size();
    graph.chains.reserve(chains);
    for (std::size_t p = 0; p < program.pages.size(); ++p) {
        const ast::Page& page = program.pages[p];
        const std::size_t count = page.chains.size();
        // Index in page.chains of the page's chain 0: a program handed over moves the chains still
        // to lower into a smaller array now and then, so the records of the chains already lowered
        // do not stay alive beside the graph.
        std::size_t base = 0;
        for (std::size_t c = 0; c < count; ++c) {
            cfg::ChainGraph chain = lowerChain(page.chains[c - base], p, c, page.name, mappings);
            chain.pageId = generatePageId(p);
            chain.pageName = page.name;
            graph.chains.push_back(std::move(chain));
            if (release == nullptr) continue;
            std::vector<ast::Chain>& held = release->pages[p].chains;
            held[c - base] = ast::Chain();
            const std::size_t done = c + 1 - base;
            if (done >= kCompactAfter && done * 2 >= held.size() && c + 1 < count) {
                std::vector<ast::Chain> rest(std::make_move_iterator(held.begin() + static_cast<std::ptrdiff_t>(done)),
                                             std::make_move_iterator(held.end()));
                held = std::move(rest);
                base = c + 1;
            }
        }
        if (release != nullptr) std::vector<ast::Chain>().swap(release->pages[p].chains);
    }
    return graph;
}

cfg::ChainGraph CfgLowering::lowerChain(const ast::Chain& chain, std::uint64_t pageIndex, std::uint64_t chainIndex,
                                        const std::string& pageName, MappingsContext* mappings, bool flowOnly) {
    cfg::ChainGraph graph;
    graph.name = chain.name;
    graph.span = chain.span;
    graph.trigger.event = chain.trigger.event;

    ChainContext context;
    context.flowOnly = flowOnly;
    graph.trigger.params = convertParams(chain.trigger.params, context.paramTexts, context.valueText, !flowOnly);
    context.chainIndex = chainIndex;
    context.nodeIdHead = nodeIdHead(pageIndex, chainIndex);
    context.pageName = pageName;
    context.chainName = chain.name;
    context.mappings = mappings;
    // Reserved whole: a long chain's lists would otherwise be copied and touched again as they grow.
    StepCount count;
    countSteps(chain.steps, count);
    context.nodes.reserve(count.steps);
    context.edges.reserve(count.steps + count.conditional);

    graph.entry = lowerSteps(chain.steps, context, "", "");
    resolveLabelReferences(context);
    graph.nodes = std::move(context.nodes);
    graph.edges = std::move(context.edges);
    return graph;
}

std::string CfgLowering::lowerSteps(const std::vector<ast::Step>& steps, ChainContext& context,
                                    const std::string& prefix, const std::string& continuation) {
    // Nodes are named by position: lowering a branch adds nodes and may move the ones before.
    std::string first;
    std::size_t prev = 0;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const ast::Step& step = steps[i];
        const std::string path = stepPath(prefix, i);
        const std::size_t at = lowerStep(step, context, path);
        if (i == 0) first = context.nodes[at].id;

        if (i > 0 && !context.nodes[prev].id.empty() && fallsThrough(steps[i - 1])) {
            addEdge(context, context.nodes[prev].id, context.nodes[at].id, cfg::EdgeKind::Next);
        }

        if (!step.isConditional() && step.fields.gotoTarget) {
            jumpToLabel(context, context.nodes[at].id, *step.fields.gotoTarget, cfg::EdgeKind::Next, 0);
        }

        if (step.isConditional()) {
            const std::string id = context.nodes[at].id;
            const std::string next = i + 1 < steps.size()
                                         ? generateNodeId(context, stepPath(prefix, i + 1))
                                         : continuation;
            if (step.fields.thenBranch) {
                lowerBranch(*step.fields.thenBranch, id, path + "_then", next, cfg::EdgeKind::Then, context);
            }
            if (step.fields.elseBranch) {
                lowerBranch(*step.fields.elseBranch, id, path + "_else", next, cfg::EdgeKind::Else, context);
            } else if (step.fields.thenBranch && !next.empty()) {
                addEdge(context, id, next, cfg::EdgeKind::Else);
            }
        }

        if (i + 1 == steps.size() && !continuation.empty() && fallsThrough(step)) {
            addEdge(context, context.nodes[at].id, continuation, cfg::EdgeKind::Next);
        }
        prev = at;
    }
    return first;
}

void CfgLowering::lowerBranch(const ast::Branch& branch, const std::string& id, const std::string& path,
                              const std::string& next, cfg::EdgeKind kind, ChainContext& context) {
    if (branch.index() == 1) {
        jumpToLabel(context, id, std::get<1>(branch), kind, static_cast<std::uint8_t>(kind));
        return;
    }
    const auto& steps = std::get<0>(branch);
    if (!steps.empty()) {
        // The branch's own edges come before the edge into it.
        const std::string firstId = lowerSteps(steps, context, path, next);
        addEdge(context, id, firstId, kind);
    } else if (!next.empty()) {
        addEdge(context, id, next, kind);
    }
}

std::size_t CfgLowering::lowerStep(const ast::Step& step, ChainContext& context, const std::string& path) {
    cfg::Node& node = context.nodes.emplace_back();
    node.id = generateNodeId(context, path);
    node.blockName = step.blockName;
    // A flow alone needs no editor ids.
    if (!context.flowOnly) {
        node.uiNodeId = step.ui && !step.ui->id.empty() ? step.ui->id
                                                       : makeUiNodeId(context.pageName, context.chainName, path);
    }
    node.span = step.location.statementSpan;
    node.params = convertParams(step.params, context.paramTexts, context.valueText, !context.flowOnly);

    if (step.fields.label) {
        context.labels.insert_or_assign(*step.fields.label, node.id);
        if (context.mappings) {
            context.mappings->labelToNode.insert_or_assign(
                std::to_string(context.chainIndex) + ":" + *step.fields.label, node.id);
        }
    }
    if (context.mappings) context.mappings->nodeToStep.insert_or_assign(node.id, &step);
    return context.nodes.size() - 1;
}

void CfgLowering::jumpToLabel(ChainContext& context, const std::string& fromNode, const std::string& label,
                              cfg::EdgeKind kind, std::uint8_t slot) {
    const auto found = context.labels.find(label);
    if (found == context.labels.end()) {
        context.pending.push_back({fromNode, label, kind, slot});
        return;
    }
    addEdge(context, fromNode, found->second, kind);
    if (context.mappings) context.mappings->explicitJumps.push_back({fromNode, found->second, kind, slot});
}

void CfgLowering::resolveLabelReferences(ChainContext& context) {
    for (const PendingLabelRef& ref : context.pending) {
        const auto found = context.labels.find(ref.label);
        if (found != context.labels.end()) {
            addEdge(context, ref.fromNode, found->second, ref.kind);
            if (context.mappings) {
                context.mappings->explicitJumps.push_back({ref.fromNode, found->second, ref.kind, ref.slot});
            }
        } else if (context.mappings) {
            context.mappings->diagnostics.emplace_back(
                Severity::Warning, 1004, "Unresolved label reference '" + ref.label + "' from node " + ref.fromNode,
                DiagnosticCategory::Editor);
        }
    }
}

}  // namespace stvcc::adapters
