// The names a handler parameter may take: reserved words, identifier test and the published rules text.
#include "qorcc/domain/PawnIdentifierRules.h"

#include <array>

namespace qorcc::domain {

namespace {

// The order shows in the rules text, so moving a word changes that text and any hash taken over
// it.
constexpr std::array<std::string_view, 24> kReserved = {
    "Fixed", "Float", "bool",   "case",   "const",  "default", "do",    "else",
    "false", "for",   "forward", "goto",  "if",     "native",  "new",   "public",
    "return", "static", "stock", "string", "switch", "true",   "void",  "while",
};

// No reserved word is shorter or longer, so other names skip the comparison.
constexpr std::size_t kShortestReserved = 2;
// "do" and "if" set the lower bound, "default" and "forward" the upper. A longer word added to the
// list without raising this would be accepted as a parameter name.
constexpr std::size_t kLongestReserved = 7;

bool isAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

std::span<const std::string_view> pawnReservedWords() {
    return kReserved;
}

// The empty test must come before name[0] is read. A single letter or "_" passes, since the rest
// is then empty; bytes of 0x80 and above fail, so non-ASCII letters are refused.
bool isCIdentifier(std::string_view name) {
    if (name.empty() || !(isAsciiLetter(name[0]) || name[0] == '_')) return false;
    for (char c : name.substr(1)) {
        if (!(isAsciiLetter(c) || isAsciiDigit(c) || c == '_')) return false;
    }
    return true;
}

// The comparison is case-sensitive: "Float" is refused while "float" is accepted.
bool isValidPawnParamName(std::string_view name) {
    if (!isCIdentifier(name)) return false;
    if (name.size() < kShortestReserved || name.size() > kLongestReserved) return true;
    for (std::string_view word : kReserved) {
        if (word == name) return false;
    }
    return true;
}

// Builds the text by hand in a fixed key order and layout. Nothing is escaped, so `hash` must hold
// no quote, backslash or control character; it is ignored when withHash is false.
std::string canonicalisePawnIdentifierRulesJson(bool withHash, std::string_view hash) {
    std::string text = "{\n";
    text += "  \"rulesVersion\": \"";
    text += kPawnIdentifierRulesVersion;
    text += "\",\n";
    if (withHash) {
        text += "  \"rulesHash\": \"";
        text += hash;
        text += "\",\n";
    }
    text += "  \"pattern\": \"";
    text += kPawnIdentifierPattern;
    text += "\",\n";
    text += "  \"reservedWords\": [";
    for (std::size_t i = 0; i < kReserved.size(); ++i) {
        // The separator goes before each word but the first, as JSON allows no trailing comma.
        if (i > 0) text += ", ";
        text += '"';
        text += kReserved[i];
        text += '"';
    }
    text += "]\n}\n";
    return text;
}

}  // namespace qorcc::domain
