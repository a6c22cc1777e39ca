// Variable names in script accessor calls replaced by their device numbers.
#include "stvcc/scripts/VariableSubstitution.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <string_view>
#include <vector>

#include "stvcc/text/PawnTextScan.h"

namespace stvcc::adapters {

namespace {

// UTF-8 bytes count, so names in any script are whole words.
bool isIdentifierChar(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '@' ||
           c >= 0x80;
}

// Here '@' ends a word: in the historical syntax the name "x" is replaced inside "x@1", while the
// accessor syntax reads "x@1" as one identifier.
bool isWordChar(unsigned char c) { return isIdentifierChar(c) && c != '@'; }

constexpr std::array<std::string_view, 5> kAccessors = {"GetVar", "SetVar", "GetStringVar", "SetStringVar",
                                                        "GetVarAddr"};
constexpr std::string_view kAccessorMark = "Var";
// Guards the early return in substituteAccessors: an accessor added without the mark in its name
// would be skipped there, so it fails the build instead.
static_assert(std::ranges::all_of(kAccessors,
                                  [](std::string_view name) { return name.find(kAccessorMark) != name.npos; }));

// The pointer leads into the map itself and stays valid only while that entry does; null means the
// name is absent.
template <typename Map>
const std::uint16_t* find(const Map& map, const std::string& name) {
    const auto found = map.find(name);
    return found == map.end() ? nullptr : &found->second;
}

}  // namespace

std::string VariableSubstitution::formatHex(std::uint16_t value) {
    // Two prefix characters, four digits and the terminator need 7 bytes; 10 becomes "0x000A".
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(value));
    return text;
}

bool VariableSubstitution::isKnownVariable(const std::string& name) const {
    // Must cover the same three maps as getOffset: callers test here first because the 0 returned
    // there for an unknown name could also be a real number.
    return m_map.globals.contains(name) || m_map.consts.contains(name) || m_map.localConsts.contains(name);
}

std::uint16_t VariableSubstitution::getOffset(const std::string& name) const {
    for (const auto* map : {&m_map.globals, &m_map.consts, &m_map.localConsts}) {
        if (const std::uint16_t* number = find(*map, name)) {
            return *number;
        }
    }
    return 0;
}

std::string VariableSubstitution::substitute(const std::string& text) const {
    return m_syntax == PawnVariableSyntax::Historical ? substituteHistorical(text) : substituteAccessors(text);
}

// Scans once from left to right: `i` is the reading position and `copied` the end of the input
// already emitted, so skipped text is carried over by the next append. With a = 1 and b = 2,
// "SetVar(a, GetVar(b))" becomes "SetVar(0x0001, GetVar(0x0002))".
std::string VariableSubstitution::substituteAccessors(const std::string& text) const {
    // Every accessor's name holds "Var": a script without it calls none and stays as it is.
    if (text.find(kAccessorMark) == std::string::npos) {
        return text;
    }
    const std::size_t size = text.size();
    std::string out;
    std::size_t copied = 0;
    auto skipSpaces = [&](std::size_t pos) { return text::pawn_scan::skipSpaces(text, pos); };
    auto wordEnd = [&](std::size_t pos) {
        while (pos < size && isIdentifierChar(static_cast<unsigned char>(text[pos]))) ++pos;
        return pos;
    };
    std::size_t i = 0;
    while (i < size) {
        const char c = text[i];
        const char next = i + 1 < size ? text[i + 1] : '\0';
        if (c == '"' || c == '\'') {
            std::size_t j = i + 1;
            while (j < size && text[j] != c) {
                // A backslash takes the next character with it, so an escaped quote does not end
                // the literal; an unterminated literal runs to the end of the text.
                j += (text[j] == '\\' && j + 1 < size) ? 2 : 1;
            }
            i = j < size ? j + 1 : size;
            continue;
        }
        if (c == '/' && next == '/') {
            const std::size_t feed = text.find('\n', i);
            i = feed == std::string::npos ? size : feed;
            continue;
        }
        if (c == '/' && next == '*') {
            const std::size_t close = text.find("*/", i + 2);
            i = close == std::string::npos ? size : close + 2;
            continue;
        }
        if (!isIdentifierChar(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        // Taking the whole identifier keeps a longer name such as "MyGetVar" from matching an
        // accessor by its tail.
        const std::size_t j = wordEnd(i);
        const std::string_view word(text.data() + i, j - i);
        bool accessor = false;
        for (std::string_view name : kAccessors) accessor = accessor || word == name;
        std::size_t open = skipSpaces(j);
        if (!accessor || open >= size || text[open] != '(') {
            i = j;
            continue;
        }
        const std::size_t m = skipSpaces(open + 1);
        const std::size_t p = wordEnd(m);
        const std::size_t q = skipSpaces(p);
        const std::string argument = text.substr(m, p - m);
        if (word != "GetVarAddr") {
            if (argument.empty() || !isKnownVariable(argument) || q >= size || (text[q] != ')' && text[q] != ',')) {
                // Resumes right after the accessor's name, not after its argument, so that in
                // "GetVar(GetVar(a))" the inner call is still found.
                i = j;
                continue;
            }
            out.append(text, copied, m - copied);
            out += formatHex(getOffset(argument));
            // Only the name is consumed; the closing parenthesis or the further arguments are
            // scanned as ordinary text.
            copied = p;
            i = p;
            continue;
        }
        if (argument.empty() || q >= size || text[q] != ')') {
            i = j;
            continue;
        }
        out.append(text, copied, i - copied);
        // The whole call gives way to its argument: with a = 18, "GetVarAddr(a)" becomes "0x0012",
        // while an unknown name is left bare, without the call around it.
        out += isKnownVariable(argument) ? formatHex(getOffset(argument)) : argument;
        copied = q + 1;
        i = q + 1;
    }
    out.append(text, copied, std::string::npos);
    return out;
}

// Works in two passes: the first collects the distinct names used in calls from the untouched
// text, the second replaces them throughout a copy.
std::string VariableSubstitution::substituteHistorical(const std::string& text) const {
    const std::size_t size = text.size();
    std::vector<std::string> names;
    // The first ")" or "," at or after a position; searches move forward, so one answer serves many.
    std::size_t stopFrom = 1;
    // With `stopFrom` above `stopAt` the remembered range is empty, so the first call has to
    // search.
    std::size_t stopAt = 0;
    auto nextStop = [&](std::size_t from) {
        if (from < stopFrom || from > stopAt) {
            const std::size_t found = text.find_first_of("),", from);
            stopFrom = from;
            stopAt = found == std::string::npos ? size : found;
        }
        return stopAt;
    };
    std::size_t i = 0;
    while (i < size) {
        // The call must be spelled exactly so, with no blank before the parenthesis.
        if (text.compare(i, 7, "GetVar(") != 0 && text.compare(i, 7, "SetVar(") != 0) {
            ++i;
            continue;
        }
        const std::size_t s = i + 7;
        // Backs up from the stop over characters that cannot end a word, so "GetVar(level )"
        // yields "level"; leading blanks stay part of the name.
        std::size_t e = nextStop(s);
        while (e > s && !isWordChar(static_cast<unsigned char>(text[e - 1]))) --e;
        if (e == s) {
            i = s;
            continue;
        }
        std::string name = text.substr(s, e - s);
        bool known = false;
        for (const std::string& collected : names) known = known || collected == name;
        if (!known) names.push_back(std::move(name));
        i = e;
    }

    std::string result = text;
    auto wordAt = [&](std::size_t pos) {
        return pos < result.size() && isWordChar(static_cast<unsigned char>(result[pos]));
    };
    // Globals go first, so a name held by both maps gets the global's number; names found only
    // among the program's constants are left alone.
    for (const auto* map : {&m_map.globals, &m_map.localConsts}) {
        for (const std::string& name : names) {
            const std::uint16_t* number = find(*map, name);
            if (number == nullptr) continue;
            std::string replacement = formatHex(*number);
            // This syntax writes lower-case digits: 171 becomes "0x00ab", not "0x00AB".
            for (char& c : replacement) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            // Names are never empty here, because the collecting pass drops them, so front and
            // back are valid.
            const bool firstIsWord = isWordChar(static_cast<unsigned char>(name.front()));
            const bool lastIsWord = isWordChar(static_cast<unsigned char>(name.back()));
            std::size_t at = result.find(name);
            while (at != std::string::npos) {
                const bool before = at > 0 && wordAt(at - 1);
                const bool after = wordAt(at + name.size());
                // A match counts only where word and non-word characters meet at both ends: "a" is
                // replaced in "(a)" but not in "ab".
                if (before != firstIsWord && after != lastIsWord) {
                    result.replace(at, name.size(), replacement);
                    // Continues behind the inserted number, so the same name is not searched for
                    // inside its own replacement.
                    at = result.find(name, at + replacement.size());
                } else {
                    at = result.find(name, at + name.size());
                }
            }
        }
    }
    return result;
}

}  // namespace stvcc::adapters
