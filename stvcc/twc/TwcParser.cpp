// The parser's entry and core: token access, diagnostics, recovery, and the program's top-level declarations.
#include "stvcc/twc/TwcParser.h"

#include "stvcc/ast/ImageLimits.h"
#include "stvcc/twc/StringLiteral.h"
#include "stvcc/twc/TwcLexer.h"

namespace stvcc::twc {

namespace {

// Reads a program text into an ast::Program, or returns the diagnostics if there are errors. parse
// runs the lexer, resets the state left by an earlier call, collects declared names and reads the
// program line, then hands one declaration after another to parseTopLevelDecl. The readers share
// the position m_pos and the list m_diagnostics: after an error they skip ahead with synchronize
// and go on. stopAtLimit instead ends the whole parse by moving m_pos past the last token and
// silencing later reports.
bool isAsciiAlnum(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

Result<ast::Program, std::vector<Diagnostic>> TwcParser::parse(const std::string& source, const schema::Schema& schema,
                                                               ports::IFileReader* fileReader,
                                                               const std::string& fileName) {
    TwcLexer lexer;
    // The tokens are views of source, which has to stay unchanged until m_tokens is replaced at
    // the end.
    m_tokens = lexer.scan(source, fileName);
    m_pos = 0;
    m_schema = &schema;
    m_schemaIndex.start(schema);
    // The remembered answers hold for one schema only, so they must not carry over to the next
    // call.
    m_actionAnswers = {};
    // A mandatory constant of the schema wins over a local text constant of the same name.
    m_schemaRefs.clear();
    for (const auto& [name, local] : schema.localConsts) {
        if (local.type == "string") m_schemaRefs.emplace(name, ast::RefKind::LocalConst);
    }
    // insert_or_assign is needed here: emplace would keep the LocalConst entry of a name found in
    // both places.
    for (const auto& name : schema.twsCompat.mandatoryConsts) m_schemaRefs.insert_or_assign(name, ast::RefKind::Const);
    m_fileReader = fileReader;
    // Starts from the lexer's findings, so a lexical error makes the parse fail even if the parser
    // itself finds nothing wrong.
    m_diagnostics = lexer.diagnostics();
    m_loopLabelCounter = 0;
    m_loopStack.clear();
    m_regionStack.clear();
    m_usedLabels.clear();
    m_pendingLabel.reset();
    m_declaredVars.clear();
    m_declaredConsts.clear();
    m_pages.clear();
    m_depth = 0;
    // One entry more than MAX_NESTING, so that the levels 0 to MAX_NESTING all have one.
    m_bodyScratch.assign(MAX_NESTING + 1, {});
    m_chainCount = 0;
    m_chainPage = 0;
    m_chainActions = 0;
    m_stopped = false;

    // Walks the list from its first token, so it has to run before the loop below starts to free
    // tokens.
    prescanDeclaredNames();

    ast::Program program;
    program.version = 2;
    // currentChainNumber counts the chains through this pointer, so it is set before any step can
    // be read.
    m_program = &program;
    skipNewlines();
    parseProgram(program);
    // The first test ends the loop after stopAtLimit, which sets m_pos to the size of the list.
    while (m_pos < m_tokens.size() && !check(TokenKind::Eof)) {
        skipNewlines();
        if (atEnd()) break;
        const std::size_t before = m_pos;
        parseTopLevelDecl(program);
        // Guards against an endless loop. For a stray "}" the declaration reader reports an error
        // and synchronize stops in front of the brace without reading it, so the token has to be
        // passed here.
        if (m_pos == before && !check(TokenKind::Eof)) {
            advance();
            skipNewlines();
        }
        // No reading goes back before a declaration it has finished; the program grows as the
        // tokens behind it go.
        m_tokens.releaseBefore(m_pos);
    }
    PageDirectory::nameChains(program);

    // The schema, the file reader and the program are borrowed or local, so no pointer to them may
    // remain after the call.
    m_schema = nullptr;
    m_schemaIndex.finish();
    m_schemaRefs.clear();
    m_fileReader = nullptr;
    m_program = nullptr;
    m_tokens = TokenList();
    m_pages.clear();
    m_bodyScratch.clear();
    m_usedLabels.clear();
    m_callParams.clear();
    // Assigning a new vector gives the memory back, while clear would keep the capacity.
    m_variadicValues = std::vector<ast::Value>();
    m_chainSteps = std::vector<ast::Step>();
    // On failure warnings stay among the returned diagnostics and m_warnings is left empty. On
    // success they move to m_warnings.
    if (hasErrors(m_diagnostics)) {
        m_warnings.clear();
        return Result<ast::Program, std::vector<Diagnostic>>(std::move(m_diagnostics));
    }
    m_warnings.clear();
    for (auto& diagnostic : m_diagnostics) {
        if (diagnostic.severity == Severity::Warning) m_warnings.push_back(std::move(diagnostic));
    }
    m_diagnostics.clear();
    return Result<ast::Program, std::vector<Diagnostic>>::ok(std::move(program));
}

bool TwcParser::match(TokenKind kind) {
    if (!check(kind)) return false;
    advance();
    return true;
}

// On a mismatch nothing is read, so a caller may ignore the result and go on as if the missing
// token had been there.
std::optional<TwcParser::Token> TwcParser::expect(TokenKind kind, std::string_view context) {
    if (check(kind)) return advance();
    addError(620,
             std::string("expected '") + tokenKindName(kind) + "' " + std::string(context) + ", got '" +
                 tokenKindName(peek().kind) + "'",
             peek().span());
    return std::nullopt;
}

bool TwcParser::atEnd() const { return peekKind() == TokenKind::Eof; }

// Counting the end of the text as a block's end lets a block without its closing brace finish.
bool TwcParser::atBlockEnd() const { return atEnd() || check(TokenKind::RBrace); }

void TwcParser::skipNewlines() {
    while (check(TokenKind::Newline)) advance();
}

void TwcParser::addError(std::int32_t code, std::string message, const Span& span) {
    // After a stop the callers are still returning through half-read constructs, and the errors
    // they would add are only consequences of the stop.
    if (m_stopped) return;
    Diagnostic diagnostic(Severity::Error, code, std::move(message), DiagnosticCategory::Syntax);
    diagnostic.spans.push_back(span);
    m_diagnostics.push_back(std::move(diagnostic));
}

void TwcParser::addWarning(std::int32_t code, std::string message, const Span& span) {
    if (m_stopped) return;
    Diagnostic diagnostic(Severity::Warning, code, std::move(message), DiagnosticCategory::Syntax);
    diagnostic.spans.push_back(span);
    m_diagnostics.push_back(std::move(diagnostic));
}

void TwcParser::stopAtLimit(Diagnostic diagnostic) {
    if (m_stopped) return;
    m_diagnostics.push_back(std::move(diagnostic));
    m_stopped = true;
    // Leaves no token to read, which ends the loop in parse.
    m_pos = m_tokens.size();
}

void TwcParser::appendStep(std::vector<ast::Step>& steps, ast::Step&& step) {
    // The count goes up only for steps that count as actions, because && skips the increment
    // otherwise. Exactly MAX_CHAIN_ACTIONS actions are accepted; the next one stops the parse.
    if (countsAsAction(step.blockName) && ++m_chainActions > ast::MAX_CHAIN_ACTIONS) {
        stopAtLimit(ast::tooManyActions(currentChainNumber(), m_chainActions, tokenAt(m_statementToken).span()));
    }
    steps.push_back(std::move(step));
}

// ast::countsAsAction's rule, with the block found through the hashed index. A chain repeats a
// few block names: the last answers are kept in slots picked by the name's length and outer
// letters, and a step whose name sits in its slot costs one comparison of a short text.
bool TwcParser::countsAsAction(const std::string& blockName) {
    // "nop" gives 3 * 7 + 110 * 3 + 112 = 463, taken modulo the number of slots. An empty name has
    // no first or last letter and takes slot 0.
    const std::size_t slot =
        blockName.empty() ? 0
                          : (blockName.size() * 7 + static_cast<unsigned char>(blockName.front()) * 3 +
                             static_cast<unsigned char>(blockName.back())) %
                                m_actionAnswers.size();
    ActionAnswer& answer = m_actionAnswers[slot];
    // filled tells an unused slot from a stored answer, since an unused slot's empty name would
    // equal an empty block name. A different name in the slot is simply overwritten below.
    if (answer.filled && answer.blockName == blockName) return answer.counts;
    bool counts = false;
    if (blockName != "nop" && blockName != "goto") {
        const schema::BlockDef* block = m_schemaIndex->block(blockName);
        // A block the schema does not know counts as an action; only a known one marked
        // skipInBinary does not.
        counts = block == nullptr || !block->skipInBinary;
    }
    answer = ActionAnswer{blockName, counts, true};
    return counts;
}

// Pages in order, their chains in order: the chain being read follows those of its page so far.
std::size_t TwcParser::currentChainNumber() const {
    // Numbers start at 1. With three chains on page 0 and two finished on page 1, the chain being
    // read there is 1 + 3 + 2 = 6.
    std::size_t number = 1;
    // The second bound covers a current page that has not been added to the program yet.
    for (std::size_t page = 0; page <= m_chainPage && page < m_program->pages.size(); ++page) {
        number += m_program->pages[page].chains.size();
    }
    return number;
}

bool TwcParser::isStatementStart(TokenKind kind) {
    switch (kind) {
        case TokenKind::Ident:
        case TokenKind::KwChain:
        case TokenKind::KwPage:
        case TokenKind::KwIf:
        case TokenKind::KwWhile:
        case TokenKind::KwDo:
        case TokenKind::KwBreak:
        case TokenKind::KwContinue:
        case TokenKind::KwFinish:
        case TokenKind::KwReturn:
        case TokenKind::KwWaitUntil:
        case TokenKind::KwImport:
        case TokenKind::KwConst:
        case TokenKind::KwInt:
        case TokenKind::KwFloat:
        case TokenKind::KwGoto:
        case TokenKind::AtUi: return true;
        default: return false;
    }
}

// Passes a line break, but stops in front of a closing brace or a token that can start a
// statement. It may therefore read nothing at all, and a loop that calls it needs its own check
// for progress.
void TwcParser::synchronize() {
    while (!atEnd()) {
        if (check(TokenKind::RBrace)) return;
        if (check(TokenKind::Newline)) {
            advance();
            return;
        }
        if (isStatementStart(peek().kind)) return;
        advance();
    }
}

// Skips the rest of a statement that is nested too deeply, braces balanced, without recursion.
void TwcParser::skipNestedStatement() {
    int braces = 0;
    while (!atEnd()) {
        const TokenKind kind = peek().kind;
        if (kind == TokenKind::LBrace) {
            ++braces;
        } else if (kind == TokenKind::RBrace) {
            // This brace closes the block around the statement and is left for that block's
            // reader.
            if (braces == 0) return;
            --braces;
            if (braces == 0) {
                advance();
                // An else or while behind the brace belongs to the same statement. The lexer adds
                // no line break in front of them, so they are the very next token.
                if (!check(TokenKind::KwElse) && !check(TokenKind::KwWhile)) return;
                continue;
            }
        } else if (kind == TokenKind::Newline && braces == 0) {
            return;
        }
        advance();
    }
}

void TwcParser::prescanDeclaredNames() {
    for (std::size_t i = 0; i < m_tokens.size(); ++i) {
        const Token token = tokenAt(i);
        // The first token has no predecessor, and i - 1 would wrap around.
        if (token.kind != TokenKind::Ident || i == 0) continue;
        const Token before = tokenAt(i - 1);
        // Catches "int x", "float x" and "string x". Here string is an ordinary name and not a
        // keyword, so it is compared by text.
        if (before.kind == TokenKind::KwInt || before.kind == TokenKind::KwFloat ||
            (before.kind == TokenKind::Ident && before.text() == "string")) {
            m_declaredVars.emplace(token.text());
        } else if (before.kind == TokenKind::KwConst) {
            m_declaredConsts.emplace(token.text());
        } else if (i >= 2 && before.kind == TokenKind::Ident &&
                   (before.text() == "bool" || before.text() == "enum" || before.text() == "string") &&
                   m_tokens.kind(i - 2) == TokenKind::Ident && m_tokens.text(i - 2) == "param") {
            // Reached by "param bool x" and "param enum x". Without param in front, bool and enum
            // declare nothing here.
            m_declaredVars.emplace(token.text());
        }
    }
}

void TwcParser::parseProgram(ast::Program& program) {
    if (!check(TokenKind::KwProgram)) {
        addError(621, "expected 'program' declaration at start of file", peek().span());
        // Nothing has been read, so the loop in parse takes the same token as the start of a
        // declaration.
        return;
    }
    advance();
    if (!check(TokenKind::String)) {
        addError(622, "expected string literal after 'program'", peek().span());
        return;
    }
    const Token nameToken = advance();
    program.name = decodeStringLiteral(nameToken.text());

    std::string invalid;
    for (const char ch : program.name) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x80 || isAsciiAlnum(c) || c == ' ' || c == '_' || c == '-' || c == '.') continue;
        // Lists each character once: the name "a/b/c!" gives "/!".
        if (invalid.find(ch) == std::string::npos) invalid.push_back(ch);
    }
    if (!invalid.empty()) {
        // Only a warning, so the program keeps its name as written and the parse can still
        // succeed.
        addWarning(639,
                   "program name contains invalid characters: '" + invalid +
                       "'. Only letters, digits, spaces, underscores, hyphens and dots are allowed.",
                   nameToken.span());
    }
    // The error skips nothing; what stands on the rest of the line is read as a top-level
    // declaration.
    if (!check(TokenKind::Newline) && !check(TokenKind::Eof)) {
        addError(629, "expected newline after program declaration", peek().span());
    }
    skipNewlines();
}

void TwcParser::parseTopLevelDecl(ast::Program& program) {
    const Token token = peek();
    switch (token.kind) {
        case TokenKind::KwChain: parseChain(program, "", std::nullopt); return;
        case TokenKind::KwPage: parsePage(program); return;
        case TokenKind::KwImport: parseImportDecl(program); return;
        case TokenKind::KwConst: parseConstDecl(program); return;
        case TokenKind::KwInt: parseVarDecl(program, ast::VarType::Int); return;
        case TokenKind::KwFloat: parseVarDecl(program, ast::VarType::Float); return;
        case TokenKind::AtName: parseNameAnnotation(program); return;
        case TokenKind::AtUi: {
            auto ui = parseUiAnnotation();
            // The annotation may stand on a line of its own above the chain.
            skipNewlines();
            if (check(TokenKind::KwChain)) {
                parseChain(program, "", std::move(ui));
            } else {
                addError(628, "expected 'chain' after @ui annotation at top level", peek().span());
                synchronize();
            }
            return;
        }
        case TokenKind::Ident:
            if (token.text() == "string") {
                parseVarDecl(program, ast::VarType::String);
                return;
            }
            // The words script and config are plain names too, so the tokens behind them decide.
            // Anything that does not fit falls through to the error below.
            if (token.text() == "script" && peekAt(1).kind == TokenKind::Ident) {
                parseInlineScriptDecl(program);
                return;
            }
            if (token.text() == "config" && peekAt(1).kind == TokenKind::String &&
                peekAt(2).kind == TokenKind::LBrace) {
                parseConfigDecl(program);
                return;
            }
            break;
        default: break;
    }
    addError(628, std::string("unexpected token '") + tokenKindName(token.kind) + "' at top level", token.span());
    synchronize();
}

void TwcParser::parseNameAnnotation(ast::Program& program) {
    const Span annotationSpan = advance().span();
    // The result is not used: a missing parenthesis is reported and reading goes on with the name.
    expect(TokenKind::LParen, "after @name");
    if (!check(TokenKind::String)) {
        addError(622, "expected original declaration name in @name", peek().span());
        synchronize();
        return;
    }
    const std::string sourceName = decodeStringLiteral(advance().text());
    expect(TokenKind::RParen, "after @name string");
    skipNewlines();

    const Token next = peek();
    const bool declaration = next.kind == TokenKind::KwImport || next.kind == TokenKind::KwConst ||
                             next.kind == TokenKind::KwInt || next.kind == TokenKind::KwFloat ||
                             (next.kind == TokenKind::Ident && (next.text() == "string" || next.text() == "script"));
    // The error points at the annotation, not at the token that follows it. Chains, pages and
    // config blocks cannot carry an original name.
    if (!declaration) {
        addError(628, "@name must precede a const, variable, script or import declaration", annotationSpan);
        synchronize();
        return;
    }
    // The sizes are taken before the declaration is read, as parseTopLevelDecl does not tell what
    // it added. The list that has grown afterwards has the new entry at its back; if none has,
    // because the declaration failed, the name is dropped.
    const std::size_t consts = program.consts.size();
    const std::size_t vars = program.vars.size();
    const std::size_t scripts = program.scripts.size();
    parseTopLevelDecl(program);
    if (program.consts.size() > consts) {
        program.consts.back().sourceName = sourceName;
    } else if (program.vars.size() > vars) {
        program.vars.back().sourceName = sourceName;
    } else if (program.scripts.size() > scripts) {
        program.scripts.back().sourceName = sourceName;
    }
}

}  // namespace stvcc::twc
