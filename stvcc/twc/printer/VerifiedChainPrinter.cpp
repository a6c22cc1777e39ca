// A chain body printed from the chain's control-flow graph: structured into nested blocks and loops, else in goto form.
#include "stvcc/twc/printer/VerifiedChainPrinter.h"

#include <exception>
#include <map>
#include <set>
#include <stdexcept>
#include <unordered_map>
#include <variant>

#include "stvcc/adapters/validators/StructureRulesPass.h"
#include "stvcc/cfg/structure/LowerChain.h"
#include "stvcc/cfg/structure/StructureFlow.h"
#include "stvcc/twc/TwcParser.h"
#include "stvcc/twc/printer/ExecutableGraph.h"
#include "stvcc/twc/printer/PrinterText.h"
#include "stvcc/twc/printer/PrinterTokens.h"
#include "stvcc/twc/printer/PrinterValues.h"
#include "stvcc/twc/printer/StepPrinter.h"

namespace stvcc::twc {

namespace {

using cfg::FlowKind;
using cfg::StructuredFlow;
using detail::executableGraph;
using detail::UnreachableInput;

// The structurer nests a block per branching action and works recursively; past this many
// branching actions a chain is printed in goto form, so that a deep chain from a container or an
// editor graph cannot exhaust the stack. Text nested this deep would not read back anyway.
constexpr std::size_t MAX_STRUCTURED_CONDITIONALS = 400;

// A structuring failure other than irreducible flow: the chain goes to goto form with its message.
class StructuringFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws where a lookup would otherwise yield nothing, so callers need no null check. The
// reference points into the step's own parameters and is valid only as long as the step is.
const ast::Value& requiredParam(const ast::Step& step, const char* name) {
    const auto found = step.params.find(name);
    if (found == step.params.end()) {
        throw std::invalid_argument("'" + step.blockName + "' has no parameter '" + name + "'");
    }
    return found->second;
}

// The label pass pushes a loop by this test, while printing pushes it through loopBody. A new loop
// kind must be added in both places, or the two walks would disagree on which loop is innermost.
// Regions are left out because they are left by name.
bool isLoop(FlowKind kind) {
    return kind == FlowKind::Loop || kind == FlowKind::While || kind == FlowKind::Until || kind == FlowKind::DoWhile;
}

// What one chain's printing shares: its lowered steps and which of them branch.
class ChainFlow {
public:
    // Branching is read off the graph: an action with a then or else edge counts as conditional
    // whatever its block is called. The lowered chain is kept by reference and must outlive this
    // object.
    ChainFlow(const VerifiedChainPrinter& printer, const adapters::LoweredChain& lowered)
        : m_state(printer.state()), m_lowered(lowered) {
        for (const cfg::Edge& edge : lowered.graph.edges) {
            if (edge.kind == cfg::EdgeKind::Then || edge.kind == cfg::EdgeKind::Else) m_conditionalSources.insert(edge.from);
        }
        // An action prints as its block alone: the graph holds its jumps and branches.
        for (const auto& [id, step] : lowered.stepsById) {
            if (step->fields != ast::StepFields{}) m_flat.emplace(id, adapters::flatStep(*step));
        }
    }

    // The flattened copy is looked up first; taking the lowered step instead would bring back the
    // jumps and branches that the graph already expresses, and they would be printed twice. The
    // reference lives as long as this object and the lowered chain.
    const ast::Step& step(const std::string& id) const {
        const auto flat = m_flat.find(id);
        if (flat != m_flat.end()) return flat->second;
        const auto found = m_lowered.stepsById.find(id);
        if (found == m_lowered.stepsById.end()) throw std::invalid_argument("no step for action " + id);
        return *found->second;
    }

    // The two block names count even when the graph has no then or else edge for them, because
    // their text form is a condition with a block. The goto form relies on this to give such an
    // action two targets.
    bool isConditionalNode(const std::string& id) const {
        const ast::Step& s = step(id);
        return s.blockName == "if" || s.blockName == "wait_until" || m_conditionalSources.count(id) != 0;
    }

    void uiLine(std::ostringstream& out, const ast::Step& s, int indent) const {
        if (s.ui) printUiAnnotation(out, *s.ui, indent);
    }

    PrintState& state() const { return m_state; }
    const adapters::LoweredChain& lowered() const { return m_lowered; }

private:
    PrintState& m_state;
    const adapters::LoweredChain& m_lowered;
    // The steps with control-flow fields, without them; the others are read where they are.
    std::unordered_map<std::string, ast::Step> m_flat;
    std::set<std::string> m_conditionalSources;
};

// "left op right" of a loop condition; every part must be there and the operator a word.
void printLoopComparison(std::ostringstream& out, PrintState& state, const ast::Step& step) {
    // All three parts are fetched and the operator's type is checked before the first character of
    // the comparison is written. The order of the calls is thus also the order in which a missing
    // part is reported.
    const ast::Value& left = requiredParam(step, "left");
    const ast::Value& op = requiredParam(step, "op");
    const ast::Value& right = requiredParam(step, "right");
    const auto* opText = std::get_if<std::string>(&op);
    if (opText == nullptr) throw std::invalid_argument("the comparison operator of '" + step.blockName + "' is not a text");
    PrinterValues values(state);
    values.printValue(out, left);
    out << ' ' << compareOpToToken(*opText) << ' ';
    values.printValue(out, right);
}

// A chain whose steps only pass control on has no action left to print, yet its entry makes it a
// chain of the device; without any step its text would have no entry and not compile.
bool needsRoutingStep(const cfg::ChainGraph& exec, const ChainFlow& flow) {
    // A chain without an entry has no first step whose place a nop could take, so it gets none and
    // the answer is false.
    return exec.nodes.empty() && !flow.lowered().graph.entry.empty();
}

// One "nop" in its place, with the placement of the chain's first step.
void printRoutingStep(std::ostringstream& out, const ChainFlow& flow, int indent) {
    flow.uiLine(out, flow.step(flow.lowered().graph.entry), indent);
    writeIndent(out, indent);
    out << "nop\n";
}

// The structured tree of one chain as nested blocks.
class TreePrinter {
public:
    // Loop and scope names are built from an action's index in the graph rather than from its id,
    // so they are valid identifiers whatever the id contains. The action at index 3 gives
    // "_loop_3" and "_scope_3".
    TreePrinter(const ChainFlow& flow, const cfg::ChainGraph& exec) : m_flow(flow) {
        for (std::size_t i = 0; i < exec.nodes.size(); ++i) m_positions.emplace(exec.nodes[i].id, std::to_string(i));
    }

    // Loops that a break or continue leaves from inside another loop carry a label. The walk
    // also bounds the nesting: text nested deeper than the parser reads would not prove.
    void labelPass(const StructuredFlow& flow, int depth = 0) {
        // Depth counts levels of the tree, sequences included, not printed braces. The throw makes
        // the caller fall back to the goto form, whose text does not nest with the flow.
        if (depth > TwcParser::MAX_NESTING) {
            throw std::invalid_argument("control flow is nested more than " + std::to_string(TwcParser::MAX_NESTING) +
                                        " levels deep");
        }
        if ((flow.kind == FlowKind::Break || flow.kind == FlowKind::Continue) &&
            (m_loopStack.empty() || m_loopStack.back() != flow.identity)) {
            m_labelled.insert(flow.identity);
        }
        if (isLoop(flow.kind)) m_loopStack.push_back(flow.identity);
        for (const StructuredFlow& child : flow.children) labelPass(child, depth + 1);
        if (isLoop(flow.kind)) m_loopStack.pop_back();
    }

    // Writes the node at indentation n and recurses for its children. It may throw halfway through
    // a construct, so the caller gives it a stream of its own.
    void print(std::ostringstream& out, const StructuredFlow& flow, int n) {
        PrintState& state = m_flow.state();
        switch (flow.kind) {
            case FlowKind::Sequence:
                for (const StructuredFlow& child : flow.children) print(out, child, n);
                return;
            case FlowKind::Region:
                // The name comes from the same function that ExitRegion uses for its break, which
                // is what ties the exit to this scope.
                line(out, n, "scope " + regionName(flow.identity) + " {");
                print(out, only(flow), n + 4);
                line(out, n, "}");
                return;
            case FlowKind::Loop:
                line(out, n, labelPrefix(flow.identity) + "while true {");
                loopBody(out, flow, n + 4);
                line(out, n, "}");
                return;
            case FlowKind::While: {
                const ast::Step& head = m_flow.step(flow.identity);
                // Only an "if" can be rewritten as the condition of a while. Another conditional
                // block keeps its own head inside an endless loop, with the body as its then
                // branch and a break as its else branch. With n = 0 the head stands at column 4,
                // the body and the break at 8.
                if (head.blockName == "if") {
                    m_flow.uiLine(out, head, n);
                    writeIndent(out, n);
                    out << labelPrefix(flow.identity) << "while ";
                    printLoopComparison(out, state, head);
                    out << " {\n";
                    loopBody(out, flow, n + 4);
                    line(out, n, "}");
                    return;
                }
                line(out, n, labelPrefix(flow.identity) + "while true {");
                headLine(out, head, n + 4);
                loopBody(out, flow, n + 8);
                closeWithElseBreak(out, n);
                return;
            }
            case FlowKind::Until: {
                // The test comes first in each round and leaves the loop when it holds; its block
                // is closed before the body, which therefore runs only when the test fails. The
                // body is at n + 4, beside the test and not inside it.
                const ast::Step& head = m_flow.step(flow.identity);
                line(out, n, labelPrefix(flow.identity) + "while true {");
                headLine(out, head, n + 4);
                line(out, n + 8, "break");
                line(out, n + 4, "}");
                loopBody(out, flow, n + 4);
                line(out, n, "}");
                return;
            }
            case FlowKind::DoWhile: {
                // The label the label pass may ask for goes on the head here too, so that a break
                // or continue from a nested loop has a target in the text.
                const ast::Step& latch = m_flow.step(flow.identity);
                if (latch.blockName == "if") {
                    line(out, n, labelPrefix(flow.identity) + "do {");
                    loopBody(out, flow, n + 4);
                    // The annotation belongs to the test, not to the loop, so it is written after
                    // the body, right before the closing line that carries the condition.
                    m_flow.uiLine(out, latch, n);
                    writeIndent(out, n);
                    out << "} while ";
                    printLoopComparison(out, state, latch);
                    out << '\n';
                    return;
                }
                line(out, n, labelPrefix(flow.identity) + "while true {");
                loopBody(out, flow, n + 4);
                // The then branch is left empty on purpose: when the test holds, control reaches
                // the end of the endless loop and the next round starts, and when it fails the
                // else branch breaks out.
                headLine(out, latch, n + 4);
                closeWithElseBreak(out, n);
                return;
            }
            case FlowKind::Action:
            case FlowKind::Finish: {
                const ast::Step& action = m_flow.step(flow.identity);
                m_flow.uiLine(out, action, n);
                StepPrinter(state).printStep(out, action, n);
                return;
            }
            case FlowKind::Condition: {
                // The first child is the then branch and the second the else branch. An absent
                // else is expressed as an empty sequence, so any other number of children is
                // refused.
                if (flow.children.size() != 2) throw std::invalid_argument("a condition without two branches");
                headLine(out, m_flow.step(flow.identity), n);
                print(out, flow.children[0], n + 4);
                const StructuredFlow& otherwise = flow.children[1];
                // Only an empty sequence drops the else part. A lone break or continue is a node
                // of its own kind without being a sequence, and must still be written.
                if (otherwise.kind != FlowKind::Sequence || !otherwise.children.empty()) {
                    line(out, n, "} else {");
                    print(out, otherwise, n + 4);
                }
                line(out, n, "}");
                return;
            }
            case FlowKind::ExitRegion:
                line(out, n, "break " + regionName(flow.identity));
                return;
            case FlowKind::Continue:
            case FlowKind::Break: {
                std::string text = flow.kind == FlowKind::Continue ? "continue" : "break";
                // This has to be the same test as in the label pass. If they differed, a jump
                // could name a label that no loop head carries.
                if (m_loopStack.empty() || m_loopStack.back() != flow.identity) text += " " + loopLabel(flow.identity);
                line(out, n, text);
                return;
            }
        }
        // Each case above returns, so only a kind without a case gets here. Throwing sends the
        // chain to the goto form instead of dropping a part of its flow without notice.
        throw std::invalid_argument("unknown structured flow kind " + std::to_string(static_cast<int>(flow.kind)));
    }

private:
    static void line(std::ostringstream& out, int indent, const std::string& text) {
        writeIndent(out, indent);
        out << text << '\n';
    }

    // Ends a test inside an endless loop at n: its else branch leaves the loop.
    static void closeWithElseBreak(std::ostringstream& out, int n) {
        line(out, n + 4, "} else {");
        line(out, n + 8, "break");
        line(out, n + 4, "}");
        line(out, n, "}");
    }

    // Calling front() on an empty list is undefined behaviour, so a node without a body is turned
    // into an exception that the caller can answer with the goto form.
    static const StructuredFlow& only(const StructuredFlow& flow) {
        if (flow.children.empty()) throw std::invalid_argument("a block without body");
        return flow.children.front();
    }

    // Leaves its block open: whoever calls it writes the closing brace. The temporary printer
    // works on the same print state, so names and warnings are shared with the rest of the print.
    void headLine(std::ostringstream& out, const ast::Step& head, int n) const {
        m_flow.uiLine(out, head, n);
        VerifiedChainPrinter(m_flow.state()).printConditionHead(out, head, n);
        out << " {\n";
    }

    // The loop is on the stack only while its body is printed, which makes a plain break inside
    // mean this loop. An exception skips the pop; the tree printer serves a single attempt and is
    // not used again after one.
    void loopBody(std::ostringstream& out, const StructuredFlow& loop, int n) {
        m_loopStack.push_back(loop.identity);
        print(out, only(loop), n);
        m_loopStack.pop_back();
    }

    const std::string& position(const std::string& id) const {
        const auto found = m_positions.find(id);
        if (found == m_positions.end()) throw std::invalid_argument("no position for action " + id);
        return found->second;
    }

    std::string loopLabel(const std::string& id) const { return "_loop_" + position(id); }
    std::string labelPrefix(const std::string& id) const {
        return m_labelled.count(id) != 0 ? loopLabel(id) + ": " : std::string();
    }
    // An empty id stands for the region around the whole flow, which has no action to take a
    // number from. Its name cannot collide with the numbered ones.
    std::string regionName(const std::string& id) const { return id.empty() ? "_exit" : "_scope_" + position(id); }

    const ChainFlow& m_flow;
    std::map<std::string, std::string> m_positions;
    // Filled by the label pass and only read while printing.
    std::set<std::string> m_labelled;
    // Identities of the loops around the current node, innermost last. Both walks use it, and the
    // label pass leaves it empty for printing.
    std::vector<std::string> m_loopStack;
};

// Every action under a numbered label inside `scope _cfg_exit`, each followed by its jumps.
void printGotoForm(std::ostringstream& out, const ChainFlow& flow, int indent) {
    // A nop that carries an annotation and has an outgoing edge is kept as an action of its own,
    // so that its annotation still has a place in the text.
    std::set<std::string> keep;
    for (const cfg::Edge& edge : flow.lowered().graph.edges) {
        const auto found = flow.lowered().stepsById.find(edge.from);
        if (found != flow.lowered().stepsById.end() && found->second->blockName == "nop" && found->second->ui) {
            keep.insert(edge.from);
        }
    }
    const cfg::ChainGraph exec = executableGraph(flow.lowered().graph, keep, true);
    std::map<std::string, std::string> labels;
    std::map<std::string, std::vector<std::string>> slots;
    std::map<std::string, std::vector<bool>> filled;
    for (std::size_t i = 0; i < exec.nodes.size(); ++i) {
        const std::string& id = exec.nodes[i].id;
        labels[id] = "_cfg_" + std::to_string(i);
        // A conditional action has two targets, then at 0 and else at 1; any other action has one.
        // The number of slots serves from here on as the mark of a conditional. A slot that stays
        // empty means leaving the chain.
        const std::size_t count = flow.isConditionalNode(id) ? 2 : 1;
        slots[id].assign(count, std::string());
        filled[id].assign(count, false);
    }
    for (const cfg::Edge& edge : exec.edges) {
        const bool conditional = slots.at(edge.from).size() == 2;
        const std::size_t slot = edge.kind == cfg::EdgeKind::Else ? 1 : 0;
        // Refuses a plain edge out of a conditional, a branch edge out of a plain action, and a
        // second edge for the same slot, since the text has room for one jump per slot. A
        // conditional with only a then edge to action 1 passes: its slots are "_cfg_1" by label
        // and empty, printed as "goto _cfg_1" and, in the else block, "break _cfg_exit".
        if ((conditional && edge.kind == cfg::EdgeKind::Next) || (!conditional && edge.kind != cfg::EdgeKind::Next) ||
            filled.at(edge.from)[slot]) {
            throw std::invalid_argument("invalid edge slot in flat CFG");
        }
        // Kept apart from the targets because an empty target text cannot tell an unused slot from
        // an edge that leads nowhere.
        filled.at(edge.from)[slot] = true;
        slots.at(edge.from)[slot] = edge.to;
    }
    auto jump = [&](const std::string& target, int n) {
        writeIndent(out, n);
        out << (target.empty() ? "break _cfg_exit" : "goto " + labels.at(target)) << '\n';
    };

    // All edges have been checked by now, so an invalid one throws before anything of this form is
    // written.
    writeIndent(out, indent);
    out << "scope _cfg_exit {\n";
    if (needsRoutingStep(exec, flow)) printRoutingStep(out, flow, indent + 4);
    // With actions but no entry the chain ends at once. Without this jump control would run into
    // the first printed action.
    if (!exec.nodes.empty() && exec.entry.empty()) jump("", indent + 4);
    const int m = indent + 4;
    for (const cfg::Node& node : exec.nodes) {
        const ast::Step& step = flow.step(node.id);
        const std::vector<std::string>& targets = slots.at(node.id);
        writeIndent(out, m);
        out << labels.at(node.id) << ":\n";
        flow.uiLine(out, step, m);
        if (targets.size() == 1) {
            StepPrinter(flow.state()).printStep(out, step, m);
            // A return ends the run of the chain, so no jump follows it and an edge out of it is a
            // contradiction. After any other plain action the jump is written even when its target
            // is the very next label, so the flow does not depend on the order of the actions.
            if (step.blockName == "return") {
                if (!targets[0].empty()) throw std::invalid_argument("finish action has outgoing control flow");
            } else {
                jump(targets[0], m);
            }
            continue;
        }
        VerifiedChainPrinter(flow.state()).printConditionHead(out, step, m);
        out << " {\n";
        // Both branches end in a jump, so control does not pass from the closing brace into the
        // next label.
        jump(targets[0], m + 4);
        writeIndent(out, m);
        out << "} else {\n";
        jump(targets[1], m + 4);
        writeIndent(out, m);
        out << "}\n";
    }
    writeIndent(out, indent);
    out << "}\n";
}

}  // namespace

// Lowers the chain to a graph, tries to structure it and falls back to the goto form. Each path
// that returns leaves one record, so the caller can match records to chains. The current page and
// chain must be set in the state beforehand, since they identify the record and select the chains
// requested in goto form.
void VerifiedChainPrinter::print(std::ostringstream& out, const ast::Chain& chain, int indent) {
    ChainPrint record{m_state.currentPage, m_state.currentChain, ChainPrint::STRUCTURED, {}};
    // The record is captured by reference, so its kind and detail must be set before the call for
    // them to be stored.
    auto printFailure = [&](const std::string& message) {
        m_state.diagnostics.emplace_back(Severity::Error, diagCode(500),
                                         "cannot structure chain '" + chain.name + "': " + message,
                                         DiagnosticCategory::Editor);
        m_state.chainPrints.push_back(record);
    };

    // Without a schema the chain is lowered with default rules in place of the structure rules.
    const auto lowered = adapters::lowerChain(
        chain, m_state.options.schema ? adapters::validators::chainStructureRules : adapters::ChainRules(),
        m_state.options.flowTrace);
    if (!lowered.isOk()) {
        // Nothing of the chain is written; the record must not claim it was printed.
        record.kind = ChainPrint::NOT_PRINTED;
        record.detail = lowered.error();
        printFailure(lowered.error());
        return;
    }
    // Stands outside the try block, so an exception from the listener is not mistaken for a
    // structuring failure. It is also called for chains requested in goto form. The lowered chain
    // is local to this function; a listener that needs it later has to copy it.
    if (m_state.options.onLowered) {
        m_state.options.onLowered({m_state.currentPage, m_state.currentChain}, chain, lowered.value());
    }
    const ChainFlow flow(*this, lowered.value());
    // A count is enough to undo the attempt: cutting the list back to it removes what the attempt
    // added and keeps the diagnostics of earlier chains.
    const std::size_t diagnosticsBefore = m_state.diagnostics.size();

    if (m_state.options.gotoChains.count({m_state.currentPage, m_state.currentChain}) != 0) {
        record.kind = ChainPrint::GOTO_REQUESTED;
    } else {
        try {
            // Inside the try block on purpose: an exception from this callback puts the chain into
            // goto form, with its message as the detail.
            if (m_state.options.onChain) m_state.options.onChain(chain);
            const cfg::ChainGraph exec = executableGraph(lowered.value().graph, {}, false);
            // Handled before structuring, because the graph has no action left to structure. The
            // record keeps its initial kind, structured.
            if (needsRoutingStep(exec, flow)) {
                printRoutingStep(out, flow, indent);
                m_state.chainPrints.push_back(record);
                return;
            }
            std::set<std::string> conditionals;
            for (const cfg::Node& node : exec.nodes) {
                if (flow.isConditionalNode(node.id)) conditionals.insert(node.id);
            }
            // Exactly 400 branching actions are still structured; with 401 the chain goes to goto
            // form and the detail begins with "401 branching actions".
            if (conditionals.size() > MAX_STRUCTURED_CONDITIONALS) {
                throw StructuringFailure(std::to_string(conditionals.size()) + " branching actions are more than " +
                                         std::to_string(MAX_STRUCTURED_CONDITIONALS) + " to structure");
            }
            const auto structured = cfg::structureFlow(exec, conditionals);
            // Irreducible flow is an expected answer with a kind of its own and no detail, so it
            // simply runs on to the goto form. Other errors are thrown to the handler below, which
            // stores their message.
            if (!structured.isOk() && structured.error().kind == 1) {
                record.kind = ChainPrint::IRREDUCIBLE;
            } else {
                if (!structured.isOk()) throw StructuringFailure(structured.error().message);
                TreePrinter tree(flow, exec);
                tree.labelPass(structured.value());
                // The tree is printed into a separate stream, so that an exception halfway leaves
                // no fragment in front of the goto form.
                std::ostringstream body;
                tree.print(body, structured.value(), indent);
                out << body.str();
                m_state.chainPrints.push_back(record);
                return;
            }
        } catch (const UnreachableInput&) {
            record.kind = ChainPrint::UNREACHABLE;
        } catch (const std::bad_alloc&) {
            throw;  // the run's, not the chain's: no goto form instead
        } catch (const std::exception& error) {
            // Collects the failures raised above as well as those of the tree printer, such as too
            // deep nesting or a missing parameter. The chain is not lost by them: the goto form
            // follows.
            record.kind = ChainPrint::STRUCTURING_FAILED;
            record.detail = error.what();
        }
    }

    // Warnings of the structured attempt belong to text that is not written.
    m_state.diagnostics.resize(diagnosticsBefore);
    try {
        printGotoForm(out, flow, indent);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& error) {
        printFailure(error.what());
        return;
    }
    m_state.chainPrints.push_back(record);
}

// Shared by the structured and the goto form, so a step it refuses fails in both, and the chain
// then ends with an error diagnostic. The opening brace is left to the caller.
void VerifiedChainPrinter::printConditionHead(std::ostringstream& out, const ast::Step& step, int indent) {
    if (step.blockName == "if") {
        StepPrinter(m_state).printIfCondition(out, step, indent);
        return;
    }
    if (step.blockName == "wait_until") {
        writeIndent(out, indent);
        out << "wait_until ";
        printLoopComparison(out, m_state, step);
        const auto timeout = step.params.find("timeout");
        if (timeout != step.params.end()) {
            out << ", ";
            // The timeout is optional. An integer is taken as milliseconds and written as a
            // duration; a value of another type is written as an ordinary value.
            if (const auto* milliseconds = std::get_if<std::int32_t>(&timeout->second)) {
                out << formatDuration(*milliseconds);
            } else {
                PrinterValues(m_state).printValue(out, timeout->second);
            }
        }
        return;
    }
    // The schema may be null. Then only "if" and "wait_until" can be written as conditions and any
    // other branching block ends in the exception below. The last argument of the call asks for
    // the head alone, without the block's branches.
    if (m_state.options.schema != nullptr) {
        const auto found = m_state.options.schema->blocks.find(step.blockName);
        if (found != m_state.options.schema->blocks.end()) {
            StepPrinter(m_state).printSchemaBlock(out, step, indent, found->second, true);
            return;
        }
    }
    throw std::invalid_argument("unknown conditional block: " + step.blockName);
}

}  // namespace stvcc::twc
