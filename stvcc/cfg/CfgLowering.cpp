#include "stvcc/cfg/CfgLowering.h"

#include <iterator>
#include <string_view>
#include <utility>

#include "stvcc/UiNodeId.h"
#include "stvcc/cfg/CfgValueText.h"

namespace stvcc::adapters {
namespace {

std::string generatePageId(std::uint64_t pageIndex) { return "page_" + std::to_string(pageIndex); }

// The decimal digits of a step's index, written at the end of a small buffer.
class IndexDigits {
public:
    explicit IndexDigits(std::size_t index) {
        do {
            *--m_begin = static_cast<char>('0' + index % 10);
            index /= 10;
        } while (index != 0);
    }
    // It points into itself.
    IndexDigits(const IndexDigits&) = delete;
    IndexDigits& operator=(const IndexDigits&) = delete;

    std::string_view text() const { return {m_begin, static_cast<std::size_t>(m_digits + sizeof m_digits - m_begin)}; }

private:
    char m_digits[24];
    char* m_begin = m_digits + sizeof m_digits;
};

// Sets `path` to the path of step `index` of a list whose prefix is the first `prefixLength` bytes.
void setStepPath(std::string& path, std::size_t prefixLength, std::size_t index) {
    path.resize(prefixLength);
    if (prefixLength != 0) path += '_';
    path.append(IndexDigits(index).text());
}

// "node_<page>_<chain>_<path>", the path being step `index` of a list under `prefix`; the chain's
// part comes made in `idPrefix`. Sized once: an id that fits the string's own buffer takes no
// allocation.
std::string nodeId(const std::string& idPrefix, std::string_view prefix, std::size_t index) {
    const IndexDigits digits(index);
    std::string id;
    id.reserve(idPrefix.size() + prefix.size() + (prefix.empty() ? 0 : 1) + digits.text().size());
    id.append(idPrefix).append(prefix);
    if (!prefix.empty()) id += '_';
    return id.append(digits.text());
}

cfg::ParamTexts convertParams(const ast::ParamMap& params) {
    cfg::ParamTexts texts;
    texts.reserve(params.size());
    // Parameters come in name order: each one goes last, without a search.
    for (const auto& [name, value] : params) texts.emplace_hint(texts.end(), name, cfgValueText(value, true));
    return texts;
}

// Moves the buffer's records into `into`, a list of their exact size; the buffer keeps its room.
template <typename T>
void moveExact(std::vector<T>& into, std::vector<T>& buffer) {
    into.reserve(buffer.size());
    into.insert(into.end(), std::make_move_iterator(buffer.begin()), std::make_move_iterator(buffer.end()));
    buffer.clear();
}

// Whether control falls through from this step to the one after it in the same list.
bool fallsThrough(const ast::Step& step) {
    return !step.isConditional() && step.blockName != "return" && !step.fields.gotoTarget.has_value();
}

}  // namespace

cfg::Graph CfgLowering::lower(const ast::Program& program) { return lowerImpl(program, nullptr); }

cfg::Graph CfgLowering::lower(ast::Program&& program) { return lowerImpl(program, nullptr, &program.pages); }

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

cfg::Graph CfgLowering::lowerImpl(const ast::Program& program, MappingsContext* mappings,
                                  std::vector<ast::Page>* release) {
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
        graph.scripts.insert_or_assign(
            script.name, cfg::ScriptDef{script.name, script.code, script.sourceName, script.filePath, script.span});
    }

    std::size_t chains = 0;
    for (const ast::Page& page : program.pages) chains += page.chains.size();
    graph.chains.reserve(chains);
    // Chains are lowered in groups: each chain's nodes and edges wait in its own buffer until the
    // group's steps are released, and only then take lists of their exact size. Released together,
    // the steps of neighbouring chains leave holes large enough for those lists; one chain's alone
    // does not, and every list would go on top of the heap.
    constexpr std::size_t GROUP = 16;
    std::vector<Buffers> buffers(GROUP);
    // Page and chain index of each chain whose lists wait.
    std::vector<std::pair<std::size_t, std::size_t>> waiting;
    waiting.reserve(GROUP);
    auto settle = [&] {
        const std::size_t first = graph.chains.size() - waiting.size();
        if (release != nullptr) {
            for (const auto& [p, c] : waiting) {
                (*release)[p].chains[c] = ast::Chain();
            }
        }
        for (std::size_t i = 0; i < waiting.size(); ++i) {
            moveExact(graph.chains[first + i].nodes, buffers[i].nodes);
            moveExact(graph.chains[first + i].edges, buffers[i].edges);
        }
        waiting.clear();
    };
    for (std::size_t p = 0; p < program.pages.size(); ++p) {
        const ast::Page& page = program.pages[p];
        for (std::size_t c = 0; c < page.chains.size(); ++c) {
            cfg::ChainGraph chain = lowerChain(page.chains[c], p, c, page.name, mappings, buffers[waiting.size()]);
            chain.pageId = generatePageId(p);
            chain.pageName = page.name;
            graph.chains.push_back(std::move(chain));
            waiting.push_back({p, c});
            if (waiting.size() == GROUP) settle();
        }
    }
    settle();
    return graph;
}

cfg::ChainGraph CfgLowering::lowerChain(const ast::Chain& chain, std::uint64_t pageIndex, std::uint64_t chainIndex,
                                        const std::string& pageName, MappingsContext* mappings, Buffers& buffers) {
    cfg::ChainGraph graph;
    graph.name = chain.name;
    graph.trigger.event = chain.trigger.event;
    graph.trigger.params = convertParams(chain.trigger.params);

    ChainContext context;
    context.pageIndex = pageIndex;
    context.chainIndex = chainIndex;
    context.pageName = pageName;
    context.chainName = chain.name;
    context.idPrefix = "node_" + std::to_string(pageIndex) + "_" + std::to_string(chainIndex) + "_";
    context.uiPrefix = pageName + "|" + chain.name + "|";
    context.mappings = mappings;
    // The nodes and edges gather in lists kept from chain to chain (empty now).
    context.nodes = std::move(buffers.nodes);
    context.edges = std::move(buffers.edges);

    graph.entry = lowerSteps(chain.steps, context, 0, "");
    resolveLabelReferences(context);
    buffers.nodes = std::move(context.nodes);
    buffers.edges = std::move(context.edges);
    return graph;
}

std::string CfgLowering::lowerSteps(const std::vector<ast::Step>& steps, ChainContext& context,
                                    std::size_t prefixLength, const std::string& continuation) {
    // Nodes are named by position: lowering a branch adds nodes and may move the ones before.
    std::string first;
    std::size_t prev = 0;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const ast::Step& step = steps[i];
        setStepPath(context.path, prefixLength, i);
        const std::size_t at = lowerStep(step, context);
        if (i == 0) first = context.nodes[at].id;

        if (i > 0 && !context.nodes[prev].id.empty() && fallsThrough(steps[i - 1])) {
            context.edges.push_back({context.nodes[prev].id, context.nodes[at].id, cfg::EdgeKind::Next});
        }

        if (!step.isConditional() && step.fields.gotoTarget) {
            jumpToLabel(context, context.nodes[at].id, *step.fields.gotoTarget, cfg::EdgeKind::Next, 0);
        }

        if (step.isConditional()) {
            // The id the next step of this list will get, or where control goes after the list.
            std::string nextId;
            const std::string* next = &continuation;
            const std::size_t pathLength = context.path.size();
            if (i + 1 < steps.size()) {
                nextId = nodeId(context.idPrefix, std::string_view(context.path).substr(0, prefixLength), i + 1);
                next = &nextId;
            }
            if (step.fields.thenBranch) {
                lowerBranch(*step.fields.thenBranch, at, pathLength, "_then", *next, cfg::EdgeKind::Then, context);
            }
            if (step.fields.elseBranch) {
                lowerBranch(*step.fields.elseBranch, at, pathLength, "_else", *next, cfg::EdgeKind::Else, context);
            } else if (step.fields.thenBranch && !next->empty()) {
                context.edges.push_back({context.nodes[at].id, *next, cfg::EdgeKind::Else});
            }
        }

        if (i + 1 == steps.size() && !continuation.empty() && fallsThrough(step)) {
            context.edges.push_back({context.nodes[at].id, continuation, cfg::EdgeKind::Next});
        }
        prev = at;
    }
    return first;
}

void CfgLowering::lowerBranch(const ast::Branch& branch, std::size_t owner, std::size_t pathLength,
                              std::string_view suffix, const std::string& next, cfg::EdgeKind kind,
                              ChainContext& context) {
    if (branch.index() == 1) {
        jumpToLabel(context, context.nodes[owner].id, std::get<1>(branch), kind, static_cast<std::uint8_t>(kind));
        return;
    }
    const auto& steps = std::get<0>(branch);
    if (!steps.empty()) {
        // The branch's own edges come before the edge into it.
        context.path.resize(pathLength);
        context.path.append(suffix);
        std::string firstId = lowerSteps(steps, context, context.path.size(), next);
        context.edges.push_back({context.nodes[owner].id, std::move(firstId), kind});
    } else if (!next.empty()) {
        context.edges.push_back({context.nodes[owner].id, next, kind});
    }
}

std::size_t CfgLowering::lowerStep(const ast::Step& step, ChainContext& context) {
    cfg::Node node;
    node.id.reserve(context.idPrefix.size() + context.path.size());
    node.id.append(context.idPrefix).append(context.path);
    node.blockName = step.blockName;
    if (step.ui && !step.ui->id.empty()) {
        node.uiNodeId = step.ui->id;
    } else {
        context.scratch.assign(context.uiPrefix).append(context.path);
        node.uiNodeId = uiNodeIdOf(context.scratch);
    }
    node.span = step.location.statementSpan;
    node.params = convertParams(step.params);

    if (step.fields.label) {
        context.labels.insert_or_assign(*step.fields.label, node.id);
        if (context.mappings) {
            context.mappings->labelToNode.insert_or_assign(
                std::to_string(context.chainIndex) + ":" + *step.fields.label, node.id);
        }
    }
    if (context.mappings) context.mappings->nodeToStep.insert_or_assign(node.id, &step);

    context.nodes.push_back(std::move(node));
    return context.nodes.size() - 1;
}

void CfgLowering::jumpToLabel(ChainContext& context, const std::string& fromNode, const std::string& label,
                              cfg::EdgeKind kind, std::uint8_t slot) {
    const auto found = context.labels.find(label);
    if (found == context.labels.end()) {
        context.pending.push_back({fromNode, label, kind, slot});
        return;
    }
    context.edges.push_back({fromNode, found->second, kind});
    if (context.mappings) context.mappings->explicitJumps.push_back({fromNode, found->second, kind, slot});
}

void CfgLowering::resolveLabelReferences(ChainContext& context) {
    for (const PendingLabelRef& ref : context.pending) {
        const auto found = context.labels.find(ref.label);
        if (found != context.labels.end()) {
            context.edges.push_back({ref.fromNode, found->second, ref.kind});
            if (context.mappings) {
                context.mappings->explicitJumps.push_back({ref.fromNode, found->second, ref.kind, ref.slot});
            }
        } else if (context.mappings) {
            context.mappings->diagnostics.emplace_back(
                Severity::Warning, 1004, "Unresolved label reference '" + ref.label + "' from node " + ref.fromNode,
                DiagnosticCategory::ControlFlow);
        }
    }
}

}  // namespace stvcc::adapters
