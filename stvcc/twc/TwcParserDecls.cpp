// Global declarations (variables, constants, scripts, imports) and numeric literal text.
#include <cmath>
#include <stdexcept>

#include "stvcc/FloatLiteral.h"
#include "stvcc/ast/ImageLimits.h"
#include "stvcc/twc/NumberText.h"
#include "stvcc/twc/StringLiteral.h"
#include "stvcc/twc/TwcParser.h"

namespace stvcc::twc {

namespace {

// Turns global declarations into entries of the ast::Program that the caller passes in: vars,
// consts and scripts, the last shared by inline scripts and imports. The declaration parsers
// consume their keyword first, then check the tokens that follow, and append the finished entry
// only at the end. On a syntax error they report it, call synchronize() and return, so the
// half-built declaration is dropped. Number tokens go through parseIntegerText or parseFloatText,
// which report a bad value and yield zero, so the declaration itself survives a number that does
// not fit.
const char* varTypeWord(ast::VarType type) { return type == ast::VarType::Float ? "float" : "int"; }

}  // namespace

// Parses one variable whose type the caller has already read from the keyword. The current token
// must still be that keyword, because the first advance() drops it unchecked.
void TwcParser::parseVarDecl(ast::Program& program, ast::VarType type) {
    advance();
    if (!check(TokenKind::Ident)) {
        addError(623, "expected identifier after type keyword", peek().span());
        synchronize();
        return;
    }
    const Token nameToken = advance();
    ast::VarDecl decl;
    decl.name = nameToken.text();
    decl.type = type;
    decl.span = nameToken.span();
    if (!check(TokenKind::Assign)) {
        addError(624, "expected '=' after variable name '" + decl.name + "'", peek().span());
        synchronize();
        return;
    }
    advance();

    if (type == ast::VarType::String) {
        if (!check(TokenKind::String)) {
            addError(663, "expected string literal for string variable '" + decl.name + "'", peek().span());
            synchronize();
            return;
        }
        decl.init = decodeStringLiteral(advance().text());
    } else {
        // The minus is a token of its own, so it is remembered here and applied once the digits
        // have been read.
        const bool negative = match(TokenKind::Minus);
        if (check(TokenKind::Number)) {
            const Token number = advance();
            // A float variable takes the float path even for whole-number text, so 3 is stored as
            // 3.0f and not as an integer.
            if (type == ast::VarType::Float || isFloatText(number.text())) {
                const float value = parseFloatText(number);
                decl.init = negative ? -value : value;
            } else {
                decl.init = parseIntegerText(number, negative);
            }
        } else if (check(TokenKind::String)) {
            addError(663,
                     std::string("cannot initialize ") + varTypeWord(type) + " variable '" + decl.name +
                         "' with a string literal",
                     peek().span());
            synchronize();
            return;
        } else {
            addError(625,
                     negative ? "expected numeric literal after '-'" : "expected numeric literal for variable initializer",
                     peek().span());
            synchronize();
            return;
        }
    }
    // The limit is tested before the append, so the stored indices stay below MAX_SYMBOL_INDICES.
    // It comes after the initializer has been parsed, and the refused variable is not added.
    if (program.vars.size() >= ast::MAX_SYMBOL_INDICES) {
        stopAtLimit(ast::tooManyDefinitions("variable", decl.name, program.vars.size(), decl.span));
        return;
    }
    program.vars.push_back(std::move(decl));
    skipNewlines();
}

// A constant has no type keyword, so its type comes from the literal: "hi" gives String, 2.5 gives
// Float and -3 gives Int. Type and value must be set together in each branch to stay in step.
void TwcParser::parseConstDecl(ast::Program& program) {
    advance();
    if (!check(TokenKind::Ident)) {
        addError(623, "expected identifier after 'const'", peek().span());
        synchronize();
        return;
    }
    const Token nameToken = advance();
    ast::ConstDecl decl;
    decl.name = nameToken.text();
    decl.span = nameToken.span();
    if (!check(TokenKind::Assign)) {
        addError(624, "expected '=' after const name '" + decl.name + "'", peek().span());
        synchronize();
        return;
    }
    advance();

    if (check(TokenKind::String)) {
        decl.type = ast::VarType::String;
        decl.value = decodeStringLiteral(advance().text());
    } else {
        if (!check(TokenKind::Number) && !check(TokenKind::Minus)) {
            addError(625, "expected literal value after '=' in const declaration", peek().span());
            synchronize();
            return;
        }
        const bool negative = match(TokenKind::Minus);
        // Needed a second time because a minus alone also passes the test above. From here on the
        // current token is certain to be a number.
        if (!check(TokenKind::Number)) {
            addError(625, "expected numeric literal after '-'", peek().span());
            synchronize();
            return;
        }
        const Token number = advance();
        if (isFloatText(number.text())) {
            const float value = parseFloatText(number);
            decl.type = ast::VarType::Float;
            decl.value = negative ? -value : value;
        } else {
            decl.type = ast::VarType::Int;
            decl.value = parseIntegerText(number, negative);
        }
    }
    if (program.consts.size() >= ast::MAX_SYMBOL_INDICES) {
        stopAtLimit(ast::tooManyDefinitions("constant", decl.name, program.consts.size(), decl.span));
        return;
    }
    program.consts.push_back(std::move(decl));
    skipNewlines();
}

// The name token is taken without a check, so the caller must already have seen that a name
// follows the keyword.
void TwcParser::parseInlineScriptDecl(ast::Program& program) {
    advance();
    const Token nameToken = advance();
    ast::ScriptDecl decl;
    decl.name = nameToken.text();
    decl.span = nameToken.span();
    if (!check(TokenKind::Assign)) {
        addError(624, "expected '=' after script name", peek().span());
        synchronize();
        return;
    }
    advance();
    if (!check(TokenKind::String)) {
        addError(622, "expected quoted script source", peek().span());
        synchronize();
        return;
    }
    decl.code = decodeStringLiteral(advance().text());
    // Inline scripts and imports fill the same list, so they count together against this limit.
    if (program.scripts.size() >= ast::MAX_SYMBOL_INDICES) {
        stopAtLimit(ast::tooManyDefinitions("script", decl.name, program.scripts.size(), decl.span));
        return;
    }
    program.scripts.push_back(std::move(decl));
    skipNewlines();
}

void TwcParser::parseImportDecl(ast::Program& program) {
    // Kept for the read warning, which points at the import keyword, while decl.span points at the
    // path or the alias.
    const Span importSpan = advance().span();
    if (!check(TokenKind::String)) {
        addError(622, "expected string literal after 'import'", peek().span());
        synchronize();
        return;
    }
    const Token pathToken = advance();
    ast::ScriptDecl decl;
    const std::string path = decodeStringLiteral(pathToken.text());
    decl.span = pathToken.span();
    if (match(TokenKind::KwAs)) {
        if (!check(TokenKind::Ident)) {
            addError(623, "expected identifier after 'as'", peek().span());
            synchronize();
            return;
        }
        const Token alias = advance();
        decl.name = alias.text();
        decl.span = alias.span();
    } else {
        // Without an alias the script is named after its file, so "lib/util.js" becomes "util".
        decl.name = extractStem(path);
    }
    if (program.scripts.size() >= ast::MAX_SYMBOL_INDICES) {
        stopAtLimit(ast::tooManyDefinitions("script", decl.name, program.scripts.size(), decl.span));
        return;
    }
    // With no reader the import is still recorded, with its path but without code. A failed read
    // is a warning and not an error: the declaration is kept with readError set, so the script's
    // name stays defined for the rest of the program.
    if (m_fileReader != nullptr) {
        auto read = m_fileReader->readFile(path);
        if (read.isOk()) {
            decl.code = std::move(read.value());
        } else {
            decl.readError = "could not read import '" + path + "': " + read.error().message;
            addWarning(626, *decl.readError, importSpan);
        }
    }
    decl.filePath = path;
    program.scripts.push_back(std::move(decl));
    skipNewlines();
}

std::int32_t TwcParser::parseIntegerText(const Token& number, bool negative) {
    // The lexer has already reported a bare prefix or a dangling exponent.
    if (isMalformedNumberText(number.text())) return 0;
    const std::string text(number.text());
    try {
        // The sign goes along with the digits instead of being applied afterwards, because the
        // 32-bit range is not symmetric: 2147483648 fits only with a minus in front.
        return parseIntegerLiteral(text, negative);
    } catch (const std::out_of_range&) {
        addError(625, "integer literal '" + std::string(negative ? "-" : "") + text + "' is out of range",
                 number.span());
    } catch (const std::invalid_argument&) {
        addError(625, "malformed integer literal '" + text + "'", number.span());
    }
    // Reached after either error, so callers get a usable value and carry on parsing.
    return 0;
}

float TwcParser::parseFloatText(const Token& number) {
    // Malformed text yields zero without a message here, as in parseIntegerText, which keeps one
    // bad literal from being reported twice.
    if (isMalformedNumberText(number.text())) return 0.0f;
    const std::string text(number.text());
    if (const auto value = parseFloatLiteral(text)) return *value;
    addError(625, "float literal '" + text + "' is out of range", number.span());
    return 0.0f;
}

// Gives the file name without directory and last extension: "lib/util.min.js" becomes "util.min",
// and "README" stays as it is. A name whose only dot comes first, such as ".js", gives an empty
// stem.
std::string TwcParser::extractStem(const std::string& path) const {
    // The directory must go before the dot is searched for. In "v1.2/main" the last dot belongs to
    // the directory, and cutting there first would leave "v1" instead of "main".
    const auto slash = path.find_last_of("/\\");
    std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    const auto dot = file.rfind('.');
    if (dot != std::string::npos) file.resize(dot);
    return file;
}

}  // namespace stvcc::twc
