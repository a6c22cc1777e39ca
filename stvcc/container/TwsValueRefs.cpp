// A diagram slot (category and number) as a reference or as the literal it stands for.
#include "stvcc/container/TwsValueRefs.h"

#include <cerrno>
#include <cstdlib>

#include "stvcc/container/TwsAutoLiterals.h"
#include "stvcc/container/TwsNameLookups.h"
#include "stvcc/container/TwsValues.h"
#include "stvcc/container/TwsVarNames.h"

namespace stvcc::adapters {

namespace {

constexpr std::int32_t INTEGER_OVERFLOW_WARNING = 1003;

}  // namespace

// Gives a reference even where createVarRef would give a literal. The category is compared in
// lower case, and one that is not listed falls through to a Global reference under the plain name.
ast::Ref TwsValueRefs::createVarRefAsRef(const std::string& category, std::int32_t number) {
    const TwsVarNames names(m_state);
    const std::string lower = toLower(category);
    const std::string name = names.getVarName(category, number);
    if (lower == "localconst") {
        return ast::Ref{ast::RefKind::LocalConst, name};
    }
    if (lower == "global") {
        return ast::Ref{ast::RefKind::Global, m_state.autoLiteralGlobals.count(name) != 0 ? name : names.twcGlobalName(name)};
    }
    if (lower == "const") {
        // Once a reference to such a constant is handed out, the constant must be kept; from then
        // on createVarRef returns a reference for it instead of its text.
        if (m_state.selfNamedStringConsts.count(name) != 0) {
            m_state.keptConsts.insert(name);
        }
        const auto& byPosition = m_state.constNamesByPosition;
        // The lookup by position goes first and uses the slot's number; the script name and the
        // plain name are fallbacks.
        if (const auto named = byPosition.find(number); named != byPosition.end()) {
            return ast::Ref{ast::RefKind::Const, named->second};
        }
        if (const auto script = m_state.scriptNames.find(name); script != m_state.scriptNames.end()) {
            return ast::Ref{ast::RefKind::Const, script->second};
        }
        return ast::Ref{ast::RefKind::Const, name};
    }
    return ast::Ref{ast::RefKind::Global, name};
}

// Tries the literal forms first and falls back to createVarRefAsRef.
ast::Value TwsValueRefs::createVarRef(const std::string& category, std::int32_t number) {
    const std::string name = TwsVarNames(m_state).getVarName(category, number);
    const std::string lower = toLower(category);
    if (lower == "const" && m_state.selfNamedStringConsts.count(name) != 0 && m_state.keptConsts.count(name) == 0) {
        return TwsNameLookups(m_state).lookupConstStringValue(name);
    }
    if (lower == "global" && m_state.autoLiteralGlobals.count(name) != 0) {
        const AutoLiteral literal = autoLiteralValue(name);
        if (const auto* integer = std::get_if<std::int32_t>(&literal)) {
            return *integer;
        }
        if (const auto* real = std::get_if<float>(&literal)) {
            return *real;
        }
        // A name with a dot is a real number, so the integer overflow check does not apply.
        if (name.find('.') == std::string::npos) {
            // strtoll sets errno only on failure, so an old ERANGE would hide the warning.
            errno = 0;
            char* end = nullptr;
            const long long wide = std::strtoll(name.c_str(), &end, 10);
            if (end != name.c_str() && errno != ERANGE) {
                // Keeps the low 32 bits: 3000000000 becomes -1294967296.
                const auto truncated = static_cast<std::int32_t>(static_cast<std::uint32_t>(wide));
                m_state.diagnostics.emplace_back(Severity::Warning, INTEGER_OVERFLOW_WARNING,
                                                 "Integer literal '" + name +
                                                     "' overflows int32, will be truncated to " +
                                                     std::to_string(truncated),
                                                 DiagnosticCategory::Validation);
            }
        }
        return name;
    }
    return createVarRefAsRef(category, number);
}

}  // namespace stvcc::adapters
