// Lowering of while, do-while, break, continue and scope regions to labels and gotos.
#include <algorithm>
#include <span>
#include <utility>

#include "stvcc/twc/TwcParser.h"

namespace stvcc::twc {

namespace {

// Flattens structured loops and named scopes into steps joined by labels and gotos. While a body
// is being parsed, its label sits on m_loopStack or m_regionStack, and break and continue append
// placeholder steps that carry the label they aim at. Once the body is complete, the enclosing
// construct rewrites the placeholders bearing its own label and leaves the others for constructs
// further out. The label must therefore be resolved and pushed before the body is parsed, and
// popped afterwards.
constexpr const char* BREAK_PLACEHOLDER = "_break_placeholder";
constexpr const char* CONTINUE_PLACEHOLDER = "_continue_placeholder";

// Suffix of the label a do-while puts on its condition step when a `continue` needs it.
constexpr const char* CONTINUE_SUFFIX = "_cond";

// Tells the caller which jumps were found, at whatever depth, so that it can add the labels those
// gotos need.
struct RewriteNotes {
    bool breakRewritten = false;
    bool continueRewritten = false;
};

ast::Step nopWithLabel(const std::string& label) {
    ast::Step step;
    step.blockName = "nop";
    step.fields.label = label;
    return step;
}

ast::Step nopWithGoto(const std::string& target) {
    ast::Step step;
    step.blockName = "nop";
    step.fields.gotoTarget = target;
    return step;
}

ast::Step placeholder(const char* block, const std::string& target) {
    ast::Step step;
    step.blockName = block;
    step.params["region"] = target;
    return step;
}

// Turns the placeholders that leave the construct labelled `label` into gotos: a break to
// label + "_end", a continue to `continueTarget`. Placeholders of outer constructs stay.
RewriteNotes rewriteLoopPlaceholders(std::span<ast::Step> steps, const std::string& label,
                                     const std::string& continueTarget) {
    RewriteNotes notes;
    for (auto& step : steps) {
        const bool isBreak = step.blockName == BREAK_PLACEHOLDER;
        if (isBreak || step.blockName == CONTINUE_PLACEHOLDER) {
            const auto region = step.params.find("region");
            // A placeholder without a region belongs to whichever construct looks at it first. One
            // with a region must match by text: a plain break in scope "s" inside loop "L" carries
            // "L", so it passes through the rewrite for "s" untouched.
            const bool candidate = region == step.params.end() ||
                                   (std::holds_alternative<std::string>(region->second) &&
                                    std::get<std::string>(region->second) == label);
            if (candidate) {
                // The step becomes an ordinary nop, which must not keep the placeholder's
                // parameter.
                step.params.erase("region");
                step.blockName = "nop";
                step.fields.gotoTarget = isBreak ? label + "_end" : continueTarget;
                (isBreak ? notes.breakRewritten : notes.continueRewritten) = true;
            }
        }
        for (auto* branch : {&step.fields.thenBranch, &step.fields.elseBranch}) {
            if (!*branch) continue;
            // A branch can also be a plain label name, which has no steps to search. Only nested
            // step lists are entered, so a break inside an if is found too.
            if (auto* nested = std::get_if<std::vector<ast::Step>>(&**branch)) {
                const RewriteNotes inner = rewriteLoopPlaceholders(*nested, label, continueTarget);
                notes.breakRewritten |= inner.breakRewritten;
                notes.continueRewritten |= inner.continueRewritten;
            }
        }
    }
    return notes;
}

// The steps from `first` on are a loop's body, read in place: its first step carries the loop
// label, or a "nop" with the label goes before it.
void placeHeadLabel(std::vector<ast::Step>& steps, std::size_t first, const std::string& label) {
    // A step holds a single label, so one that is already labelled keeps it and a nop in front
    // takes the loop's. An empty body also gets the nop, which guarantees a step at `first`
    // afterwards.
    if (first == steps.size() || steps[first].fields.label) {
        steps.insert(steps.begin() + static_cast<std::ptrdiff_t>(first), nopWithLabel(label));
    } else {
        steps[first].fields.label = label;
    }
}

// The steps appended from `first` on.
std::span<ast::Step> stepsFrom(std::vector<ast::Step>& steps, std::size_t first) {
    return std::span<ast::Step>(steps).subspan(first);
}

// Gives the operator that is true exactly when the integer comparison is false, for example GT and
// LE. Text outside the six codes comes back unchanged.
std::string negatedCompareOp(const std::string& op) {
    if (op == "GT") return "LE";
    if (op == "LE") return "GT";
    if (op == "LT") return "GE";
    if (op == "GE") return "LT";
    if (op == "EQ") return "NE";
    if (op == "NE") return "EQ";
    return op;
}

bool contains(const std::vector<std::string>& stack, const std::string& name) {
    return std::find(stack.begin(), stack.end(), name) != stack.end();
}

}  // namespace

// Picks the label for the construct about to be parsed. A pending label is used up here, so this
// must run before the body is parsed, or a nested loop would take the name.
std::string TwcParser::resolveLoopLabel() {
    if (m_pendingLabel) {
        std::string label = std::move(*m_pendingLabel);
        m_pendingLabel.reset();
        // A clash is reported, but the label is still returned so that parsing can go on.
        if (labelUsed(label + "_end")) {
            addError(666,
                     "loop label '" + label + "' needs '" + label +
                         "_end' for its exit marker, but that label is already used in this chain",
                     peek().span());
        }
        return label;
    }
    for (;;) {
        const std::string label = "_loop_" + std::to_string(m_loopLabelCounter++);
        // A generated label is accepted only if the marker names derived from it are free as well.
        // If "_loop_0_end" is taken, "_loop_0" is skipped and "_loop_1" tried; the counter has
        // already moved on, so no number is tried twice.
        if (labelUsed(label) || labelUsed(label + "_end") ||
            labelUsed(label + CONTINUE_SUFFIX)) {
            continue;
        }
        return label;
    }
}

void TwcParser::parseWhile(std::vector<ast::Step>& steps) {
    advance();
    bool endless = false;
    if (match(TokenKind::KwTrue)) {
        // Looks one token past the parenthesis before consuming anything, because the same
        // parenthesis may open an ordinary comparison.
        endless = true;
    } else if (check(TokenKind::LParen) && peekAt(1).kind == TokenKind::KwTrue) {
        advance();
        advance();
        expect(TokenKind::RParen, "after 'true'");
        endless = true;
    }
    const std::string label = resolveLoopLabel();
    m_loopStack.push_back(label);

    RewriteNotes notes;
    if (!endless) {
        // The loop becomes one labelled if whose branch ends by jumping back to it: L: if x GT 0
        // then { body; goto L }. When the test fails, control simply runs on to the next step. A
        // continue also goes to L and so tests again.
        Condition condition = parseCondition(true);
        std::vector<ast::Step> body = parseBodyExact(1);
        notes = rewriteLoopPlaceholders(body, label, label);
        body.push_back(nopWithGoto(label));
        ast::Step head = conditionStep("if", std::move(condition));
        head.fields.label = label;
        head.fields.thenBranch = std::move(body);
        appendStep(steps, std::move(head));
    } else {
        // An endless loop needs no test, so its body is appended straight to the surrounding
        // steps, and `first` marks where it begins.
        const std::size_t first = steps.size();
        parseBlockBody(steps, nullptr);
        notes = rewriteLoopPlaceholders(stepsFrom(steps, first), label, label);
        placeHeadLabel(steps, first, label);
        // Must be taken after placeHeadLabel, since an insert there would leave an earlier
        // reference invalid. That call also guarantees that the list is not empty.
        ast::Step& last = steps.back();
        if (last.blockName != "return") {
            // A plain last step can carry the jump back itself. One that already has a goto would
            // lose its target, and a conditional has branches of its own, so these get a separate
            // goto step behind them.
            if (last.blockName == "nop" || last.fields.gotoTarget || last.isConditional()) {
                steps.push_back(nopWithGoto(label));
            } else {
                last.fields.gotoTarget = label;
            }
        }
    }
    // The exit label is added only when some break jumps to it.
    if (notes.breakRewritten) steps.push_back(nopWithLabel(label + "_end"));
    m_loopStack.pop_back();
    skipNewlines();
}

void TwcParser::parseDoWhile(std::vector<ast::Step>& steps) {
    advance();
    const std::string label = resolveLoopLabel();
    m_loopStack.push_back(label);

    // The address goes to parseBlockBody, and whatever placement it fills in ends up on the
    // condition step, in both shapes below.
    std::optional<ast::UiMetadata> placement;
    const std::size_t first = steps.size();
    parseBlockBody(steps, &placement);
    // A continue must test the condition before going round again, so it jumps to the
    // condition step rather than to the head of the body.
    const std::string conditionLabel = label + CONTINUE_SUFFIX;
    const RewriteNotes notes = rewriteLoopPlaceholders(stepsFrom(steps, first), label, conditionLabel);

    skipNewlines();
    const Span whileSpan = peek().span();
    expect(TokenKind::KwWhile, "after 'do { ... }' body");
    Condition condition = parseCondition(true);
    placeHeadLabel(steps, first, label);

    // With no jumps to serve, the test can be a single step that names the loop label as its
    // branch: the body runs once, then repeats while the condition holds.
    if (!notes.breakRewritten && !notes.continueRewritten) {
        ast::Step test = conditionStep("if", std::move(condition));
        test.fields.thenBranch = label;
        test.ui = std::move(placement);
        test.location.statementSpan = whileSpan;
        appendStep(steps, std::move(test));
    } else {
        // Here the test is turned round to leave the loop. For `while x < 3` the steps are: if x
        // GE 3 then goto L_end; goto L; L_end. The end label is needed even without a break,
        // because the negated test jumps to it.
        condition.op = negatedCompareOp(condition.op);
        ast::Step test = conditionStep("if", std::move(condition));
        test.fields.thenBranch = std::vector<ast::Step>{nopWithGoto(label + "_end")};
        test.ui = std::move(placement);
        test.location.statementSpan = whileSpan;
        if (notes.continueRewritten) {
            // Checked only when a continue needs this label, and after the body, so labels used
            // inside the body count as well.
            if (labelUsed(conditionLabel)) {
                addError(666,
                         "loop label '" + label + "' needs '" + conditionLabel +
                             "' for its continue target, but that label is already used in this chain",
                         whileSpan);
            }
            test.fields.label = conditionLabel;
        }
        appendStep(steps, std::move(test));
        steps.push_back(nopWithGoto(label));
        steps.push_back(nopWithLabel(label + "_end"));
    }
    m_loopStack.pop_back();
    skipNewlines();
}

void TwcParser::parseBreak(std::vector<ast::Step>& steps) { parseLoopJump(steps, true); }

void TwcParser::parseContinue(std::vector<ast::Step>& steps) { parseLoopJump(steps, false); }

// A break may leave any enclosing loop or region, a continue only an enclosing loop; without a
// target both name the innermost loop.
void TwcParser::parseLoopJump(std::vector<ast::Step>& steps, bool isBreak) {
    const std::string keyword = isBreak ? "break" : "continue";
    const Span keywordSpan = advance().span();
    std::string target;
    if (check(TokenKind::Ident)) {
        target = advance().text();
    } else if (!m_loopStack.empty()) {
        // Regions are passed over here: a break without a target inside a scope leaves the loop
        // around it, not the scope.
        target = m_loopStack.back();
    } else {
        addError(660, "'" + keyword + "' outside of while loop", keywordSpan);
        skipNewlines();
        return;
    }
    if (contains(m_loopStack, target) || (isBreak && contains(m_regionStack, target))) {
        // The target's exit label may not exist yet, so only its name is recorded, for
        // rewriteLoopPlaceholders to resolve later.
        steps.push_back(placeholder(isBreak ? BREAK_PLACEHOLDER : CONTINUE_PLACEHOLDER, target));
    } else {
        addError(660,
                 isBreak ? "break target is not an enclosing region: " + target
                         : "continue target is not an enclosing loop: " + target,
                 keywordSpan);
    }
    skipNewlines();
}

void TwcParser::parseScope(std::vector<ast::Step>& steps) {
    advance();
    const Token nameToken = advance();
    const std::string name(nameToken.text());
    // Placeholders are matched by name alone, so an inner construct with the same name would catch
    // jumps meant for the outer one.
    if (contains(m_regionStack, name) || contains(m_loopStack, name)) {
        addError(114, "duplicate enclosing region '" + name + "'", nameToken.span());
    }
    // Going through the pending label reuses the named path of resolveLoopLabel, including its
    // check that name + "_end" is free. The label returned is the name itself.
    m_pendingLabel = name;
    const std::string label = resolveLoopLabel();

    m_regionStack.push_back(label);
    const std::size_t first = steps.size();
    parseBlockBody(steps, nullptr);
    const RewriteNotes notes = rewriteLoopPlaceholders(stepsFrom(steps, first), label, label);
    m_regionStack.pop_back();

    // A scope runs once and gets no head label. Its exit marker exists only if a break uses it,
    // and regionEnd sets it apart from a loop's exit marker.
    if (notes.breakRewritten) {
        ast::Step exit = nopWithLabel(label + "_end");
        exit.regionEnd = true;
        steps.push_back(std::move(exit));
    }
    skipNewlines();
}

}  // namespace stvcc::twc
