// Parameter values: numbers, texts, references, reference lists, trigger and configuration values.
#include "stvcc/twc/printer/PrinterValues.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <variant>

#include "stvcc/FloatLiteral.h"
#include "stvcc/twc/TwcLexer.h"
#include "stvcc/twc/printer/PrinterText.h"

namespace stvcc::twc {

namespace {

// Narrower than sanitizeIdentifier, which keeps bytes from 0x80 up: a text with accented letters
// is no bare word here and is quoted.
bool isAsciiIdentifier(const std::string& text) {
    if (text.empty()) return false;
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    if (!letter(text.front())) return false;
    return std::all_of(text.begin(), text.end(), [&](char c) { return letter(c) || (c >= '0' && c <= '9'); });
}

// A hexadecimal number written as text; anything else after the prefix would not read back as
// one token.
bool isHexNumberText(const std::string& text) {
    if (text.size() < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return false;
    return std::all_of(text.begin() + 2, text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
}

}  // namespace

bool PrinterValues::startsLikeReference(const std::string& text) {
    return !text.empty() && std::string_view("$@#%[\"").find(text.front()) != std::string_view::npos;
}

// Picks the written form from the type held. For texts and constant references the order of the
// tests decides, since a constant's name can be both in the declared-name map and among the
// inlined constants.
void PrinterValues::printValue(std::ostringstream& out, const ast::Value& value) {
    if (const auto* number = std::get_if<std::int32_t>(&value)) {
        out << *number;
    } else if (const auto* real = std::get_if<float>(&value)) {
        if (std::isfinite(*real)) {
            out << formatFloatLiteral(*real);
            return;
        }
        // Infinity and NaN are written as the stream spells them. The warning goes straight to the
        // diagnostics, so it is recorded for each such value and not once per message as with
        // PrinterNames::warn.
        std::ostringstream text;
        text << *real;
        out << text.str();
        m_state.diagnostics.emplace_back(Severity::Warning, 700, "float value " + text.str() + " has no TWC literal form",
                                 DiagnosticCategory::Validation);
    } else if (const auto* text = std::get_if<std::string>(&value)) {
        // Tested before the declared names: an inlined constant is declared too, and the next test
        // would write its identifier instead of the literal.
        if (m_state.inlinedConsts.count(*text) != 0) {
            printString(out, *text);
        } else if (m_state.sanitizedNames.count(*text) != 0) {
            out << m_names.sanitized(*text);
        } else if (isAsciiIdentifier(*text) && TwcLexer::keywordKind(*text) == TokenKind::Ident) {
            // A keyword would not read back as a text; it is quoted like any other word.
            out << *text;
        } else if (isHexNumberText(*text)) {
            // A text such as 0x1F starts with a digit and so fails the identifier test, yet it can
            // stand unquoted as a single number token.
            out << *text;
        } else {
            printString(out, *text);
        }
    } else if (const auto* ref = std::get_if<ast::Ref>(&value)) {
        switch (ref->kind) {
            case ast::RefKind::Const: {
                // For an inlined constant the name itself is the literal text, so it is the name
                // that gets quoted, not the constant's value.
                if (m_state.inlinedConsts.count(ref->name) != 0) {
                    printString(out, ref->name);
                    return;
                }
                if (!PrinterNames::isNumericLiteralRef(ref->name)) {
                    out << m_names.sanitized(ref->name);
                    return;
                }
                // A constant whose name reads as a number, such as "5", cannot be written as an
                // identifier. Its value is written in its place, or the name as it stands when no
                // value is recorded.
                const auto found = m_state.constValues.find(ref->name);
                if (found == m_state.constValues.end()) {
                    out << ref->name;
                } else if (m_state.substituting.count(ref->name) != 0) {
                    // The constant's value leads back to itself: there is no value to write.
                    out << ref->name;
                    m_names.warn("constant '" + ref->name +
                                 "' takes its value from itself and has no TWC literal form");
                } else if (const auto* constText = std::get_if<std::string>(&found->second)) {
                    // Quoted directly: passing the text back through printValue could write it
                    // bare or take it for a declared name.
                    printString(out, *constText);
                } else {
                    // Marks the constant for the length of the nested call, so a value that refers
                    // back to it is caught by the test above instead of recursing without end.
                    // Removing the mark afterwards lets the same constant be written again later
                    // in the print.
                    m_state.substituting.insert(ref->name);
                    printValue(out, found->second);
                    m_state.substituting.erase(ref->name);
                }
                return;
            }
            case ast::RefKind::Script: out << m_names.sanitized(ref->name); return;
            default:
                // For the remaining kinds a numeric name is written as it stands, with no lookup
                // of a constant's value.
                out << (PrinterNames::isNumericLiteralRef(ref->name) ? ref->name : m_names.sanitized(ref->name));
                return;
        }
    } else if (const auto* refs = std::get_if<std::vector<ast::Ref>>(&value)) {
        out << '[';
        for (std::size_t i = 0; i < refs->size(); ++i) {
            if (i != 0) out << ", ";
            const std::string& name = (*refs)[i].name;
            out << (PrinterNames::isNumericLiteralRef(name) ? name : m_names.sanitized(name));
        }
        out << ']';
    }
    // A tuple list has no form of its own; the block printers write it by its field definition.
}

// Differs from printValue in quoting a text by default, even one that looks like an identifier.
// Inlined constants, declared names and the bare words chosen below are settled before that.
void PrinterValues::printTriggerValue(std::ostringstream& out, const ast::Value& value) {
    const auto* text = std::get_if<std::string>(&value);
    if (text == nullptr) {
        printValue(out, value);
        return;
    }
    if (m_state.inlinedConsts.count(*text) != 0) {
        printString(out, *text);
        return;
    }
    if (m_state.sanitizedNames.count(*text) != 0 && !startsLikeReference(*text)) {
        out << m_names.sanitized(*text);
        return;
    }
    bool bare = *text == "ANY_TEXT";
    if (m_state.options.schema != nullptr && !m_state.options.schema->twsCompat.mandatoryConsts.empty()) {
        const auto& mandatory = m_state.options.schema->twsCompat.mandatoryConsts;
        // A schema with a non-empty list replaces the built-in word altogether: ANY_TEXT then
        // stays bare only if the list contains it.
        bare = std::find(mandatory.begin(), mandatory.end(), *text) != mandatory.end();
    }
    if (bare) {
        out << *text;
    } else {
        printString(out, *text);
    }
}

// Values that are neither integer nor float write nothing, so the caller gets no text for them.
void PrinterValues::printConfigNumber(std::ostringstream& out, const ast::Value& value) {
    if (const auto* number = std::get_if<std::int32_t>(&value)) {
        out << *number;
    } else if (const auto* real = std::get_if<float>(&value)) {
        out << formatFloatLiteral(*real);
    }
}

}  // namespace stvcc::twc
