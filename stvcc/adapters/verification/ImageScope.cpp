// Reducing values to canonical image values: resolving names in scope, canonical numbers, lifted texts.
#include "stvcc/adapters/verification/ImageScope.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <iomanip>
#include <locale>
#include <sstream>
#include <string_view>
#include <type_traits>
#include <variant>

namespace stvcc::adapters::verification::detail {

namespace {

// Only the kind and the text are set; a caller that needs a reference kind, a float or items fills
// them in afterwards.
ImageValue make(int kind, std::string text = {}) {
    ImageValue value;
    value.kind = kind;
    value.text = std::move(text);
    return value;
}

// The text is the identity and not the name used in the program, so two programs that name the
// same declaration differently inside still compare equal.
ImageValue reference(ast::RefKind kind, std::string identity) {
    ImageValue value = make(ImageValue::Reference, std::move(identity));
    value.refKind = static_cast<int>(kind);
    return value;
}

// Plain ranges are used because std::isxdigit and std::isdigit are undefined for negative char
// values.
bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// An optional sign, then 0x and hex digits, or decimal digits with at most one point.
bool writtenLikeNumber(const std::string& text) {
    // Accepts "-0x1F", "12.5" and "3."; rejects ".5", "1e3" and the empty text. A bare "0x" is too
    // short for the hex branch and then fails as decimal at the x.
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (text.size() - i >= 3 && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        for (std::size_t j = i + 2; j < text.size(); ++j) {
            if (!isHexDigit(text[j])) return false;
        }
        return true;
    }
    if (i >= text.size() || !isDigit(text[i])) return false;
    int points = 0;
    for (std::size_t j = i + 1; j < text.size(); ++j) {
        if (text[j] == '.') {
            if (++points > 1) return false;
        } else if (!isDigit(text[j])) {
            return false;
        }
    }
    return true;
}

// The classic locale guarantees a point as the decimal mark, which liftedName looks for to
// recognize a real number: 0.1f gives "0.100000".
std::string sixDecimals(float value) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << std::fixed << std::setprecision(6) << value;
    return out.str();
}

// A text that begins with one of these is not looked up among globals and constants. The bracket
// is among them, so a written list goes on to the splitting step.
constexpr std::string_view FIRST_OF_NO_NAME = "$@#%[\"";

bool mayBeName(const std::string& text) {
    return text.empty() || FIRST_OF_NO_NAME.find(text.front()) == std::string_view::npos;
}

void trimBlanks(std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        text.clear();
        return;
    }
    // A last non-blank character must exist once a first one was found, so the subtraction cannot
    // wrap. Blanks inside the text stay.
    text = text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The order of the attempts decides the result: global, constant, list, lifted number, and the
// plain string when none of them applies.
ImageValue canonicalString(const std::string& text, const Scope& scope, const ParamContext& context) {
    if (context.resolvesNames && mayBeName(text)) {
        const auto global = scope.globals.find(text);
        // A global skipped for not being a string does not end the search; the same text may still
        // name a constant.
        if (global != scope.globals.end() && (!context.stringGlobalsOnly || scope.stringGlobals.count(text) != 0)) {
            return reference(ast::RefKind::Global, global->second);
        }
        const auto constant = scope.consts.find(text);
        // Mandatory constants do not resolve here, so a text equal to such a name goes on to the
        // later steps.
        if (constant != scope.consts.end() && scope.mandatoryConsts.count(text) == 0) {
            return reference(ast::RefKind::Const, constant->second);
        }
    }
    // The length test comes first because front() and back() must not be called on an empty text.
    if (context.splitsLists && text.size() >= 2 && text.front() == '[' && text.back() == ']') {
        ImageValue list = make(ImageValue::List);
        const std::string inner = text.substr(1, text.size() - 2);
        std::size_t start = 0;
        // For "[a, b]" the comma at 1 yields "a", then the rest " b" is trimmed to "b". The piece
        // after the last comma is added before the loop ends, so "[]" still gives one item, with
        // an empty name.
        while (true) {
            const auto comma = inner.find(',', start);
            std::string piece = inner.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            trimBlanks(piece);
            list.items.push_back(scope.name(piece));
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        return list;
    }
    if (context.liftsNumbers) {
        // Lifting makes "0x10" and the integer 16 the same value, both with the text "16".
        if (auto lifted = liftedName(text)) {
            scope.refuseLiftedCollision(*lifted);
            return make(ImageValue::Lifted, std::move(*lifted));
        }
    }
    return make(ImageValue::String, text);
}

}  // namespace

std::optional<std::string> Scope::identity(ast::RefKind kind, const std::string& name) const {
    const std::string* found = identityView(kind, name);
    if (found == nullptr) return std::nullopt;
    return *found;
}

const std::string* Scope::identityView(ast::RefKind kind, const std::string& name) const {
    const std::map<std::string, std::string>* table = nullptr;
    switch (kind) {
        case ast::RefKind::Global: table = &globals; break;
        case ast::RefKind::Const: table = &consts; break;
        case ast::RefKind::Script: table = &scripts; break;
        case ast::RefKind::LocalConst:
            // Local constants come from two places: those of the schema, valid in all chains, and
            // those the current chain's trigger adds.
            if (localConsts.count(name) != 0 ||
                std::find(chainLocalConsts.begin(), chainLocalConsts.end(), name) != chainLocalConsts.end()) {
                // This points at the caller's own argument, so the caller has to keep that string
                // alive while it uses the result.
                return &name;
            }
            return nullptr;
    }
    if (table == nullptr) return nullptr;
    const auto found = table->find(name);
    if (found == table->end()) return nullptr;
    return &found->second;
}

ImageValue Scope::ref(const ast::Ref& ref) const {
    // A reference whose kind does not hold the name is tried again as a bare name among all kinds.
    if (auto found = identity(ref.kind, ref.name)) return reference(ref.kind, std::move(*found));
    return name(ref.name);
}

ImageValue Scope::name(const std::string& name) const {
    // The order of the kinds is the shadowing rule: a local constant hides a global of the same
    // name, which hides a constant, which hides a script.
    for (const ast::RefKind kind :
         {ast::RefKind::LocalConst, ast::RefKind::Global, ast::RefKind::Const, ast::RefKind::Script}) {
        if (auto found = identity(kind, name)) return reference(kind, std::move(*found));
    }
    // The shape is checked first because liftedName ignores what follows a real number: "1.5x"
    // would otherwise be lifted as 1.5.
    if (writtenLikeNumber(name)) {
        if (auto lifted = liftedName(name)) {
            refuseLiftedCollision(*lifted);
            return make(ImageValue::Lifted, std::move(*lifted));
        }
    }
    return make(ImageValue::Unresolved, name);
}

// The lookup uses the internal name, the key of `globals`, while the message also shows the
// identity. The exception ends the imaging of the whole program, not just of this value.
void Scope::refuseLiftedCollision(const std::string& text) const {
    const auto found = globals.find(text);
    if (found != globals.end()) {
        throw ImageError("the literal " + text + " is lifted under the internal name of global '" + found->second +
                         "'");
    }
}

// "0x10" becomes "16" and "1.50" becomes "1.5", while decimal integers keep their spelling, so
// "007" and "7" remain different texts.
std::optional<std::string> liftedName(const std::string& text) {
    if (text.empty() || text.front() == '+') return std::nullopt;
    // The strto functions set errno on a range error but never clear it, so a stale ERANGE would
    // reject a good number.
    errno = 0;
    char* end = nullptr;
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        const long long value = std::strtoll(text.c_str(), &end, 16);
        if (errno == ERANGE || end != text.c_str() + text.size()) return std::nullopt;
        return std::to_string(value);
    }
    if (text.find('.') != std::string::npos) {
        const float value = std::strtof(text.c_str(), &end);
        if (errno == ERANGE || end == text.c_str()) return std::nullopt;
        std::ostringstream out;
        out.imbue(std::locale::classic());
        // The default precision of six significant digits is part of the canonical form:
        // "0.100000" gives "0.1" and "1234567.0" gives "1.23457e+06".
        out << value;
        return out.str();
    }
    // The parsed value is dropped: the call only checks that the whole text is an integer within
    // the range of long long.
    std::strtoll(text.c_str(), &end, 10);
    if (errno == ERANGE || end == text.c_str() || end != text.c_str() + text.size()) return std::nullopt;
    return text;
}

namespace {

// One scalar alternative, read where it lies: a value is never copied to be reduced.
ImageValue canonicalOf(const ast::Ref& ref, const Scope& scope, const ParamContext&) { return scope.ref(ref); }

ImageValue canonicalOf(std::int32_t number, const Scope& scope, const ParamContext& context) {
    if (context.liftsNumbers) {
        std::string text = std::to_string(number);
        scope.refuseLiftedCollision(text);
        return make(ImageValue::Lifted, std::move(text));
    }
    // The kind is left at its default, which has to be Integer: putCanonical in ProgramImage.cpp
    // writes that kind for the same case, and the two must agree.
    ImageValue result;
    result.intValue = number;
    return result;
}

ImageValue canonicalOf(float real, const Scope& scope, const ParamContext& context) {
    if (context.liftsNumbers) {
        // A float stays a Float even where numbers are lifted; only its lifted text is checked
        // against the globals, so 1.5f is tested as "1.5".
        if (const auto lifted = liftedName(sixDecimals(real))) scope.refuseLiftedCollision(*lifted);
    }
    ImageValue result = make(ImageValue::Float);
    result.floatValue = real;
    return result;
}

ImageValue canonicalOf(const std::string& text, const Scope& scope, const ParamContext& context) {
    return canonicalString(text, scope, context);
}

}  // namespace

ImageValue canonicalScalar(const ast::ScalarValue& value, const Scope& scope, const ParamContext& context) {
    // Overload resolution picks the reduction, so a new alternative in ast::ScalarValue needs its
    // own canonicalOf.
    return std::visit([&](const auto& scalar) { return canonicalOf(scalar, scope, context); }, value);
}

ImageValue canonical(const ast::Value& value, const Scope& scope, const ParamContext& context) {
    if (const auto* refs = std::get_if<std::vector<ast::Ref>>(&value)) {
        ImageValue list = make(ImageValue::List);
        for (const auto& ref : *refs) list.items.push_back(scope.ref(ref));
        return list;
    }
    if (const auto* tuple = std::get_if<std::vector<ast::ScalarValue>>(&value)) {
        ParamContext itemContext = context;
        // Items of a tuple are not split again, so an item written "[a, b]" does not become a
        // nested list.
        itemContext.splitsLists = false;
        ImageValue list = make(ImageValue::List);
        for (const auto& item : *tuple) list.items.push_back(canonicalScalar(item, scope, itemContext));
        return list;
    }
    return std::visit(
        [&](const auto& scalar) -> ImageValue {
            using T = std::decay_t<decltype(scalar)>;
            // The visitor is compiled for each alternative, and canonicalOf has no overload for
            // the two vectors, so this branch must be discarded at compile time.
            if constexpr (std::is_same_v<T, std::vector<ast::Ref>> || std::is_same_v<T, std::vector<ast::ScalarValue>>) {
                return {};  // handled above
            } else {
                return canonicalOf(scalar, scope, context);
            }
        },
        value);
}

}  // namespace stvcc::adapters::verification::detail
