// A diagram slot (category and number) as a reference or as the literal it stands for.
#include <cerrno>
#include <cstdlib>

#include "stvcc/container/TwsToAstParser.h"
#include "stvcc/container/TwsValues.h"

namespace stvcc::adapters {

namespace {

constexpr std::int32_t INTEGER_OVERFLOW_WARNING = 1003;

}  // namespace

ast::Ref TwsToAstParser::createVarRefAsRef(const std::string& category, std::int32_t number) {
    const std::string lower = toLower(category);
    const std::string name = getVarName(category, number);
    if (lower == "localconst") {
        return ast::Ref{ast::RefKind::LocalConst, name};
    }
    if (lower == "global") {
        return ast::Ref{ast::RefKind::Global, m_autoLiteralGlobals.count(name) != 0 ? name : twcGlobalName(name)};
    }
    if (lower == "const") {
        if (m_selfNamedStringConsts.count(name) != 0) {
            m_keptConsts.insert(name);
        }
        if (const auto named = m_constNamesByPosition.find(number); named != m_constNamesByPosition.end()) {
            return ast::Ref{ast::RefKind::Const, named->second};
        }
        if (const auto script = m_scriptNames.find(name); script != m_scriptNames.end()) {
            return ast::Ref{ast::RefKind::Const, script->second};
        }
        return ast::Ref{ast::RefKind::Const, name};
    }
    return ast::Ref{ast::RefKind::Global, name};
}

ast::Value TwsToAstParser::createVarRef(const std::string& category, std::int32_t number) {
    const std::string name = getVarName(category, number);
    const std::string lower = toLower(category);
    if (lower == "const" && m_selfNamedStringConsts.count(name) != 0 && m_keptConsts.count(name) == 0) {
        return lookupConstStringValue(name);
    }
    if (lower == "global" && m_autoLiteralGlobals.count(name) != 0) {
        const AutoLiteral literal = autoLiteralValue(name);
        if (const auto* integer = std::get_if<std::int32_t>(&literal)) {
            return *integer;
        }
        if (const auto* real = std::get_if<float>(&literal)) {
            return *real;
        }
        if (name.find('.') == std::string::npos) {
            errno = 0;
            char* end = nullptr;
            const long long wide = std::strtoll(name.c_str(), &end, 10);
            if (end != name.c_str() && errno != ERANGE) {
                const auto truncated = static_cast<std::int32_t>(static_cast<std::uint32_t>(wide));
                m_diagnostics.emplace_back(Severity::Warning, INTEGER_OVERFLOW_WARNING,
                                           "Integer literal '" + name + "' overflows int32, will be truncated to " +
                                               std::to_string(truncated),
                                           DiagnosticCategory::Validation);
            }
        }
        return name;
    }
    return createVarRefAsRef(category, number);
}

}  // namespace stvcc::adapters
