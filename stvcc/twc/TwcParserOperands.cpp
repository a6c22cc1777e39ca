// Operands, literals and comparison conditions.
#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "stvcc/twc/NumberText.h"
#include "stvcc/twc/StringLiteral.h"
#include "stvcc/twc/TwcParser.h"

namespace stvcc::twc {

namespace {

// Reads single values and comparisons from the token stream and returns them as ast::Value
// alternatives. parseOperand does the main work, choosing by token kind and, where the caller
// supplies a schema parameter, by what that parameter accepts; parseCondition calls it for both
// sides of a comparison. After a syntax error the functions still return a placeholder value, so
// callers can finish building their step and more errors can be found in one run.
bool takesRefKind(const schema::ParamDef& param, const std::string& kind) {
    return std::find(param.refKind.begin(), param.refKind.end(), kind) != param.refKind.end();
}

}  // namespace

// The parameter may be null; it matters only for bare identifiers and bracketed lists.
ast::Value TwcParser::parseOperand(const schema::ParamDef* param) {
    const Token token = peek();
    switch (token.kind) {
        case TokenKind::Minus: {
            advance();
            if (!check(TokenKind::Number)) {
                addError(625, "expected number after '-'", peek().span());
                // The token after the minus is left in place for the caller, as it may be a comma
                // or a closing bracket that still has meaning.
                return std::int32_t{0};
            }
            return parseNumberValue(advance(), true);
        }
        case TokenKind::Number: {
            return parseNumberValue(advance(), false);
        }
        case TokenKind::Duration: {
            return parseDurationText(advance());
        }
        case TokenKind::String: return decodeStringLiteral(advance().text());
        case TokenKind::Ident: {
            const std::string_view text = advance().text();
            // Names known to the schema win over the user's own declarations, which are looked at
            // only afterwards.
            if (const auto named = m_schemaRefs.find(text); named != m_schemaRefs.end()) {
                return ast::Ref{named->second, std::string(text)};
            }
            std::string name(text);
            // Where a parameter accepts both globals and constants, a bare name does not show
            // which is meant. It becomes a global reference only if it is declared as a variable
            // and not as a constant; otherwise it stays plain text.
            if (param != nullptr && param->type == "ref" && m_declaredVars.count(name) != 0 &&
                m_declaredConsts.count(name) == 0 && takesRefKind(*param, "global") && takesRefKind(*param, "const")) {
                return ast::Ref{ast::RefKind::Global, name};
            }
            return name;
        }
        case TokenKind::Enum: return extractEnumMember(advance().text());
        case TokenKind::LBracket: {
            advance();
            if (param == nullptr || param->tupleItems.empty()) {
                std::vector<ast::Ref> refs;
                // The end test stops the loop on an unclosed list. A trailing comma is accepted,
                // since the closing bracket is tested again before the next item: [a, 5,] gives
                // references named "a" and "5".
                while (!check(TokenKind::RBracket) && !atEnd()) {
                    if (!check(TokenKind::Ident) && !check(TokenKind::Number)) {
                        addError(625, "expected identifier or number in array literal", peek().span());
                        break;
                    }
                    refs.push_back(ast::Ref{ast::RefKind::Global, std::string(advance().text())});
                    if (!match(TokenKind::Comma)) break;
                }
                expect(TokenKind::RBracket, "after array items");
                return refs;
            }
            std::vector<ast::ScalarValue> tuple;
            while (!check(TokenKind::RBracket) && !atEnd()) {
                ast::Value element = parseOperand(nullptr);
                // Relies on the order of the alternatives in ast::Value: the first four are the
                // ones a tuple may hold. Reordering them means changing these cases too. A nested
                // bracket comes back as a list of references, because it is parsed without a
                // parameter, and is not accepted.
                switch (element.index()) {
                    case 0: tuple.emplace_back(std::get<0>(element)); break;
                    case 1: tuple.emplace_back(std::get<1>(element)); break;
                    case 2: tuple.emplace_back(std::move(std::get<2>(element))); break;
                    case 3: tuple.emplace_back(std::move(std::get<3>(element))); break;
                    default: addError(625, "expected scalar in tuple array", peek().span()); break;
                }
                if (!match(TokenKind::Comma)) break;
            }
            expect(TokenKind::RBracket, "after tuple array");
            return tuple;
        }
        default:
            addError(625, "expected value (number, string, identifier, or enum)", token.span());
            // Consumes the unexpected token so that a caller parsing in a loop cannot stall on it.
            advance();
            return std::int32_t{0};
    }
}

// The parentheses are optional, but an opening one requires its partner. The flag only selects
// which error is reported when the operator is missing.
TwcParser::Condition TwcParser::parseCondition(bool loopCondition) {
    const bool bracketed = match(TokenKind::LParen);
    Condition condition;
    condition.left = parseOperand(nullptr);
    if (!isCompareOp(peek().kind)) {
        if (loopCondition) {
            addError(662, "while condition must be a comparison 'left op right' or 'true'", peek().span());
        } else {
            addError(633, "condition requires comparison: 'left op right' (e.g. 'x > 0', 'count == 5')", peek().span());
        }
        // The left side is kept and completed to "left GT 0", a well-formed condition for the
        // caller to go on with.
        condition.op = "GT";
        condition.right = std::int32_t{0};
        if (bracketed && check(TokenKind::RParen)) advance();
        return condition;
    }
    condition.op = tokenToCompareOp(advance().kind);
    condition.right = parseOperand(nullptr);
    if (bracketed) expect(TokenKind::RParen, "after condition");
    return condition;
}

// Works as a range test, so the comparison kinds must stay next to each other in TokenKind, with
// Greater first and NotEq last.
bool TwcParser::isCompareOp(TokenKind kind) {
    const auto index = static_cast<std::int32_t>(kind);
    return index >= static_cast<std::int32_t>(TokenKind::Greater) && index <= static_cast<std::int32_t>(TokenKind::NotEq);
}

std::string TwcParser::tokenToCompareOp(TokenKind kind) {
    switch (kind) {
        case TokenKind::Greater: return "GT";
        case TokenKind::Less: return "LT";
        case TokenKind::GreaterEq: return "GE";
        case TokenKind::LessEq: return "LE";
        case TokenKind::EqEq: return "EQ";
        case TokenKind::NotEq: return "NE";
        default: return "UNKNOWN";
    }
}

std::int32_t TwcParser::parseDurationText(const Token& duration) {
    const std::string text(duration.text());
    // strtoll sets errno only on failure, so an old ERANGE would otherwise be taken for an
    // overflow here.
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    // Two limits apply: ERANGE catches text too large for long long, and the comparisons catch
    // what does not fit in 32 bits. 3000000000 parses well but exceeds 2147483647, so it is
    // reported and becomes 0.
    if (errno == ERANGE || value > INT32_MAX || value < INT32_MIN) {
        addError(625, "duration of " + text + " ms is out of range", duration.span());
        return 0;
    }
    return static_cast<std::int32_t>(value);
}

// Cuts at the first "::", so "Mode::Fast" gives "Fast" and "A::B::C" gives "B::C". Text without a
// separator is returned whole.
std::string TwcParser::extractEnumMember(std::string_view text) {
    const auto separator = text.find("::");
    return std::string(separator == std::string_view::npos ? text : text.substr(separator + 2));
}

ast::Value TwcParser::parseNumberValue(const Token& number, bool negative) {
    if (isFloatText(number.text())) {
        // A float can be negated after parsing because its range is symmetric; the integer path
        // needs the sign beforehand.
        const float value = parseFloatText(number);
        return negative ? -value : value;
    }
    return parseIntegerText(number, negative);
}

// Takes exactly one token, and one that is neither number nor string becomes its own text. Signed
// numbers need parseOperand, because the minus is a separate token.
ast::Value TwcParser::parseLiteral() {
    const Token token = advance();
    if (token.kind == TokenKind::Number) return parseNumberValue(token, false);
    if (token.kind == TokenKind::String) return decodeStringLiteral(token.text());
    return std::string(token.text());
}

}  // namespace stvcc::twc
