// Statements: assignments, labels, block calls, goto, finish, if, wait_until and block bodies.
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <utility>

#include "stvcc/twc/TwcParser.h"

namespace stvcc::twc {

namespace {

// A branch that is one plain goto becomes a label branch.
ast::Branch collapseSingleGotoBranch(std::vector<ast::Step> steps, ast::Boxed<Span>& spanSlot) {
    // A nop that carries a label stays a step list, because the bare target returned here has no
    // place for the label and other gotos could no longer reach it.
    if (steps.size() == 1 && steps.front().blockName == "nop" && steps.front().fields.gotoTarget &&
        !steps.front().fields.label) {
        // The step itself is thrown away, so its span moves to the slot the caller keeps beside
        // the branch.
        spanSlot = steps.front().location.statementSpan;
        return *steps.front().fields.gotoTarget;
    }
    return steps;
}

// The steps of a scratch list, moved into a list of their exact count plus `spare` places.
std::vector<ast::Step> takeBody(std::vector<ast::Step>& scratch, std::size_t spare) {
    std::vector<ast::Step> body;
    // `spare` leaves room for steps a caller appends to the finished body without a second
    // allocation.
    body.reserve(scratch.size() + spare);
    std::move(scratch.begin(), scratch.end(), std::back_inserter(body));
    // The steps are moved-from by now. Clearing drops them but keeps the list's room for the next
    // body read at the same depth.
    scratch.clear();
    // A long body's room is not kept for the rest of the text.
    if (scratch.capacity() > 1024) scratch = std::vector<ast::Step>();
    return body;
}

// The text a value contributes to a packed variadic argument list.
std::string variadicText(const ast::Value& value) {
    switch (value.index()) {
        case 0: return std::to_string(std::get<0>(value));
        case 1: {
            char buffer[64];
            // "%f" writes six decimals, so 1.5 becomes 1.500000. snprintf stops at the size of the
            // buffer.
            std::snprintf(buffer, sizeof buffer, "%f", static_cast<double>(std::get<1>(value)));
            return buffer;
        }
        case 2: return std::get<2>(value);
        case 3: return std::get<3>(value).name;
        case 4: {
            std::string names;
            // Names are joined without spaces or brackets, so a list inside a variadic argument
            // blends into the outer list: a and b give "a,b".
            for (const auto& ref : std::get<4>(value)) {
                if (!names.empty()) names += ',';
                names += ref.name;
            }
            return names;
        }
        default: return "";
    }
}

// The bound arguments of a call, in a map of their exact count; the bound map is left empty.
ast::ParamMap takeCallParams(ast::ParamMap& bound) {
    ast::ParamMap params;
    params.reserve(bound.size());
    // The bound map is walked in its own key order, so the end is the right place for each entry.
    for (auto& [name, value] : bound) params.emplace_hint(params.end(), std::move(name), std::move(value));
    bound.clear();
    return params;
}

}  // namespace

// Reads one statement and appends its steps, of which there may be none after an error. It guards
// the nesting depth around parseStatementAt and gives a span to the steps that came back without
// one. Steps from inner statements already have theirs and keep them.
void TwcParser::parseStatement(std::vector<ast::Step>& steps, std::optional<ast::UiMetadata>* ui) {
    // Made before the statement is read: spans are cheapest to make in source order.
    Span first = peek().span();
    // An index, not an iterator, since appending may move the list's storage.
    const std::size_t before = steps.size();
    // At the limit nothing is appended and the depth stays as it was; skipNestedStatement passes
    // over the statement so that reading can go on behind it.
    if (m_depth >= MAX_NESTING) {
        addError(664, "statements are nested more than " + std::to_string(MAX_NESTING) + " levels deep", first);
        skipNestedStatement();
        return;
    }
    // Raised only after the check, so m_depth reaches MAX_NESTING at most while a statement is
    // read. parseBodyExact and parseBranches use it as an index, so m_bodyScratch needs
    // MAX_NESTING + 1 lists.
    ++m_depth;
    // m_statementToken is the position where the innermost open statement starts. The enclosing
    // one is put back afterwards, because the outer statement may still have tokens to read.
    const std::size_t enclosing = std::exchange(m_statementToken, m_pos);
    parseStatementAt(steps, ui);
    m_statementToken = enclosing;
    --m_depth;
    // Every step the statement appended without a span gets a copy; the last of them takes the span itself.
    std::size_t last = steps.size();
    // Searches backwards for the last step without a span. For `a: b: x = 1` the steps are a "nop"
    // labelled a and the assignment labelled b; the assignment got its span in an inner call, so
    // the "nop" at `before` is found.
    for (std::size_t i = steps.size(); i > before; --i) {
        if (!steps[i - 1].location.statementSpan) {
            last = i - 1;
            break;
        }
    }
    // Nothing was appended, or each new step already has a span.
    if (last == steps.size()) return;
    for (std::size_t i = before; i < last; ++i) {
        if (!steps[i].location.statementSpan) steps[i].location.statementSpan = first;
    }
    // Must come after the loop, which still copies from `first`.
    steps[last].location.statementSpan = std::move(first);
}

// Picks the handler by the first token without consuming it; the handler reads that token itself.
// Only an annotated statement receives `ui`.
void TwcParser::parseStatementAt(std::vector<ast::Step>& steps, std::optional<ast::UiMetadata>* ui) {
    const Token token = peek();
    // `elif` arrives as a plain identifier, so it is caught before the switch; otherwise
    // parseIdentStatement would report it with a less helpful message.
    if (token.kind == TokenKind::Ident && token.text() == "elif") {
        addError(630, "did you mean 'else if'? TWC uses 'else if', not 'elif'", token.span());
        synchronize();
        return;
    }
    switch (token.kind) {
        case TokenKind::Ident: parseIdentStatement(steps); return;
        case TokenKind::KwIf: parseIf(steps); return;
        case TokenKind::KwWaitUntil: parseWaitUntil(steps); return;
        case TokenKind::KwGoto: parseGoto(steps); return;
        case TokenKind::KwFinish:
        case TokenKind::KwReturn: parseFinish(steps); return;
        case TokenKind::KwWhile: parseWhile(steps); return;
        case TokenKind::KwDo: parseDoWhile(steps); return;
        case TokenKind::KwBreak: parseBreak(steps); return;
        case TokenKind::KwContinue: parseContinue(steps); return;
        case TokenKind::AtUi: parseAnnotatedStatement(steps, ui); return;
        default:
            addError(628, std::string("unexpected token '") + tokenKindName(token.kind) + "' in statement position",
                     token.span());
            synchronize();
            return;
    }
}

// An annotation goes to the first step of the statement after it. If the block ends instead, it is
// handed to the enclosing block through `ui`.
void TwcParser::parseAnnotatedStatement(std::vector<ast::Step>& steps, std::optional<ast::UiMetadata>* ui) {
    // Consecutive annotations are read in a loop rather than by recursion; the first one that
    // has a placement wins, as an outer annotation overrides an inner one.
    std::optional<ast::UiMetadata> annotation = parseUiAnnotation();
    skipNewlines();
    int count = 1;
    while (check(TokenKind::AtUi)) {
        auto next = parseUiAnnotation();
        skipNewlines();
        if (!annotation) annotation = std::move(next);
        ++count;
    }
    if (!atBlockEnd()) {
        const std::size_t before = steps.size();
        // `ui` is not passed on: an annotation found deeper inside, such as one after a label,
        // must not be taken for the block's own.
        parseStatement(steps, nullptr);
        // A statement that failed may have appended nothing, and then the annotation is dropped.
        if (annotation && steps.size() > before) steps[before].ui = std::move(annotation);
        return;
    }
    // Only a single annotation directly before '}' counts as the block's own. Several in a row, or
    // one at the end of the text, are ignored here.
    if (ui != nullptr && count == 1 && check(TokenKind::RBrace)) *ui = std::move(annotation);
}

// The token after the name decides what the statement is. Nothing is consumed before that choice,
// so each handler can read the name itself.
void TwcParser::parseIdentStatement(std::vector<ast::Step>& steps) {
    const Token nameToken = peek();
    // A view of the source: most statements are assignments, which read the name again.
    const std::string_view name = nameToken.text();
    const TokenKind next = peekAt(1).kind;

    // Three tokens are checked so that `scope` stays usable as an ordinary name: in `scope = 1`
    // the next token is '=', and the line is read as an assignment.
    if (name == "scope" && next == TokenKind::Ident && peekAt(2).kind == TokenKind::LBrace) {
        parseScope(steps);
        return;
    }
    if (next == TokenKind::Assign) {
        parseSimpleAssign(steps);
        return;
    }
    if (isCompoundAssignOp(next)) {
        parseCompoundAssign(steps);
        return;
    }
    if (next == TokenKind::Colon) {
        parseLabel(steps);
        return;
    }

    const schema::BlockDef* block = m_schemaIndex->block(name);
    if (next == TokenKind::LParen) {
        // Only a block with a field order can take arguments by position. Others, unknown blocks
        // included, go to parseGenericCall, which wants a name for each argument.
        if (block != nullptr && block->hasFieldOrder) {
            // parseBlockCallBody expects to stand on '(', while parseGenericCall reads the name
            // itself.
            advance();
            parseBlockCallBody(std::string(name), *block, steps);
        } else {
            parseGenericCall(steps);
        }
        return;
    }
    if (next == TokenKind::Newline || next == TokenKind::Eof) {
        // A bare name is a call without arguments. That is accepted for an unknown block and for
        // one with no required field.
        const bool needsArguments =
            block != nullptr && std::any_of(block->fields.begin(), block->fields.end(),
                                            [](const auto& field) { return field.second.required; });
        if (needsArguments) {
            addError(638, "expected '" + std::string(name) + "(...)' \xE2\x80\x94 parentheses are required",
                     nameToken.span());
        } else {
            ast::Step step;
            step.blockName = name;
            appendStep(steps, std::move(step));
        }
        advance();
        skipNewlines();
        return;
    }
    // The rest of the line is skipped as well, so that arguments written without parentheses do
    // not cause further errors.
    if (block != nullptr && block->hasFieldOrder) {
        addError(638, "expected '" + std::string(name) + "(...)' \xE2\x80\x94 parentheses are required",
                 nameToken.span());
        while (!atBlockEnd() && !check(TokenKind::Newline)) advance();
        skipNewlines();
        return;
    }
    // Only the name and any newlines after it are passed; the next token is left to be read as the
    // start of a statement.
    addError(628, "expected '=', '+=', '(', or ':' after identifier '" + std::string(name) + "'", nameToken.span());
    advance();
    skipNewlines();
}

// The label waits in m_pendingLabel while its statement is read, and whoever takes it clears the
// member. Afterwards the label is looked up among the new steps to see where it ended up.
void TwcParser::parseLabel(std::vector<ast::Step>& steps) {
    const Token labelToken = advance();
    const std::string name(labelToken.text());
    const Span labelSpan = labelToken.span();
    advance();  // ':'
    skipNewlines();
    // A label marks a step, so at the end of a block there is nothing for it to mark.
    if (atBlockEnd()) {
        addError(628, "label '" + name + "' must be followed by a statement", labelSpan);
        return;
    }
    const std::size_t before = steps.size();
    m_pendingLabel = name;
    parseStatement(steps, nullptr);
    // Still pending means that the statement did not take the label, so the last new step gets it.
    if (steps.size() > before && m_pendingLabel) steps.back().fields.label = name;
    // Cleared even when the statement failed, or the label would stick to a later, unrelated
    // statement.
    m_pendingLabel.reset();
    // Only steps appended by this statement are searched; an earlier one may bear the same label.
    const auto labelled = std::find_if(steps.begin() + static_cast<std::ptrdiff_t>(before), steps.end(),
                                       [&](const ast::Step& step) { return step.fields.label == name; });
    if (labelled != steps.end()) {
        labelled->location.labelSpan = labelSpan;
    } else if (steps.size() > before) {
        // The statement took a label of its own (a second label, a loop's or a region's name), and a
        // step holds one label: this one marks a "nop" of its own that runs on into the statement.
        ast::Step mark;
        // For `a: b: x = 1` the inner call labels the assignment b, so a goes on a "nop" in front
        // of it. A jump to either label reaches the assignment.
        mark.blockName = "nop";
        mark.fields.label = name;
        mark.location.labelSpan = labelSpan;
        steps.insert(steps.begin() + static_cast<std::ptrdiff_t>(before), std::move(mark));
    }
}

// Makes one step with at most one operator. `x = a + b` becomes "math" with left a, op ADD, result
// x and right b; `x = a` becomes "set" with result x and value a.
void TwcParser::parseSimpleAssign(std::vector<ast::Step>& steps) {
    std::string target(advance().text());
    advance();  // '='
    ast::Value first = parseOperand(nullptr);
    ast::Step step;
    // Names given in byte order, each appended after the last.
    auto& params = step.params;
    if (isBinaryMathOp(peek().kind)) {
        step.blockName = "math";
        params.reserve(4);
        params.emplace_hint(params.end(), paramName("left"), std::move(first));
        // advance() consumes the operator here, before the right operand is read. Keep these lines
        // in order: they follow both the tokens and the byte order of the names ("result" sorts
        // before "right").
        params.emplace_hint(params.end(), paramName("op"), tokenToMathOp(advance().kind));
        params.emplace_hint(params.end(), paramName("result"), std::move(target));
        params.emplace_hint(params.end(), paramName("right"), parseOperand(nullptr));
    } else {
        step.blockName = "set";
        params.reserve(2);
        params.emplace_hint(params.end(), paramName("result"), std::move(target));
        params.emplace_hint(params.end(), paramName("value"), std::move(first));
    }
    appendStep(steps, std::move(step));
    skipNewlines();
}

// `x += 2` becomes "math" with left x, op ADD, result x and right 2, so the target is both read
// and written.
void TwcParser::parseCompoundAssign(std::vector<ast::Step>& steps) {
    const std::string target(advance().text());
    const Token opToken = advance();
    const std::string op = compoundAssignToMathOp(opToken.kind);
    ast::Value operand = parseOperand(nullptr);
    // One math step holds two operands and the target is already the left one, so `x += a + b` is
    // refused and no step is made.
    if (isBinaryMathOp(peek().kind)) {
        addError(632, "compound assignment expects single operand on the right side", opToken.span());
        synchronize();
        return;
    }
    ast::Step step;
    step.blockName = "math";
    // Names given in byte order, each appended after the last.
    auto& params = step.params;
    params.reserve(4);
    params.emplace_hint(params.end(), paramName("left"), target);
    params.emplace_hint(params.end(), paramName("op"), op);
    params.emplace_hint(params.end(), paramName("result"), target);
    params.emplace_hint(params.end(), paramName("right"), std::move(operand));
    appendStep(steps, std::move(step));
    skipNewlines();
}

// Binds arguments to the block's fields. Positional ones follow the field order, named ones go
// through `bind`, and values of a variadic field are collected apart and packed at the end. The
// caller has consumed the block name.
void TwcParser::parseBlockCallBody(const std::string& block, const schema::BlockDef& def,
                                   std::vector<ast::Step>& steps) {
    advance();  // '('
    // A copy only for the one block whose channel is never given by position.
    std::vector<std::string> withoutChannel;
    if (block == "run_event") {
        withoutChannel = def.fieldOrder;
        withoutChannel.erase(std::remove(withoutChannel.begin(), withoutChannel.end(), "channel"), withoutChannel.end());
    }
    // Both sides are existing vectors, so the reference binds to one of them and copies nothing.
    const std::vector<std::string>& order = block == "run_event" ? withoutChannel : def.fieldOrder;

    auto fieldDef = [&](std::string_view field) { return m_schemaIndex->field(def.fields, field); };
    std::optional<std::string> variadicField;
    for (const auto& field : order) {
        const schema::ParamDef* param = fieldDef(field);
        if (param != nullptr && param->variadic) {
            variadicField = field;
            break;
        }
    }

    ast::Step step;
    step.blockName = block;
    // The two member lists are reused from call to call to save allocations, so they must be
    // emptied before use.
    ast::ParamMap& params = m_callParams;
    params.clear();
    std::vector<ast::Value>& variadicValues = m_variadicValues;
    variadicValues.clear();
    std::size_t index = 0;
    bool named = false;
    bool variadicEntered = false;

    // A repeated variadic name adds another value. For any other field a second value is reported
    // and the first is kept.
    auto bind = [&](const std::string& name, ast::Value value, const Token& nameToken) {
        if (variadicField && name == *variadicField) {
            variadicValues.push_back(std::move(value));
        } else if (params.count(name) != 0) {
            addError(640, "parameter '" + name + "' is given twice in '" + block + "()'", nameToken.span());
        } else {
            params[paramName(name)] = std::move(value);
        }
    };
    // A name and ':' count as a named argument only if the block has a field of that name.
    auto atNamedArgument = [&] {
        return check(TokenKind::Ident) && peekAt(1).kind == TokenKind::Colon && fieldDef(peek().text()) != nullptr;
    };
    auto readNamed = [&](bool withDefinition) {
        const Token nameToken = advance();
        const std::string name(nameToken.text());
        advance();  // ':'
        bind(name, parseOperand(withDefinition ? fieldDef(name) : nullptr), nameToken);
        // From here on a positional argument is an error.
        named = true;
    };

    if (!check(TokenKind::RParen)) {
        while (!atEnd()) {
            if (atNamedArgument()) {
                readNamed(true);
            } else if (named) {
                addError(636, "positional argument after named argument in '" + block + "()'", peek().span());
                // The value is read and dropped, so the loop can go on at the next comma.
                parseOperand(nullptr);
            } else if (index >= order.size()) {
                addError(637,
                         "too many positional arguments for '" + block +
                             "()': expected at most " + std::to_string(order.size()),
                         peek().span());
                parseOperand(nullptr);
            } else if (variadicField && order[index] == *variadicField) {
                // The variadic field takes all positional values that remain. With the order p,
                // list the call `f(1, 2, 3)` binds p to 1 and collects 2 and 3.
                variadicValues.push_back(parseOperand(nullptr));
                bool namedAfterList = false;
                while (check(TokenKind::Comma)) {
                    advance();
                    // A named argument ends the list. The outer loop then reads whatever follows
                    // it.
                    if (atNamedArgument()) {
                        readNamed(false);
                        namedAfterList = true;
                        break;
                    }
                    variadicValues.push_back(parseOperand(nullptr));
                }
                variadicEntered = true;
                // The inner loop ended without a comma, so the arguments are finished.
                if (!namedAfterList) break;
            } else {
                const std::string& field = order[index];
                // Needs no check for duplicates against named arguments, as `named` is still false
                // here.
                params[paramName(field)] = parseOperand(fieldDef(field));
                ++index;
            }
            if (!match(TokenKind::Comma)) break;
        }
    }
    expect(TokenKind::RParen, "after call arguments");

    if (variadicField) {
        // A single value given by name keeps its type. Values given by position, or more than one,
        // are packed into text: 2 and 3 become "[2,3]", and a lone positional 2 becomes "[2]".
        if (variadicValues.size() == 1 && !variadicEntered) {
            params[paramName(*variadicField)] = std::move(variadicValues.front());
        } else {
            std::string text;
            for (const auto& value : variadicValues) {
                if (!text.empty()) text += ',';
                text += variadicText(value);
            }
            // With no text to pack the parameter is left out altogether.
            if (!text.empty()) params[paramName(*variadicField)] = "[" + text + "]";
        }
    }
    // Must be done before the branches are read: calls inside them use the same m_callParams and
    // clear it.
    step.params = takeCallParams(params);
    if (check(TokenKind::LBrace)) parseBranches(step, true);
    appendStep(steps, std::move(step));
    skipNewlines();
}

void TwcParser::parseGenericCall(std::vector<ast::Step>& steps) {
    const Token nameToken = advance();
    const std::string name(nameToken.text());
    advance();  // '('
    // With no blocks in the schema each name would be unknown, so the warning is left out. It is
    // only a warning: the step is made either way.
    if (!m_schema->blocks.empty() && m_schemaIndex->block(name) == nullptr) {
        addWarning(635, "unknown block '" + name + "'", nameToken.span());
    }
    ast::Step step;
    step.blockName = name;
    ast::ParamMap& params = m_callParams;
    params.clear();
    if (!check(TokenKind::RParen)) {
        for (;;) {
            if (!check(TokenKind::Ident)) {
                addError(623, "expected parameter name in call to '" + name + "'", peek().span());
                break;
            }
            const std::string param(advance().text());
            // The message is built only when the colon is missing.
            if (!match(TokenKind::Colon)) expect(TokenKind::Colon, "after parameter name '" + param + "'");
            params[paramName(param)] = parseOperand(nullptr);
            if (!match(TokenKind::Comma)) break;
        }
    }
    expect(TokenKind::RParen, "after call arguments");
    // Taken before the branches, as in parseBlockCallBody, because calls inside them reuse
    // m_callParams.
    step.params = takeCallParams(params);
    // Here a branch with a lone goto stays a list of steps.
    if (check(TokenKind::LBrace)) parseBranches(step, false);
    appendStep(steps, std::move(step));
    skipNewlines();
}

// A goto is a "nop" step with a target, the very form collapseSingleGotoBranch looks for.
void TwcParser::parseGoto(std::vector<ast::Step>& steps) {
    advance();
    if (check(TokenKind::Ident)) {
        ast::Step step;
        step.blockName = "nop";
        step.fields.gotoTarget = advance().text();
        appendStep(steps, std::move(step));
        skipNewlines();
        return;
    }
    addError(623, "expected label name after 'goto'", peek().span());
    skipNewlines();
}

void TwcParser::parseFinish(std::vector<ast::Step>& steps) {
    advance();
    ast::Step step;
    step.blockName = "return";
    appendStep(steps, std::move(step));
    skipNewlines();
}

// Then block, and an else block or an `else if` chain. `else` directly followed by `if` takes
// that one if statement as the whole else branch, as the 'elif' advice promises.
void TwcParser::parseBranches(ast::Step& step, bool collapse) {
    // With `collapse` a lone goto is stored as a label branch and its span goes to `slot`;
    // otherwise the body is stored as it is.
    auto store = [&](std::vector<ast::Step> body, ast::Boxed<Span>& slot) -> ast::Branch {
        if (collapse) return collapseSingleGotoBranch(std::move(body), slot);
        return body;
    };
    step.fields.thenBranch = store(parseBodyExact(0), step.location.thenGotoSpan);
    if (!match(TokenKind::KwElse)) return;
    if (!check(TokenKind::KwIf)) {
        step.fields.elseBranch = store(parseBodyExact(0), step.location.elseGotoSpan);
        return;
    }
    // The then body has already been moved out of this list, so it is free again. parseStatement
    // raises m_depth, so bodies inside the chained `if` use other lists. Each `else if` therefore
    // also counts as one more level towards MAX_NESTING.
    std::vector<ast::Step>& scratch = m_bodyScratch[static_cast<std::size_t>(m_depth)];
    scratch.clear();
    parseStatement(scratch, nullptr);
    step.fields.elseBranch = store(takeBody(scratch, 0), step.location.elseGotoSpan);
}

// A body is read into the list kept for its depth (a nested body uses the next one), then moved
// into a list of its exact size: no list grows step by step or keeps spare room.
std::vector<ast::Step> TwcParser::parseBodyExact(std::size_t spare) {
    std::vector<ast::Step>& scratch = m_bodyScratch[static_cast<std::size_t>(m_depth)];
    scratch.clear();
    parseBlockBody(scratch, nullptr);
    return takeBody(scratch, spare);
}

// Names given in byte order, each appended after the last.
ast::Step TwcParser::conditionStep(const char* block, Condition condition) {
    // Shared by `if` and `wait_until`, which differ only in the block name and the optional
    // timeout.
    ast::Step step;
    step.blockName = block;
    step.params.reserve(3);
    step.params.emplace_hint(step.params.end(), paramName("left"), std::move(condition.left));
    step.params.emplace_hint(step.params.end(), paramName("op"), std::move(condition.op));
    step.params.emplace_hint(step.params.end(), paramName("right"), std::move(condition.right));
    return step;
}

void TwcParser::parseIf(std::vector<ast::Step>& steps) {
    advance();
    ast::Step step = conditionStep("if", parseCondition(false));
    parseBranches(step, true);
    // Appended only after its branches are complete. Their steps live in the branch lists, not in
    // `steps`.
    appendStep(steps, std::move(step));
    skipNewlines();
}

void TwcParser::parseWaitUntil(std::vector<ast::Step>& steps) {
    advance();
    ast::Step step = conditionStep("wait_until", parseCondition(false));
    // The timeout is optional and stands between the condition and the first brace.
    if (match(TokenKind::Comma)) step.params[paramName("timeout")] = parseOperand(nullptr);
    parseBranches(step, true);
    appendStep(steps, std::move(step));
    skipNewlines();
}

// `ui` receives an annotation that stands alone before the closing brace; with null, as
// parseBodyExact passes, it is dropped.
void TwcParser::parseBlockBody(std::vector<ast::Step>& steps, std::optional<ast::UiMetadata>* ui) {
    expect(TokenKind::LBrace, "before block body");
    skipNewlines();
    parseStatements(steps, ui);
    expect(TokenKind::RBrace, "after block body");
}

namespace {

// The math block's operator of a binary operator or of a compound assignment; null for any other token.
const char* binaryMathOp(TokenKind kind) {
    // `&` and `|` give AND and OR, while `&&` and `||` give LAND and LOR. isBinaryMathOp tests
    // this same table, so an operator added here is accepted in assignments at once.
    switch (kind) {
        case TokenKind::Plus: return "ADD";
        case TokenKind::Minus: return "SUB";
        case TokenKind::Star: return "MUL";
        case TokenKind::Slash: return "DIV";
        case TokenKind::Percent: return "MOD";
        case TokenKind::Shl: return "SHL";
        case TokenKind::Shr: return "SHR";
        case TokenKind::Amp: return "AND";
        case TokenKind::Caret: return "XOR";
        case TokenKind::Pipe: return "OR";
        case TokenKind::AmpAmp: return "LAND";
        case TokenKind::PipePipe: return "LOR";
        default: return nullptr;
    }
}

// Kept apart from the binary table so that `+=` is not taken for an operator between two operands.
// `&&` and `||` have no compound form here.
const char* compoundMathOp(TokenKind kind) {
    switch (kind) {
        case TokenKind::PlusAssign: return "ADD";
        case TokenKind::MinusAssign: return "SUB";
        case TokenKind::StarAssign: return "MUL";
        case TokenKind::SlashAssign: return "DIV";
        case TokenKind::PercentAssign: return "MOD";
        case TokenKind::ShlAssign: return "SHL";
        case TokenKind::ShrAssign: return "SHR";
        case TokenKind::AmpAssign: return "AND";
        case TokenKind::CaretAssign: return "XOR";
        case TokenKind::PipeAssign: return "OR";
        default: return nullptr;
    }
}

}  // namespace

bool TwcParser::isBinaryMathOp(TokenKind kind) { return binaryMathOp(kind) != nullptr; }

bool TwcParser::isCompoundAssignOp(TokenKind kind) { return compoundMathOp(kind) != nullptr; }

// "UNKNOWN" is a fallback for other tokens; parseSimpleAssign asks isBinaryMathOp first and does
// not reach it.
std::string TwcParser::tokenToMathOp(TokenKind kind) {
    const char* op = binaryMathOp(kind);
    return op != nullptr ? op : "UNKNOWN";
}

// parseIdentStatement sends only tokens that passed isCompoundAssignOp, so the fallback is not
// reached from there.
std::string TwcParser::compoundAssignToMathOp(TokenKind kind) {
    const char* op = compoundMathOp(kind);
    return op != nullptr ? op : "UNKNOWN";
}

}  // namespace stvcc::twc
