// Structured step emission: nested branches, loops, break, continue and the jumps that remain.
#include "stvcc/adapters/editor/StructuredSteps.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <utility>
#include <variant>

#include "stvcc/UiNodeId.h"
#include "stvcc/adapters/editor/EditorJson.h"
#include "stvcc/adapters/editor/EditorValueText.h"
#include "stvcc/cfg/CfgLowering.h"

namespace stvcc::adapters::editor {
namespace {

// Joins a list's path prefix and an index: an empty prefix with 3 gives "3", and "3_then" with 0
// gives "3_then_0". nodeId spells the same path behind the chain's prefix, so the two have to
// change together or lookups by node id stop matching.
std::string stepPath(const std::string& prefix, std::uint64_t index) {
    return prefix.empty() ? std::to_string(index) : prefix + "_" + std::to_string(index);
}

// Null both when the parameter is absent and when it holds something other than a string, so a
// caller needs one check only.
const std::string* stringParam(const ast::Step& step, const char* name) {
    const auto found = step.params.find(name);
    return found == step.params.end() ? nullptr : std::get_if<std::string>(&found->second);
}

// A branch is unset, a nested step list or the label of a jump. This returns null for the unset
// and the label case; branchLabel is its counterpart for labels.
const std::vector<ast::Step>* nestedSteps(const ast::OptionalBranch& branch) {
    return branch ? std::get_if<std::vector<ast::Step>>(&*branch) : nullptr;
}

const std::string* branchLabel(const ast::OptionalBranch& branch) {
    return branch ? std::get_if<std::string>(&*branch) : nullptr;
}

// A step written as a jump: a "goto" block, or a "nop" without branches.
bool isJumpBlock(const ast::Step& step) {
    // A "nop" that has branches still decides something, so it is written as a block with its
    // branches and not as a jump.
    return step.blockName == "goto" || (step.blockName == "nop" && !step.isConditional());
}

bool isBreakOrContinue(const StepElement& element) {
    return element.kind == StepElement::Kind::Break || element.kind == StepElement::Kind::Continue;
}

StepElement placedElement(StepElement::Kind kind, std::string uiId) {
    StepElement element;
    element.kind = kind;
    element.uiId = std::move(uiId);
    return element;
}

// The last classified jump of each slot that leaves one node.
struct NodeJumps {
    const cfg::ClassifiedEdge* own = nullptr;
    const cfg::ClassifiedEdge* thenJump = nullptr;
    const cfg::ClassifiedEdge* elseJump = nullptr;
};

// Sorts a node's jumps by slot: branch 0 is the step's own jump, 1 the then side, 2 the else side.
// Later edges overwrite earlier ones. The pointers lead into ctx.jumpsByNode, so that map must not
// change while they are used.
NodeJumps jumpsOf(const ChainCfgCtx& ctx, const std::string& id) {
    NodeJumps jumps;
    const auto found = ctx.jumpsByNode.find(id);
    if (found == ctx.jumpsByNode.end()) return jumps;
    for (const cfg::ClassifiedEdge& edge : found->second) {
        if (edge.branch == 0) jumps.own = &edge;
        if (edge.branch == 1) jumps.thenJump = &edge;
        if (edge.branch == 2) jumps.elseJump = &edge;
    }
    return jumps;
}

// One step list, or a range of one, to write.
struct ListSpec {
    // Must be set before the spec reaches list, which dereferences it without a check.
    const std::vector<ast::Step>* steps = nullptr;
    std::string prefix;
    // Node ids to leave out; null leaves nothing out. Lists nested in a branch start with null,
    // while do-while and infinite bodies take over a copy of the enclosing set.
    const std::set<std::string>* skip = nullptr;
    // Indexes count from the start of the whole step list, not of the range. A loop body written
    // as the range [2, 5) therefore keeps the paths "2", "3" and "4", and its node ids still match
    // the analysis.
    std::uint64_t first = 0;
    std::uint64_t end = END_OF_LIST;
    // The loop whose body this range is. Its header does not open the loop again, which would
    // otherwise recurse without end.
    std::int32_t loopIndex = -1;
    // The node control reaches after the last step of the range; empty for the chain's end.
    std::string continuation;
    // The step whose jump back to the open loop's continue point the import makes itself.
    std::uint64_t implicitBackAt = END_OF_LIST;
    // Id path of the anchor that carries a label left at the end of the range.
    std::string endAnchorPath;
};

// A loop element being written: where its break and continue lead.
struct OpenLoop {
    // Both are node ids already passed through land, so a jump's target must be landed too before
    // it is compared with them.
    std::string fallOut;
    std::string continueAt;
};

class StructuredWriter {
public:
    StructuredWriter(const ChainCfgCtx& ctx, const std::set<std::string>& kept)
        : m_ctx(ctx),
          m_kept(kept),
          m_nodePrefix(chainNodePrefix(ctx.pageIndex, ctx.chainIndex)) {}

    // Entry point for one pass. The loop opened here is not popped, and the label sets keep
    // growing, so a writer serves a single call; emitStepsFromCfg makes a new one for each round.
    StepElements write(const ListSpec& spec) {
        if (spec.loopIndex >= 0 && m_ctx.loops != nullptr &&
            static_cast<std::size_t>(spec.loopIndex) < m_ctx.loops->size()) {
            // Called for the body of a loop directly: its breaks and continues are known by id.
            const cfg::LoopInfo& loop = (*m_ctx.loops)[static_cast<std::size_t>(spec.loopIndex)];
            const bool conditionAtEnd = loop.kind == cfg::LoopKind::DoWhile && loop.latches.size() == 1;
            // With a condition at the end, continue leads to the latch that tests it; otherwise it
            // leads to the header. This pair stays at the bottom of m_open, and loops met inside
            // the body stack on top of it.
            m_open.push_back({land(loop.exit.value_or(std::string())),
                              land(conditionAtEnd ? *loop.latches.begin() : loop.header)});
        }
        return list(spec);
    }

    // Labels of goto elements written, and labels left out because the loop structure implies them.
    const std::set<std::string>& gotoTargets() const { return m_gotoTargets; }
    const std::set<std::string>& dropped() const { return m_dropped; }

private:
    // The lowering's id of step `index` under `prefix`, from the chain's part made once.
    std::string nodeId(const std::string& prefix, std::uint64_t index) const {
        // The largest 64-bit value, 18446744073709551615, has exactly 20 digits. to_chars writes
        // no terminator, so the length is taken from the end pointer.
        char digits[20];
        char* end = std::to_chars(digits, digits + sizeof digits, index).ptr;
        std::string id;
        id.reserve(m_nodePrefix.size() + prefix.size() + 1 + static_cast<std::size_t>(end - digits));
        id.append(m_nodePrefix);
        if (!prefix.empty()) id.append(prefix).append(1, '_');
        return id.append(digits, static_cast<std::size_t>(end - digits));
    }

    // Without a flow view a node lands on itself, and jumps are then compared by their plain node
    // ids.
    std::string land(const std::string& id) const { return m_ctx.flow != nullptr ? m_ctx.flow->landing(id) : id; }

    std::string uiId(const std::string& idPath) const { return makeUiNodeId(m_ctx.pageName, m_ctx.chainName, idPath); }

    StepElement anchor(const std::string& label, const std::string& idPath) const {
        StepElement element = placedElement(StepElement::Kind::Anchor, uiId(idPath));
        element.label = label;
        return element;
    }

    // A block element's placement: the step's own, else an id made from its path.
    void place(StepElement& element, const ast::Step& step, const std::string& path) const {
        if (step.ui) {
            element.uiId = step.ui->id;
            element.placement = &*step.ui;
        } else {
            element.uiId = uiId(path);
        }
    }

    // Whether a label is left out: the loop structure implies it and no goto needs it.
    bool suppressed(const std::string& label) {
        const bool implied = m_ctx.headerLabels.count(label) != 0 || m_enclosingHeaders.count(label) != 0;
        // A kept label returns before it can be recorded as dropped. The repeat in
        // emitStepsFromCfg relies on this: a label once kept can't turn up as missing again.
        // Asking is not free of effects, since a true answer records the label.
        if (!implied || m_kept.count(label) != 0) return false;
        m_dropped.insert(label);
        return true;
    }

    // A jump as break or continue of the innermost loop being written when the import brings it
    // to the same place, else as a goto to its label.
    StepElement jumpElement(const cfg::ClassifiedEdge* jump, const std::string& label, const std::string& gotoPath,
                            const std::string& breakPath, const std::string& continuePath) {
        // Only the innermost open loop is looked at, because break and continue can't name an
        // outer one. A jump that leaves two loops therefore stays a goto. When both points land on
        // the same node, break wins, being tested first.
        if (jump != nullptr && !m_open.empty()) {
            const std::string& target = land(jump->to);
            if (target == m_open.back().fallOut) return placedElement(StepElement::Kind::Break, uiId(breakPath));
            if (target == m_open.back().continueAt) return placedElement(StepElement::Kind::Continue, uiId(continuePath));
        }
        // Recorded so that a label dropped elsewhere in the same pass is noticed and kept in the
        // next one.
        m_gotoTargets.insert(label);
        StepElement element = placedElement(StepElement::Kind::Goto, uiId(gotoPath));
        element.target = label;
        return element;
    }

    // The node control reaches after step `index`. `end` must be the clamped end of the range, not
    // END_OF_LIST. For the last step it is the range's continuation, so a loop that closes the
    // then-list of step 3 falls out to step 4 of the outer list.
    std::string nextAfter(const ListSpec& spec, std::uint64_t index, std::uint64_t end) const {
        return index + 1 < end ? nodeId(spec.prefix, index + 1) : spec.continuation;
    }

    StepElements list(const ListSpec& spec) {
        const std::vector<ast::Step>& steps = *spec.steps;
        const std::uint64_t end = std::min<std::uint64_t>(spec.end, steps.size());
        StepElements result;
        // Has to come before the sizes below: end - first is unsigned and would wrap for an
        // inverted range.
        if (spec.first >= end) return result;
        std::vector<std::string> ids;
        ids.reserve(end - spec.first);
        for (std::uint64_t i = spec.first; i < end; ++i) ids.push_back(nodeId(spec.prefix, i));
        // Takes an index into the whole step list and shifts it, since ids, loopAt and covered
        // hold entries for the range only.
        auto idAt = [&](std::uint64_t i) -> const std::string& { return ids[i - spec.first]; };
        auto skipped = [&](std::uint64_t i) { return spec.skip != nullptr && spec.skip->count(idAt(i)) != 0; };

        // Loop starts, and the steps their bodies take in, wherever they stand in the range.
        std::vector<std::int32_t> loopAt(ids.size(), -1);
        std::vector<char> covered(ids.size(), 0);
        std::unordered_map<std::string, std::uint64_t> indexOf;
        for (std::uint64_t i = spec.first; i < end; ++i) {
            if (skipped(i)) continue;
            const auto header = m_ctx.loopByHeader.find(idAt(i));
            // Passes over the loop whose body is being written, and any index that does not point
            // into the loop table.
            if (header == m_ctx.loopByHeader.end() || header->second == spec.loopIndex || m_ctx.loops == nullptr ||
                header->second < 0 || static_cast<std::size_t>(header->second) >= m_ctx.loops->size()) {
                continue;
            }
            loopAt[i - spec.first] = header->second;
            // Built at the first loop found, so a list without loops does not pay for the map.
            if (indexOf.empty()) {
                for (std::uint64_t j = spec.first; j < end; ++j) indexOf.emplace(idAt(j), j);
            }
            // Body members behind the header in this list are marked, and the pass below goes past
            // them. Members from nested lists are not in indexOf and drop out here. Requiring a
            // later index keeps the header itself unmarked, as it is the step that triggers
            // writeLoop.
            for (const std::string& member : (*m_ctx.loops)[static_cast<std::size_t>(header->second)].body) {
                const auto j = indexOf.find(member);
                if (j != indexOf.end() && j->second > i) covered[j->second - spec.first] = 1;
            }
        }

        // The label of a label-only step waits for the next element of this list.
        std::optional<std::string> pending;
        auto placePendingOnAnchor = [&](const std::string& idPath) {
            if (pending) result.push_back(anchor(*pending, idPath));
            pending.reset();
        };
        for (std::uint64_t i = spec.first; i < end; ++i) {
            if (skipped(i) || covered[i - spec.first]) continue;
            const ast::Step& step = steps[i];
            const std::string path = stepPath(spec.prefix, i);
            const std::int32_t loop = loopAt[i - spec.first];
            if (loop < 0 && isLabelOnlyStep(step)) {
                if (!step.fields.label || suppressed(*step.fields.label)) continue;
                // A label already waiting moves to an anchor, because an element holds one label.
                // With label-only steps 2 ("a") and 3 ("b") before block 4, "a" goes on an anchor
                // with path "3_anchor" and "b" waits for block 4.
                placePendingOnAnchor(path + "_anchor");
                pending = step.fields.label;
                continue;
            }
            if (loop >= 0) {
                // writeElement writes no label for a loop, so a waiting label needs an anchor in
                // front of it.
                placePendingOnAnchor(path + "_anchor");
                writeLoop(result, spec, end, i, loop);
                continue;
            }
            StepElements elements = stepElements(spec, end, i, idAt(i), path);
            // Nothing is written for an unlabelled jump back that the loop makes itself. A waiting
            // label stays pending and ends up on the anchor at the end of the range.
            if (elements.empty()) continue;
            if (pending) {
                StepElement& head = elements.front();
                if (head.label || isBreakOrContinue(head)) {
                    placePendingOnAnchor(path + "_anchor");
                } else {
                    head.label = std::move(pending);
                    // Moving from an optional leaves it engaged with a moved-from string, so
                    // without the reset the label would be placed a second time.
                    pending.reset();
                }
            }
            for (auto& element : elements) result.push_back(std::move(element));
        }
        placePendingOnAnchor(spec.endAnchorPath);
        return result;
    }

    StepElements stepElements(const ListSpec& spec, std::uint64_t end, std::uint64_t index, const std::string& id,
                              const std::string& path) {
        const ast::Step& step = (*spec.steps)[index];
        const NodeJumps jumps = jumpsOf(m_ctx, id);
        // The last step of a loop body needs no written jump when it only returns to the continue
        // point, since the end of the body leads there anyway. The landing is compared as well as
        // the index: a last step that jumps elsewhere keeps its jump.
        const bool implicitBack = index == spec.implicitBackAt && jumps.own != nullptr && !m_open.empty() &&
                                  land(jumps.own->to) == m_open.back().continueAt;
        // Asked once per step, as suppressed records what it drops. From here on null means that
        // no label is to be written.
        const std::string* label = step.fields.label && !suppressed(*step.fields.label) ? &*step.fields.label : nullptr;

        if (isJumpBlock(step)) {
            StepElements elements;
            if (implicitBack) {
                if (label != nullptr) elements.push_back(anchor(*label, path + "_anchor"));
                return elements;
            }
            // The goto field comes before the "label" parameter. A jump block stands for the step
            // itself, so each of the three possible kinds uses the plain step path for its id.
            const std::string* target = step.fields.gotoTarget ? &*step.fields.gotoTarget : stringParam(step, "label");
            StepElement jump = jumpElement(jumps.own, target != nullptr ? *target : std::string(), path, path, path);
            // The import reads no label on break and continue, so one goes on an anchor in front.
            if (label != nullptr && isBreakOrContinue(jump)) {
                elements.push_back(anchor(*label, path + "_anchor"));
            } else if (label != nullptr) {
                jump.label = *label;
            }
            elements.push_back(std::move(jump));
            return elements;
        }

        StepElement element;
        element.step = &step;
        // Both branches rejoin at the same node, so they share one continuation.
        const std::string next = nextAfter(spec, index, end);
        writeBranch(element.hasThen, element.thenList, step.fields.thenBranch, jumps.thenJump, path, "_then", "-t", next);
        writeBranch(element.hasElse, element.elseList, step.fields.elseBranch, jumps.elseJump, path, "_else", "-e", next);
        if (label != nullptr) element.label = *label;
        place(element, step, path);
        StepElements elements;
        elements.push_back(std::move(element));
        // The step's own jump follows it; the lowering ignores the jump of a conditional step.
        if (step.fields.gotoTarget && !step.isConditional() && !implicitBack) {
            // The suffixes keep this extra element's id apart from the block's: step "3" yields
            // "3-g" as goto, "3-gb" as break and "3-gc" as continue.
            elements.push_back(jumpElement(jumps.own, *step.fields.gotoTarget, path + "-g", path + "-gb", path + "-gc"));
        }
        return elements;
    }

    // A nested list is written through list, and a branch that is only a label becomes a list of
    // one jump. For step "3", the then-list numbers its steps from "3_then_0", while a jump gets
    // "3-tg", "3-tb" or "3-tc". An unset branch leaves `written` and `into` untouched, so callers
    // start with false and an empty list.
    void writeBranch(bool& written, StepElements& into, const ast::OptionalBranch& branch,
                     const cfg::ClassifiedEdge* jump, const std::string& path, const char* listSuffix,
                     const char* jumpSuffix, const std::string& next) {
        if (const auto* nested = nestedSteps(branch)) {
            ListSpec spec;
            spec.steps = nested;
            spec.prefix = path + listSuffix;
            spec.continuation = next;
            spec.endAnchorPath = spec.prefix + "_anchor";
            into = list(spec);
            written = true;
        } else if (const auto* label = branchLabel(branch)) {
            const std::string base = path + jumpSuffix;
            into.clear();
            into.push_back(jumpElement(jump, *label, base + "g", base + "b", base + "c"));
            written = true;
        }
    }

    // Labels of the headers of the loops being written are implied inside their bodies.
    class EnclosingHeader {
    public:
        // Counts instead of using a plain set, because nested loops may have headers with equal
        // labels; the inner loop's end must not remove the label for the outer one.
        EnclosingHeader(std::map<std::string, int>& labels, const std::optional<std::string>& label)
            : m_labels(labels), m_label(label) {
            if (m_label) ++m_labels[*m_label];
        }
        ~EnclosingHeader() {
            if (m_label && --m_labels[*m_label] == 0) m_labels.erase(*m_label);
        }
        // A copy would lower the count twice in its destructor.
        EnclosingHeader(const EnclosingHeader&) = delete;
        EnclosingHeader& operator=(const EnclosingHeader&) = delete;

    private:
        std::map<std::string, int>& m_labels;
        std::optional<std::string> m_label;
    };

    // The loop is open only while its body is written. The else-list that follows a while loop is
    // written after the pop, so a break there refers to the loop outside.
    StepElements loopBody(const ListSpec& body, OpenLoop open) {
        m_open.push_back(std::move(open));
        StepElements written = list(body);
        m_open.pop_back();
        return written;
    }

    void writeLoop(StepElements& out, const ListSpec& spec, std::uint64_t end, std::uint64_t index, std::int32_t loopIndex) {
        const cfg::LoopInfo& loop = (*m_ctx.loops)[static_cast<std::size_t>(loopIndex)];
        const std::vector<ast::Step>& steps = *spec.steps;
        const ast::Step& header = steps[index];
        const std::string path = stepPath(spec.prefix, index);
        const std::string headerId = nodeId(spec.prefix, index);
        // Lives until this method returns, so the header's label counts as implied in the body and
        // also in the else-list after a while loop.
        const EnclosingHeader enclosing(m_enclosingHeaders, header.fields.label);
        StepElement loopElement;
        loopElement.kind = StepElement::Kind::Loop;
        // Do-while and infinite loops replace the id further down but keep the placement set here.
        place(loopElement, header, path);
        StepElements afterLoop;

        if (loop.kind == cfg::LoopKind::While) {
            // The header becomes the loop's condition and its label the import's own; a goto that
            // needs the label finds it on an anchor in front of the loop.
            if (header.fields.label) {
                if (m_kept.count(*header.fields.label) != 0) {
                    out.push_back(anchor(*header.fields.label, path + "_head"));
                } else {
                    m_dropped.insert(*header.fields.label);
                }
            }
            loopElement.loopKind = "while";
            loopElement.step = &header;
            // Break must lead where the import continues after the loop, which is the landing of
            // the condition's else edge. The analysed exit stands in when there is no flow view.
            const std::string fallOut = m_ctx.flow != nullptr
                                            ? land(m_ctx.flow->successor(headerId, cfg::EdgeKind::Else))
                                            : loop.exit.value_or(std::string());
            if (const auto* body = nestedSteps(header.fields.thenBranch)) {
                ListSpec bodySpec;
                bodySpec.steps = body;
                bodySpec.prefix = path + "_then";
                bodySpec.continuation = headerId;
                // The last step of the then-list may leave out its jump back to the header; an
                // empty list has no such step.
                bodySpec.implicitBackAt = body->empty() ? END_OF_LIST : body->size() - 1;
                bodySpec.endAnchorPath = bodySpec.prefix + "_anchor";
                loopElement.body = loopBody(bodySpec, {fallOut, land(headerId)});
                loopElement.hasBody = true;
            }
            // Where the condition fails the import goes on after the loop, which is where the
            // header's else-branch is written.
            const NodeJumps jumps = jumpsOf(m_ctx, headerId);
            bool hasElse = false;
            writeBranch(hasElse, afterLoop, header.fields.elseBranch, jumps.elseJump, path, "_else", "-e",
                        nextAfter(spec, index, end));
        } else {
            std::uint64_t bodyEnd = index;
            while (bodyEnd < end && loop.body.count(nodeId(spec.prefix, bodyEnd)) != 0) ++bodyEnd;
            // The range holds at least the header, which keeps bodyEnd - 1 below valid. With
            // header 2 and members 2, 3 and 4, bodyEnd is 5 and step 5 is where the loop falls
            // out.
            if (bodyEnd == index) bodyEnd = index + 1;
            const std::string afterBody = bodyEnd < end ? nodeId(spec.prefix, bodyEnd) : spec.continuation;
            const std::string fallOut = m_ctx.flow != nullptr ? land(afterBody) : loop.exit.value_or(std::string());
            // Starts as a copy so that steps and prefix stay the same and the body's ids match the
            // graph. What the copy brings along from the enclosing range, such as its end and
            // continuation, is replaced below.
            ListSpec bodySpec = spec;
            bodySpec.first = index;
            bodySpec.end = bodyEnd;
            bodySpec.loopIndex = loopIndex;
            bodySpec.endAnchorPath = path + "-loop_anchor";
            // The body leaves out what the enclosing list leaves out, a do-while also its latch.
            std::set<std::string> skip;
            // A local copy, as the enclosing set is const and must not lose this loop's latch as
            // well. It outlives the loopBody call that reads it through the pointer.
            if (spec.skip != nullptr) skip = *spec.skip;
            bodySpec.skip = &skip;
            if (loop.kind == cfg::LoopKind::DoWhile) {
                // The last latch in the range wins, and the header is used when none is found
                // there. In a loop of one step the header is itself the condition, and the body is
                // written as an empty array.
                std::uint64_t latch = index;
                for (std::uint64_t j = index; j < bodyEnd; ++j) {
                    if (loop.latches.count(nodeId(spec.prefix, j)) != 0) latch = j;
                }
                const std::string latchId = nodeId(spec.prefix, latch);
                // The latch becomes the loop's condition; every other latch is written as a jump.
                skip.insert(latchId);
                loopElement.loopKind = "do_while";
                loopElement.step = &steps[latch];
                bodySpec.continuation = latchId;
                // Clears a value copied from the enclosing range. Behind the body comes the
                // condition, so a jump to the latch from the last step is written as continue.
                bodySpec.implicitBackAt = END_OF_LIST;
                loopElement.body = loopBody(bodySpec, {fallOut, land(latchId)});
            } else {
                loopElement.loopKind = "infinite";
                bodySpec.continuation = headerId;
                bodySpec.implicitBackAt = bodyEnd - 1;
                loopElement.body = loopBody(bodySpec, {fallOut, land(headerId)});
            }
            loopElement.hasBody = true;
            // The header is written again as the first step of the body, with its own id.
            loopElement.uiId = uiId(path + "-loop");
        }
        // The loop goes first and the header's else steps directly behind it, at the same level.
        // afterLoop is empty for the other loop kinds.
        out.push_back(std::move(loopElement));
        for (auto& element : afterLoop) out.push_back(std::move(element));
    }

    const ChainCfgCtx& m_ctx;
    const std::set<std::string>& m_kept;
    const std::string m_nodePrefix;  // chainNodePrefix
    std::vector<OpenLoop> m_open;
    std::map<std::string, int> m_enclosingHeaders;
    std::set<std::string> m_gotoTargets;
    std::set<std::string> m_dropped;
};

void writeElements(json::JsonWriter& out, const StepElements& elements, const std::set<std::string>& inlinedConsts);

void writeElementBlock(json::JsonWriter& out, const StepElement& element, const std::set<std::string>& inlinedConsts) {
    // A block must have its step set, as it is dereferenced here. Loops are handled by
    // writeElement and don't get this far; an anchor falls to the default and becomes a "nop" that
    // exists to carry its label.
    switch (element.kind) {
        case StepElement::Kind::Block: writeBlock(out, *element.step, inlinedConsts); return;
        case StepElement::Kind::Goto: writeGotoBlock(out, element.target); return;
        default: break;
    }
    out.beginObject();
    out.key("name");
    out.string(element.kind == StepElement::Kind::Break      ? "break"
               : element.kind == StepElement::Kind::Continue ? "continue"
                                                             : "nop");
    out.endObject();
}

void writeElement(json::JsonWriter& out, const StepElement& element, const std::set<std::string>& inlinedConsts) {
    out.beginObject();
    if (element.kind == StepElement::Kind::Loop) {
        out.key("loop");
        out.beginObject();
        if (element.hasBody) {
            out.key("body");
            writeElements(out, element.body, inlinedConsts);
        }
        // Only the step's own block is written as the condition; its branches are already in the
        // body or behind the loop. An infinite loop has no step and so no "condition" key.
        if (element.step != nullptr) {
            out.key("condition");
            writeBlock(out, *element.step, inlinedConsts);
        }
        out.key("kind");
        out.string(element.loopKind);
        out.endObject();
    } else {
        out.key("block");
        writeElementBlock(out, element, inlinedConsts);
        if (element.hasElse) {
            out.key("else");
            writeElements(out, element.elseList, inlinedConsts);
        }
        if (element.label) {
            out.key("label");
            out.string(*element.label);
        }
        if (element.hasThen) {
            out.key("then");
            writeElements(out, element.thenList, inlinedConsts);
        }
    }
    out.key("x-ui");
    writeXui(out, element.uiId, element.placement);
    out.endObject();
}

void writeElements(json::JsonWriter& out, const StepElements& elements, const std::set<std::string>& inlinedConsts) {
    out.beginArray();
    for (const StepElement& element : elements) writeElement(out, element, inlinedConsts);
    out.endArray();
}

}  // namespace

// The result points into `steps` for blocks and placements, so the steps must outlive it and stay
// where they are.
StepElements emitStepsFromCfg(const std::vector<ast::Step>& steps, const std::string& prefix, const ChainCfgCtx& ctx,
                              const std::set<std::string>& skip, std::uint64_t first, std::uint64_t end,
                              std::int32_t loopIndex) {
    ListSpec spec;
    spec.steps = &steps;
    spec.prefix = prefix;
    spec.skip = &skip;
    spec.first = first;
    spec.end = end;
    spec.loopIndex = loopIndex;
    spec.endAnchorPath = prefix.empty() ? "anchor" : prefix + "_anchor";
    // Implied labels that a goto still needs are kept and the list written again; each round
    // keeps at least one more label, so this ends.
    std::set<std::string> kept;
    for (;;) {
        StructuredWriter writer(ctx, kept);
        StepElements written = writer.write(spec);
        std::set<std::string> missing;
        // Both inputs are std::set and therefore sorted, as the algorithm requires. If a pass
        // drops "top" and also writes a goto to "top", the intersection holds "top", and the next
        // pass writes that label.
        std::set_intersection(writer.gotoTargets().begin(), writer.gotoTargets().end(), writer.dropped().begin(),
                              writer.dropped().end(), std::inserter(missing, missing.end()));
        if (missing.empty()) return written;
        kept.insert(missing.begin(), missing.end());
    }
}

std::string chainNodePrefix(std::uint64_t pageIndex, std::uint64_t chainIndex) {
    return nodeIdHead(pageIndex, chainIndex) + "_";
}

StepElements plainStepElements(const std::vector<ast::Step>& steps, const std::string& pageName,
                               const std::string& chainName, const std::string& prefix) {
    StepElements elements(steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const ast::Step& step = steps[i];
        StepElement& element = elements[i];
        // Index and prefix are joined without a separator: the first step in the then-list of step
        // 3 has the path "3-t0", unlike the "3_then_0" of the structured form.
        const std::string idPath = prefix + std::to_string(i);
        element.step = &step;
        if (const auto* nested = nestedSteps(step.fields.thenBranch)) {
            element.thenList = plainStepElements(*nested, pageName, chainName, idPath + "-t");
            element.hasThen = true;
        }
        if (const auto* nested = nestedSteps(step.fields.elseBranch)) {
            element.elseList = plainStepElements(*nested, pageName, chainName, idPath + "-e");
            element.hasElse = true;
        }
        if (step.ui) {
            element.uiId = step.ui->id;
            element.placement = &*step.ui;
        } else {
            element.uiId = makeUiNodeId(pageName, chainName, idPath);
        }
    }
    return elements;
}

void writeStepElements(json::JsonWriter& out, const StepElements& elements, const std::set<std::string>& inlinedConsts) {
    writeElements(out, elements, inlinedConsts);
}

void collectDeclaredIds(const StepElements& elements, std::unordered_set<std::string_view>& ids) {
    for (const StepElement& element : elements) {
        // Lists that an element does not use are empty, so its kind needs no check. Equal ids
        // collapse into one entry. Changing or growing the lists afterwards can leave the views
        // dangling.
        ids.insert(element.uiId);
        collectDeclaredIds(element.thenList, ids);
        collectDeclaredIds(element.elseList, ids);
        collectDeclaredIds(element.body, ids);
    }
}

}  // namespace stvcc::adapters::editor
