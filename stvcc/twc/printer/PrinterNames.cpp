// Identifiers: sanitizing, the declared-name map, numeric-literal names and the constants that are written as literals.
#include "stvcc/twc/printer/PrinterNames.h"

#include <algorithm>
#include <variant>

#include "stvcc/VariableNameOrder.h"
#include "stvcc/ast_utils/InlinedLiteralConsts.h"
#include "stvcc/twc/TwcLexer.h"

namespace stvcc::twc {

namespace {

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Sanitizing must change nothing, so empty text, a leading digit and a lexer keyword fail as
// surely as a stray character does.
bool isIdentifier(const std::string& text) { return PrinterNames::sanitizeIdentifier(text) == text; }

// Looks at plain texts and single references. Names inside a reference list or a tuple list are
// not gathered, so a constant named only there counts as unreferenced in
// collectInlinedLiteralConsts.
void collectReferencedTexts(const ast::ParamMap& params, std::set<std::string>& texts) {
    for (const auto& [name, value] : params) {
        if (const auto* text = std::get_if<std::string>(&value)) {
            texts.insert(*text);
        } else if (const auto* ref = std::get_if<ast::Ref>(&value)) {
            texts.insert(ref->name);
        }
    }
}

void collectReferencedTexts(const std::vector<ast::Step>& steps, std::set<std::string>& texts) {
    for (const auto& step : steps) {
        collectReferencedTexts(step.params, texts);
        for (const auto* branch : {&step.fields.thenBranch, &step.fields.elseBranch}) {
            if (!*branch) continue;
            // Nested steps are walked to full depth; a branch that holds something other than a
            // step list is passed over.
            if (const auto* nested = std::get_if<std::vector<ast::Step>>(&**branch)) collectReferencedTexts(*nested, texts);
        }
    }
}

// The key constants are told apart by: the container name, else the value text of an integer
// or a string constant.
std::optional<std::string> constantKey(const ast::ConstDecl& constant) {
    if (constant.sourceName) return constant.sourceName;
    if (const auto* number = std::get_if<std::int32_t>(&constant.value)) return std::to_string(*number);
    if (const auto* text = std::get_if<std::string>(&constant.value)) return *text;
    return std::nullopt;
}

}  // namespace

// Replaces characters one for one, then repairs the ends: "2 go" becomes "2_go" and then "_2_go",
// while a word the lexer knows as a keyword gets a trailing underscore. Different names can end up
// the same here; buildSanitizedNameMap is what keeps declared names apart.
std::string PrinterNames::sanitizeIdentifier(const std::string& text) {
    if (text.empty()) return "_empty";
    std::string out;
    out.reserve(text.size() + 2);
    for (const char c : text) {
        // Bytes from 0x80 up are kept so that UTF-8 sequences stay whole. The cast matters because
        // plain char may be signed, which would make those bytes negative.
        const bool kept = static_cast<unsigned char>(c) >= 0x80 || isAsciiLetter(c) || isDigit(c) || c == '_';
        out.push_back(kept ? c : '_');
    }
    if (isDigit(out.front())) out.insert(out.begin(), '_');
    if (TwcLexer::keywordKind(out) != TokenKind::Ident) out.push_back('_');
    return out;
}

// A name missing from the map is only sanitized, without a warning and without a check against
// names already taken, so buildSanitizedNameMap has to run before declared names are printed.
std::string PrinterNames::sanitized(const std::string& name) {
    const auto found = m_state.sanitizedNames.find(name);
    if (found == m_state.sanitizedNames.end()) return sanitizeIdentifier(name);
    // Configuration symbols are mapped to themselves even when they are not identifiers, so the
    // stored text still has to be sanitized, with its warning, at this point.
    if (!m_state.unprintableSymbols.empty() && m_state.unprintableSymbols.count(found->second) != 0) {
        return printableName("configuration parameter", found->second);
    }
    return found->second;
}

// Gives each declared name its own identifier. Configuration symbols are reserved first, then
// names that are already identifiers, then the rest, which take whatever is left. With variables
// "a b" and "a_b", the second keeps its name and the first becomes "a_b_2", whichever is declared
// first.
void PrinterNames::buildSanitizedNameMap(const ast::Program& program) {
    m_state.sanitizedNames.clear();
    m_state.unprintableSymbols.clear();
    std::set<std::string> used;
    if (program.config) {
        for (const auto& param : program.config->params) {
            m_state.sanitizedNames[param.symbol] = param.symbol;
            used.insert(param.symbol);
            if (!isIdentifier(param.symbol)) m_state.unprintableSymbols.insert(param.symbol);
        }
    }
    auto take = [&](const std::string& name, bool validPass) {
        const std::string base = sanitizeIdentifier(name);
        // Each pass handles one kind of name. A name already in the map keeps its first entry, so
        // a script and a variable of the same name share one identifier.
        if ((base == name) != validPass || m_state.sanitizedNames.count(name) != 0) return;
        std::string candidate = base;
        // Numbering starts at 2 and goes on until a free identifier is found: with "a_b" and
        // "a_b_2" taken, the next is "a_b_3".
        for (unsigned long counter = 2; used.count(candidate) != 0; ++counter) {
            candidate = base + "_" + std::to_string(counter);
        }
        m_state.sanitizedNames[name] = candidate;
        used.insert(candidate);
    };
    // The valid names must go first; otherwise a sanitized name could claim an identifier that a
    // later declaration spells exactly, and that one would be renamed.
    for (const bool validPass : {true, false}) {
        for (const auto& script : program.scripts) take(script.name, validPass);
        for (const auto& constant : program.consts) take(constant.name, validPass);
        for (const auto& var : program.vars) take(var.name, validPass);
    }
}

// Accepts an optional minus followed by hexadecimal digits after 0x, or by decimal digits with at
// most one dot: "-5", "0x1F", ".5" and "5." pass, while "-", "." and "1e3" do not.
bool PrinterNames::isNumericLiteralRef(const std::string& name) {
    std::size_t i = name.empty() || name.front() != '-' ? 0 : 1;
    if (i == name.size()) return false;
    // At least one character must follow the prefix. A bare "0x" falls through to the decimal
    // scan, which rejects it at the x.
    if (name.size() - i > 2 && name[i] == '0' && (name[i + 1] == 'x' || name[i + 1] == 'X')) {
        return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(i + 2), name.end(), isHexDigit);
    }
    bool digit = false;
    bool dot = false;
    for (; i < name.size(); ++i) {
        if (isDigit(name[i])) {
            digit = true;
        } else if (name[i] == '.' && !dot) {
            dot = true;
        } else {
            return false;
        }
    }
    return digit;
}

// Narrows the candidates from ast_utils to those that a trigger or step refers to and whose key no
// other constant shares. The ones dropped are printed by name.
void PrinterNames::collectInlinedLiteralConsts(const ast::Program& program) {
    m_state.inlinedConsts = ast_utils::collectInlinedLiteralConsts(program);
    if (m_state.inlinedConsts.empty()) return;

    std::set<std::string> referenced;
    for (const auto& page : program.pages) {
        for (const auto& chain : page.chains) {
            collectReferencedTexts(chain.trigger.params, referenced);
            collectReferencedTexts(chain.steps, referenced);
        }
    }
    // Keys fold case once each; two constants whose keys fold alike would be numbered as one.
    std::vector<std::optional<std::u16string>> keys;
    keys.reserve(program.consts.size());
    std::map<std::u16string, int> keyCounts;
    for (const auto& constant : program.consts) {
        const auto key = constantKey(constant);
        keys.push_back(key ? std::optional(detail::foldedUtf16(*key)) : std::nullopt);
        if (keys.back()) ++keyCounts[*keys.back()];
    }
    for (std::size_t i = 0; i < program.consts.size(); ++i) {
        const std::string& name = program.consts[i].name;
        if (m_state.inlinedConsts.count(name) == 0) continue;
        const std::u16string own = keys[i] ? *keys[i] : std::u16string();
        const auto shared = keyCounts.find(own);
        // The count includes the constant itself when it has a key, so one is taken off: a count
        // of 2 means one other constant and rules out the literal form. A constant without a key
        // was not counted, so nothing is subtracted.
        const int others = shared == keyCounts.end() ? 0 : shared->second - (keys[i] ? 1 : 0);
        if (referenced.count(name) == 0 || others > 0) m_state.inlinedConsts.erase(name);
    }
}

std::string PrinterNames::printableName(const char* what, const std::string& name) {
    std::string printed = sanitizeIdentifier(name);
    if (printed == name) return printed;
    // The name is still written in its changed form, so printing goes on and the diagnostic is
    // what records the difference.
    warn(std::string(what) + " name '" + name + "' is not a TWC identifier and is printed as '" + printed +
         "' \xE2\x80\x94 the printed text will not reproduce it");
    return printed;
}

void PrinterNames::warn(std::string message) {
    // One warning per distinct problem, however often the name is printed.
    if (!m_state.warned.insert(message).second) return;
    // The set took its own copy of the message above, so the original can be moved into the
    // diagnostic.
    m_state.diagnostics.emplace_back(Severity::Warning, 700, std::move(message), DiagnosticCategory::Validation);
}

}  // namespace stvcc::twc
