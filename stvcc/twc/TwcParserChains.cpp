// Pages, chains, triggers, @ui placements and statement lists.
#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "stvcc/ast/ImageLimits.h"
#include "stvcc/twc/StringLiteral.h"
#include "stvcc/twc/TwcParser.h"

namespace stvcc::twc {

namespace {

// Turns page blocks into chains of the program. Control runs from the page loop to a chain header
// with its optional @ui placement and trigger, then through the statement loop into a reused step
// list, whose gotos are folded before the chain goes to the page directory. The methods share the
// token cursor m_pos and the parser's per-chain state. That state has to be reset before a chain's
// labels are collected, and the labels collected before its body is read. Problems become
// diagnostics, and reading goes on where it can.
bool startsWith(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

// Merges a trailing plain goto into the step before it. Gotos to generated loop labels stay
// separate so that the printer can recognise the loop again.
// The steps are moved out of `steps`, into a list of the exact size.
std::vector<ast::Step> mergeTrailingGotos(std::vector<ast::Step>& steps) {
    std::vector<ast::Step> merged;
    merged.reserve(steps.size());
    for (std::size_t i = 0; i < steps.size();) {
        ast::Step& step = steps[i];
        if (i + 1 < steps.size()) {
            const ast::Step& next = steps[i + 1];
            // A goto that carries a label stays a step of its own, because folding it would lose
            // the label.
            const bool nextIsPlainGoto = next.blockName == "nop" && next.fields.gotoTarget && !next.fields.label;
            // A step can hold one jump target, so a step that already jumps, a conditional step
            // and a nop are left alone. Of "a, goto x, goto y" only the first goto is folded: the
            // result is a with target x, then goto y.
            const bool stepTakesGoto = step.blockName != "nop" && !step.fields.gotoTarget && !step.isConditional();
            if (nextIsPlainGoto && stepTakesGoto && !startsWith(*next.fields.gotoTarget, "_loop_")) {
                step.fields.gotoTarget = next.fields.gotoTarget;
                step.location.gotoSpan = next.location.statementSpan;
                merged.push_back(std::move(step));
                // Both steps are used up: the step went into the result and the goto lives on only
                // as its target.
                i += 2;
                continue;
            }
        }
        merged.push_back(std::move(step));
        ++i;
    }
    return merged;
}

}  // namespace

// Expects the cursor on the page keyword. A missing name ends the method with the cursor still
// near the offending token, while a missing brace is only reported and the chains are read anyway.
void TwcParser::parsePage(ast::Program& program) {
    advance();
    if (!check(TokenKind::String)) {
        addError(622, "expected page name string after 'page'", peek().span());
        skipNewlines();
        return;
    }
    const std::string pageName = decodeStringLiteral(advance().text());
    // Done before any chain is read, so a page with an empty block is in the program too.
    m_pages.page(program, pageName);
    expect(TokenKind::LBrace, "after page name");
    skipNewlines();
    while (!atBlockEnd()) {
        skipNewlines();
        // The newlines just skipped may have led up to the closing brace, so the end is tested
        // again.
        if (atBlockEnd()) break;
        if (check(TokenKind::KwChain)) {
            parseChain(program, pageName, std::nullopt);
        } else if (check(TokenKind::AtUi)) {
            auto ui = parseUiAnnotation();
            skipNewlines();
            if (check(TokenKind::KwChain)) {
                parseChain(program, pageName, std::move(ui));
            } else {
                addError(628, "expected 'chain' after @ui annotation inside page", peek().span());
                advance();
                skipNewlines();
            }
        } else {
            addError(628, "expected 'chain' inside page block", peek().span());
            // Dropping one token guarantees progress; otherwise the loop would report the same
            // token forever.
            advance();
            skipNewlines();
        }
        m_tokens.releaseBefore(m_pos);
    }
    expect(TokenKind::RBrace, "at end of page block");
    skipNewlines();
}

// Looks ahead from m_pos with its own index, so the cursor does not move. A name before a colon
// counts, and so does the name after scope: "again: ... scope retry {" yields again and retry. A
// named call argument such as "x: 1" is collected as well, so the list can hold more than the real
// labels.
void TwcParser::prescanChainLabels() {
    std::size_t i = m_pos;
    while (i < m_tokens.size() && m_tokens.kind(i) != TokenKind::LBrace) {
        // A header without a body: do not run into the chains that follow.
        if (m_tokens.kind(i) == TokenKind::KwChain || m_tokens.kind(i) == TokenKind::KwPage) return;
        ++i;
    }
    int depth = 0;
    for (; i < m_tokens.size(); ++i) {
        const Token token = tokenAt(i);
        if (token.kind == TokenKind::LBrace) {
            ++depth;
        } else if (token.kind == TokenKind::RBrace) {
            // Nested bodies raise the depth, so only the brace matching the chain's first one ends
            // the scan. With a missing brace it runs to the end of the token list.
            if (--depth == 0) return;
        } else if (token.kind == TokenKind::Ident && i + 1 < m_tokens.size()) {
            const Token next = tokenAt(i + 1);
            if (next.kind == TokenKind::Colon) m_usedLabels.push_back(token.text());
            if (next.kind == TokenKind::Ident && token.text() == "scope") m_usedLabels.push_back(next.text());
        }
    }
}

// Expects the cursor on the chain keyword. Without a name, or beyond the chain limit, nothing is
// added to the program; errors inside the body do not by themselves keep the chain out.
void TwcParser::parseChain(ast::Program& program, const std::string& pageName, std::optional<ast::UiMetadata> ui) {
    const Span chainSpan = advance().span();
    std::string name;
    if (check(TokenKind::String)) {
        name = decodeStringLiteral(peek().text());
    } else if (check(TokenKind::Ident)) {
        name = peek().text();
    } else {
        addError(623, "expected chain name after 'chain'", peek().span());
        skipNewlines();
        return;
    }
    advance();
    // The count is raised before the test, so a chain that exactly reaches the limit is still
    // accepted.
    if (++m_chainCount > ast::MAX_IMAGE_CHAINS) {
        stopAtLimit(ast::tooManyChains(m_chainCount, chainSpan));
        return;
    }
    // The page lookup returns a reference into program.pages, and its distance from the start of
    // the vector is the page's index: the third page gives 2. Unlike a pointer, the index stays
    // valid when the vector grows.
    m_chainPage = static_cast<std::size_t>(&m_pages.page(program, pageName) - program.pages.data());
    m_chainActions = 0;

    ast::Chain chain;
    chain.name = name;
    chain.span = chainSpan;

    // Loop label numbers restart here, so generated names are distinct within a chain, not across
    // chains.
    m_loopLabelCounter = 0;
    m_loopStack.clear();
    m_regionStack.clear();
    m_usedLabels.clear();
    m_pendingLabel.reset();
    prescanChainLabels();
    // labelUsed does a binary search, which needs sorted names, and unique removes only
    // neighbouring duplicates. The sort must therefore come first.
    std::sort(m_usedLabels.begin(), m_usedLabels.end());
    m_usedLabels.erase(std::unique(m_usedLabels.begin(), m_usedLabels.end()), m_usedLabels.end());

    // A placement given before the chain keyword takes precedence; one after the name is looked
    // for only when there was none.
    if (ui) {
        chain.trigger.ui = std::move(ui);
    } else if (check(TokenKind::AtUi)) {
        chain.trigger.ui = parseUiAnnotation();
    }

    // The trigger may stand before the brace, "chain a on ev {", or as the first thing inside it,
    // "chain a { on ev".
    if (check(TokenKind::KwOn)) {
        parseTrigger(chain);
        expect(TokenKind::LBrace, "after trigger in chain");
        skipNewlines();
    } else {
        expect(TokenKind::LBrace, "after chain name");
        skipNewlines();
        if (check(TokenKind::KwOn)) parseTrigger(chain);
    }

    // The steps grow in a list kept from chain to chain, so that each chain allocates its own once.
    m_chainSteps.clear();
    parseStatements(m_chainSteps, nullptr);
    chain.steps = mergeTrailingGotos(m_chainSteps);
    // The steps left here have been moved from. Clearing drops them but keeps the capacity, which
    // is why a large list has to be replaced by a new one to give its memory back.
    m_chainSteps.clear();
    // A long chain's room is not kept for the rest of the text.
    if (m_chainSteps.capacity() > 1024) m_chainSteps = std::vector<ast::Step>();
    expect(TokenKind::RBrace, "at end of chain block");
    skipNewlines();

    m_pages.addChain(program, pageName, std::move(chain));
}

void TwcParser::parseTrigger(ast::Chain& chain) {
    advance();
    if (!check(TokenKind::Ident)) {
        addError(623, "expected trigger type after 'on'", peek().span());
        skipNewlines();
        return;
    }
    const Token event = advance();
    chain.trigger.event = event.text();
    chain.trigger.span = event.span();
    auto& params = chain.trigger.params;

    if (match(TokenKind::LParen)) {
        const schema::TriggerDef* def = nullptr;
        if (m_schema != nullptr) {
            const schema::TriggerDef* found = m_schemaIndex->trigger(chain.trigger.event);
            // Positional arguments need a known field order. Without a schema, a known trigger or
            // such an order, only "name: value" pairs are read, and their operands get no
            // parameter definition.
            if (found != nullptr && found->hasFieldOrder) def = found;
        }
        if (def == nullptr) {
            while (check(TokenKind::Ident)) {
                const std::string name(advance().text());
                expect(TokenKind::Colon, "after trigger parameter name");
                params[paramName(name)] = parseOperand(nullptr);
                if (!match(TokenKind::Comma)) break;
            }
        } else if (!check(TokenKind::RParen)) {
            auto fieldDef = [&](std::string_view field) { return m_schemaIndex->field(def->fields, field); };
            bool namedSeen = false;
            std::size_t index = 0;
            while (!atEnd()) {
                // An identifier may also be an operand, so only the colon after it marks a named
                // argument.
                if (check(TokenKind::Ident) && peekAt(1).kind == TokenKind::Colon) {
                    const std::string name(advance().text());
                    advance();
                    params[paramName(name)] = parseOperand(fieldDef(name));
                    namedSeen = true;
                } else {
                    // The argument is still read and stored after the error, so the rest of the
                    // list stays in step.
                    if (namedSeen) addError(636, "positional argument after named argument in trigger", peek().span());
                    if (index < def->fieldOrder.size()) {
                        const std::string& field = def->fieldOrder[index];
                        params[paramName(field)] = parseOperand(fieldDef(field));
                    } else if (def->variadicField) {
                        ast::Value value = parseOperand(nullptr);
                        // Counts the arguments beyond the ordered fields from 1. With two ordered
                        // fields, index 2 gives extra 1 and the bare prefix, and index 3 gives
                        // extra 2 and the name prefix_2.
                        const std::size_t extra = index - def->fieldOrder.size() + 1;
                        const std::string& prefix = def->variadicField->prefix;
                        params[paramName(extra == 1 ? prefix : prefix + "_" + std::to_string(extra))] = std::move(value);
                    } else {
                        // The surplus operand is read and thrown away to bring the cursor to the
                        // next comma.
                        parseOperand(nullptr);
                        addError(637, "too many positional arguments for trigger '" + chain.trigger.event + "'", peek().span());
                    }
                    // Only positional arguments advance the index; a named one takes no place in
                    // the field order.
                    ++index;
                }
                // A comma directly before the closing parenthesis is accepted.
                if (!match(TokenKind::Comma) || check(TokenKind::RParen)) break;
            }
        }
        expect(TokenKind::RParen, "after trigger parameters");
    }
    skipNewlines();
}

// Gives nullopt when there is no annotation or no parenthesis after it. Otherwise it returns a
// placement in which a key that was not given keeps its default.
std::optional<ast::UiMetadata> TwcParser::parseUiAnnotation() {
    if (!check(TokenKind::AtUi)) return std::nullopt;
    advance();
    if (!match(TokenKind::LParen)) return std::nullopt;
    ast::UiMetadata ui;
    while (check(TokenKind::Ident)) {
        const std::string key(advance().text());
        if (!match(TokenKind::Colon)) break;
        if (key == "id") {
            if (check(TokenKind::String)) ui.id = decodeStringLiteral(advance().text());
        } else if (key == "x" || key == "y") {
            const bool negative = match(TokenKind::Minus);
            if (check(TokenKind::Number)) {
                const Token number = advance();
                // strtod sets errno on a range error but does not clear it on success, so an old
                // ERANGE would make a good number look bad. The text is copied into a string
                // because a view need not end in a null character.
                errno = 0;
                const double value = std::strtod(std::string(number.text()).c_str(), nullptr);
                if (errno == ERANGE) {
                    addError(625, "coordinate '" + std::string(number.text()) + "' is out of range", number.span());
                } else {
                    (key == "x" ? ui.x : ui.y) = negative ? -value : value;
                }
            }
        } else if (!check(TokenKind::RParen) && !check(TokenKind::Comma)) {
            // Skips a one-token value of an unknown key. A comma or parenthesis is left for the
            // code below.
            advance();
        }
        match(TokenKind::Comma);
    }
    match(TokenKind::RParen);
    return ui;
}

// Reads up to the end of the block but leaves the closing brace to the caller, which has to expect
// it.
void TwcParser::parseStatements(std::vector<ast::Step>& steps, std::optional<ast::UiMetadata>* ui) {
    for (;;) {
        if (atBlockEnd()) return;
        if (check(TokenKind::Newline)) {
            skipNewlines();
            continue;
        }
        const std::size_t before = m_pos;
        parseStatement(steps, ui);
        // A statement that consumed nothing would be tried again without end, so one token is
        // dropped.
        if (m_pos == before) {
            advance();
            skipNewlines();
        }
    }
}

}  // namespace stvcc::twc
