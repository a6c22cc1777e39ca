// The configuration section: parameters, tombstones and reserved ROM keys.
#include <algorithm>
#include <set>
#include <stdexcept>

#include "stvcc/config/ParamTypeNames.h"
#include "stvcc/config/ScriptId.h"
#include "stvcc/config/ValueRules.h"
#include "stvcc/twc/NumberText.h"
#include "stvcc/twc/StringLiteral.h"
#include "stvcc/twc/TwcParser.h"

namespace stvcc::twc {

namespace {

// Reads the config section into the program: its script id, then one row at a time, each a
// parameter, a tombstone or a list of reserved ROM keys. Parameters and tombstones share one
// attribute reader, and the small value readers return nothing on failure, leaving the recovery to
// their caller. Recovery moves the shared token cursor to the end of the row, so later rows are
// still read after a bad one. The finished section is stored only if the program has none yet.
bool isAllDigits(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// Takes the section keyword and the token after it without looking at their kinds, so the caller
// must have made sure that a string follows.
void TwcParser::parseConfigDecl(ast::Program& program) {
    const Span configSpan = advance().span();
    // A second section is read in full, so that its own errors are reported too, and is then
    // dropped in favour of the first.
    const bool duplicate = program.config.has_value();
    if (duplicate) addError(642, "a program has at most one config section", configSpan);

    ast::ConfigDecl config;
    config.span = configSpan;
    const Token idToken = advance();
    const std::string idText = decodeStringLiteral(idToken.text());
    if (const auto id = config::parseScriptId(idText)) {
        // The zero id is well formed, so it is reported separately from text that does not parse
        // as a UUID.
        if (config::isZeroScriptId(*id)) addError(642, "scriptId must not be the zero UUID", idToken.span());
        config.scriptId = *id;
    } else {
        addError(642, "scriptId '" + idText + "' is not a UUID (8-4-4-4-12 or 32 hex digits)", idToken.span());
    }
    expect(TokenKind::LBrace, "after config scriptId");
    skipNewlines();

    while (!atBlockEnd()) {
        const Token row = peek();
        // The row words are plain identifiers rather than keywords, so they are told apart by
        // their text.
        if (row.kind == TokenKind::Ident && row.text() == "param") {
            parseConfigParam(config);
        } else if (row.kind == TokenKind::Ident && row.text() == "tombstone") {
            parseConfigTombstone(config);
        } else if (row.kind == TokenKind::Ident && row.text() == "reserve") {
            parseConfigReserve(config);
        } else {
            addError(642, "expected 'param', 'tombstone' or 'reserve' in config", row.span());
            skipConfigRow();
        }
        // Catches extra text after a row. A row that was skipped after an error already stands at
        // a newline or the block's end, so it gets no second diagnostic here.
        if (!check(TokenKind::Newline) && !atBlockEnd()) {
            addError(629, "expected newline after config row", peek().span());
            skipConfigRow();
        }
        skipNewlines();
    }
    expect(TokenKind::RBrace, "to close config");
    // Rows add their keys in text order. After sorting, "reserve rom [9, 3]" and "reserve rom [3,
    // 9]" give the same list.
    std::sort(config.reservedRom.begin(), config.reservedRom.end());
    if (!duplicate) program.config = std::move(config);
    skipNewlines();
}

// Reads a row such as "param int count = 5 (id: 1, rom: 2)". An error up to and including the
// default drops the parameter. One in the attributes does not: the parameter is added with the
// fields read so far.
void TwcParser::parseConfigParam(ast::ConfigDecl& config) {
    const Span paramSpan = advance().span();
    std::optional<ast::ParamType> type;
    if (check(TokenKind::KwInt)) {
        type = ast::ParamType::Int;
    } else if (check(TokenKind::KwFloat)) {
        type = ast::ParamType::Float;
    } else if (check(TokenKind::Ident)) {
        type = config::paramTypeFromName(peek().text());
        // The types int and float have keyword tokens of their own, handled above, so an
        // identifier that maps to either of them is refused.
        if (type == ast::ParamType::Int || type == ast::ParamType::Float) type.reset();
    }
    if (!type) {
        addError(642, "expected parameter type bool, int, float, enum or string", peek().span());
        skipConfigRow();
        return;
    }
    advance();
    if (!check(TokenKind::Ident)) {
        addError(642, "expected parameter name", peek().span());
        skipConfigRow();
        return;
    }
    ast::ParamDecl param;
    param.type = *type;
    param.symbol = advance().text();
    param.span = paramSpan;
    if (!check(TokenKind::Assign)) {
        addError(642, "expected '=' and a default after parameter '" + param.symbol + "'", peek().span());
        skipConfigRow();
        return;
    }
    advance();

    const std::string context =
        std::string("default of ") + config::paramTypeName(param.type) + " parameter '" + param.symbol + "'";
    std::optional<ast::Value> defaultValue;
    // A bool is stored as the integer 1 or 0. It may also be written as a number, in which case it
    // takes the last branch, as enum, int and float defaults do.
    if (param.type == ast::ParamType::Bool && check(TokenKind::KwTrue)) {
        advance();
        defaultValue = std::int32_t{1};
    } else if (param.type == ast::ParamType::Bool && check(TokenKind::KwFalse)) {
        advance();
        defaultValue = std::int32_t{0};
    } else if (param.type == ast::ParamType::String) {
        if (auto text = parseConfigString(context)) defaultValue = std::move(*text);
    } else {
        defaultValue = parseConfigNumber(param.type, context);
    }
    // The value reader, or the lexer before it, has already reported the problem, so the row is
    // only skipped.
    if (!defaultValue) {
        skipConfigRow();
        return;
    }
    param.defaultValue = std::move(*defaultValue);
    parseConfigAttributes(param, false);
    config.params.push_back(std::move(param));
}

// Borrows the parameter attribute reader through a scratch declaration and copies out id and rom.
void TwcParser::parseConfigTombstone(ast::ConfigDecl& config) {
    const Span span = advance().span();
    ast::ParamDecl scratch;
    // The type has no effect on the result: with the tombstone flag set, attributes other than id
    // and rom are refused before the type is looked at.
    scratch.type = ast::ParamType::Int;
    parseConfigAttributes(scratch, true);
    ast::Tombstone tombstone;
    tombstone.id = scratch.id;
    tombstone.rom = scratch.rom;
    tombstone.span = span;
    config.tombstones.push_back(tombstone);
}

// Reads a row such as "reserve rom [3, 5]". Several rows add to the same list.
void TwcParser::parseConfigReserve(ast::ConfigDecl& config) {
    advance();
    if (!(check(TokenKind::Ident) && peek().text() == "rom")) {
        addError(642, "expected 'rom' after 'reserve'", peek().span());
        skipConfigRow();
        return;
    }
    advance();
    expect(TokenKind::LBracket, "after 'reserve rom'");
    // Stopping at a newline keeps an unclosed list from swallowing the next row. A comma before
    // the closing bracket is accepted.
    while (!check(TokenKind::RBracket) && !atEnd() && !check(TokenKind::Newline)) {
        const Span keySpan = peek().span();
        const auto key = parseConfigDecimal(config::isRomKeyInRange, 668, "reserved ROM key");
        if (!key) {
            skipConfigRow();
            return;
        }
        // The narrowing relies on isRomKeyInRange having refused a key that does not fit in eight
        // bits.
        const auto byte = static_cast<std::uint8_t>(*key);
        // The search covers the keys of earlier rows too, so a key repeated in another row is also
        // found.
        if (std::find(config.reservedRom.begin(), config.reservedRom.end(), byte) != config.reservedRom.end()) {
            addError(668, "ROM key " + std::to_string(*key) + " is reserved twice", keySpan);
        } else {
            config.reservedRom.push_back(byte);
        }
        if (!match(TokenKind::Comma)) break;
    }
    expect(TokenKind::RBracket, "after reserved ROM keys");
}

// Reads "(id: 1, rom: 2, ...)" into the parameter, in any order. Errors in one attribute mostly
// leave the others readable; a missing name or a broken value list gives up the row, and the
// checks for required attributes are then not made.
void TwcParser::parseConfigAttributes(ast::ParamDecl& param, bool tombstone) {
    // A missing attribute has no token to point at, so those errors use the start of the list.
    const Span listSpan = peek().span();
    if (!check(TokenKind::LParen)) {
        addError(642, "expected '(' with id and rom", peek().span());
        skipConfigRow();
        return;
    }
    advance();
    const char* typeName = config::paramTypeName(param.type);
    const bool isNumeric = param.type == ast::ParamType::Int || param.type == ast::ParamType::Float;
    std::set<std::string> seen;
    while (!check(TokenKind::RParen) && !atEnd()) {
        if (!check(TokenKind::Ident)) {
            addError(642, "expected attribute name", peek().span());
            skipConfigRow();
            return;
        }
        const Token nameToken = advance();
        const std::string name(nameToken.text());
        const Span nameSpan = nameToken.span();
        expect(TokenKind::Colon, "after attribute '" + name + "'");

        // Reports at the attribute's name, then steps over its value so that the next comma can be
        // matched and the remaining attributes read.
        auto refuse = [&](std::string message) {
            addError(642, std::move(message), nameSpan);
            skipConfigValue();
        };
        // The name is recorded before its value is read. An id with a bad value therefore counts
        // as given and is not reported as missing as well.
        if (!seen.insert(name).second) {
            refuse("attribute '" + name + "' is given twice");
        } else if (name == "id") {
            if (auto id = parseConfigDecimal(config::isParamIdInRange, 667, "parameter id")) {
                param.id = static_cast<std::uint32_t>(*id);
            }
        } else if (name == "rom") {
            if (auto rom = parseConfigDecimal(config::isRomKeyInRange, 668, "ROM key")) {
                param.rom = static_cast<std::uint8_t>(*rom);
            }
        } else if (tombstone) {
            // This test stands after id and rom and before the others, which is what limits a
            // tombstone to those two.
            refuse("a tombstone takes only id and rom, not '" + name + "'");
        } else if (name == "size") {
            if (param.type != ast::ParamType::String) {
                refuse(std::string("size applies only to string parameters, not ") + typeName);
            } else if (auto size = parseConfigDecimal(config::isStringSize, 670, "string size (4, 8, 12 or 16)")) {
                param.size = static_cast<std::uint8_t>(*size);
            }
        } else if (name == "values") {
            if (param.type != ast::ParamType::Enum) {
                refuse(std::string("values apply only to enum parameters, not ") + typeName);
            } else if (!parseConfigEnumValues(param)) {
                // The value reader has already reported the error and skipped the row, so there is
                // no closing parenthesis to expect.
                return;
            }
        } else if (name == "min" || name == "max" || name == "step") {
            if (!isNumeric) {
                refuse(name + " applies only to int and float parameters, not " + typeName);
            } else {
                // The bound is read in the parameter's own type: "min: 1" is stored as a float for
                // a float parameter, and "min: 1.5" is refused for an int. After a failure the
                // field stays empty.
                auto value = parseConfigNumber(param.type, name);
                (name == "min" ? param.min : name == "max" ? param.max : param.step) = std::move(value);
            }
        } else if (name == "label" || name == "hint" || name == "group" || name == "unit" || name == "widget") {
            auto text = parseConfigString(name);
            auto& field = name == "label"   ? param.label
                          : name == "hint"  ? param.hint
                          : name == "group" ? param.group
                          : name == "unit"  ? param.unit
                                            : param.widget;
            field = std::move(text);
        } else {
            refuse("unknown attribute '" + name + "'");
        }
        if (!match(TokenKind::Comma)) break;
    }
    expect(TokenKind::RParen, "after attributes");

    // These checks ask whether the name appeared, not whether its value was good.
    if (seen.count("id") == 0) addError(642, "missing attribute 'id'", listSpan);
    if (seen.count("rom") == 0) addError(642, "missing attribute 'rom'", listSpan);
    if (!tombstone && param.type == ast::ParamType::String && seen.count("size") == 0) {
        addError(642, "a string parameter needs size", listSpan);
    }
    if (!tombstone && param.type == ast::ParamType::Enum && seen.count("values") == 0) {
        addError(642, "an enum parameter needs values", listSpan);
    }
}

// Reads a list such as [0: "Off", 1: "On"] in text order. False means that the row has been
// skipped and the caller must stop; an empty list returns true and adds no options.
bool TwcParser::parseConfigEnumValues(ast::ParamDecl& param) {
    expect(TokenKind::LBracket, "before enum values");
    while (!check(TokenKind::RBracket) && !atEnd()) {
        const auto value = parseConfigNumber(ast::ParamType::Enum, "enum value");
        if (!value) {
            skipConfigRow();
            return false;
        }
        expect(TokenKind::Colon, "after enum value");
        auto label = parseConfigString("enum option label");
        if (!label) {
            skipConfigRow();
            return false;
        }
        // Asking for the Enum type takes the integer path of parseConfigNumber, so the value holds
        // an int32 and std::get does not throw.
        param.values.push_back(ast::EnumOption{std::get<std::int32_t>(*value), std::move(*label)});
        if (!match(TokenKind::Comma)) break;
    }
    expect(TokenKind::RBracket, "after enum values");
    return true;
}

// Reads an optional minus and a number. Float takes integer text as well; the other types accept
// only integers. On a missing number the cursor stays on the unexpected token, though a minus
// before it is already consumed.
std::optional<ast::Value> TwcParser::parseConfigNumber(ast::ParamType type, const std::string& context) {
    const bool negative = match(TokenKind::Minus);
    if (!check(TokenKind::Number)) {
        addError(642, "expected a number for " + context, peek().span());
        return std::nullopt;
    }
    const Token number = advance();
    if (type == ast::ParamType::Float) {
        const float value = parseFloatText(number);
        // Keeps negative zero out of the program: "-0.0" is stored as 0.0.
        return (negative && value != 0.0f) ? -value : value;
    }
    if (isFloatText(number.text())) {
        addError(642, "expected an integer for " + context, number.span());
        return std::nullopt;
    }
    if (isMalformedNumberText(number.text())) return std::nullopt;  // reported by the lexer
    try {
        // The sign goes in together with the digits, because -2147483648 fits an int32 while
        // 2147483648 does not.
        return parseIntegerLiteral(number.text(), negative);
    } catch (const std::bad_alloc&) {
        // bad_alloc is itself a std::exception, so without this earlier handler a lack of memory
        // would be reported as a number out of range.
        throw;
    } catch (const std::exception&) {
        addError(642,
                 "integer literal '" + std::string(negative ? "-" : "") + std::string(number.text()) + "' is out of range for " +
                     context,
                 number.span());
        return std::nullopt;
    }
}

std::optional<std::string> TwcParser::parseConfigString(const std::string& context) {
    if (!check(TokenKind::String)) {
        addError(642, "expected a quoted string for " + context, peek().span());
        return std::nullopt;
    }
    return decodeStringLiteral(advance().text());
}

// Reads an unsigned decimal and lets the caller's predicate decide its range. The given code is
// used only for range errors; text of the wrong form is reported as 642.
std::optional<std::uint64_t> TwcParser::parseConfigDecimal(const std::function<bool(std::uint64_t)>& inRange,
                                                           std::int32_t code, const std::string& context) {
    // Taken before the sign, so that an error for "-5" points at the minus.
    const Span span = peek().span();
    const bool negative = match(TokenKind::Minus);
    if (!check(TokenKind::Number)) {
        addError(642, "expected a decimal number for " + context, peek().span());
        return std::nullopt;
    }
    const std::string text(advance().text());
    const auto value = config::parseDecimal(text);
    // No value can mean two things, and the digits tell them apart: "0x10" is not a decimal, while
    // a run of digits too long for 64 bits is one and is reported below as out of range.
    if (!value && !isAllDigits(text)) {
        addError(642, "expected a decimal number for " + context, span);
        return std::nullopt;
    }
    // A minus is refused whatever the digits are, so "-0" is out of range too.
    if (!value || negative || !inRange(*value)) {
        addError(code, context + " " + (negative ? "-" : "") + text + " is out of range", span);
        return std::nullopt;
    }
    return value;
}

// Stops in front of the newline or the block's end without consuming it, because parseConfigDecl
// tests for exactly these after each row.
void TwcParser::skipConfigRow() {
    while (!atBlockEnd() && !check(TokenKind::Newline)) advance();
}

// Steps over one value: an optional minus, then a bracketed list or a single token.
void TwcParser::skipConfigValue() {
    match(TokenKind::Minus);
    // A closing parenthesis also ends the skip, so a list without its bracket does not run past
    // the attributes.
    if (match(TokenKind::LBracket)) {
        while (!check(TokenKind::RBracket) && !check(TokenKind::RParen) && !atEnd()) advance();
        match(TokenKind::RBracket);
        return;
    }
    // A separator here means the value is absent; it is left in place for the attribute loop.
    if (!check(TokenKind::Comma) && !check(TokenKind::RParen) && !check(TokenKind::Newline)) advance();
}

}  // namespace stvcc::twc
