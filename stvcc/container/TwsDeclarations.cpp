// Container variables as the program's scripts, globals and constants, and their names.
#include <cerrno>
#include <cstdlib>

#include "stvcc/container/LocalConstRow.h"
#include "stvcc/container/TwsDocument.h"
#include "stvcc/container/TwsToAstParser.h"
#include "stvcc/container/TwsValues.h"

namespace stvcc::adapters {

namespace {

// A global without "value" reads its own name as a number.
std::optional<ast::Value> numberFromName(const std::string& name) {
    if (name.empty()) {
        return std::nullopt;
    }
    errno = 0;
    char* end = nullptr;
    const long long integer = std::strtoll(name.c_str(), &end, 10);
    if (end == name.c_str() + name.size() && errno != ERANGE) {
        return ast::Value(static_cast<std::int32_t>(static_cast<std::uint32_t>(integer)));
    }
    errno = 0;
    end = nullptr;
    const double number = std::strtod(name.c_str(), &end);
    if (end == name.c_str() + name.size()) {
        return ast::Value(narrowToFloat(number));
    }
    return std::nullopt;
}

}  // namespace

void TwsToAstParser::assignScriptNames(const Json& vars) {
    m_scriptNames.clear();
    m_declaredNames.clear();
    std::set<std::string> lowerScriptNames;
    std::set<std::string> taken;
    const std::size_t count = twsListSize(vars);
    for (std::size_t i = 0; i < count; ++i) {
        const Json& entry = twsListEntry(vars, i, "vars");
        const std::string name = twsTextMember(entry, "name");
        if (twsTextMember(entry, "type") == "script") {
            lowerScriptNames.insert(toLower(name));
        } else {
            taken.insert(name);
        }
    }
    for (const auto& [position, name] : m_constNamesByPosition) {
        taken.insert(name);
    }
    for (const auto& [container, name] : m_globalNames) {
        taken.insert(name);
    }
    for (const std::string& mandatory : getMandatoryConsts()) {
        taken.insert(mandatory);
    }
    std::set<std::string> assigned;
    for (std::size_t i = 0; i < count; ++i) {
        const Json& entry = twsListEntry(vars, i, "vars");
        if (twsTextMember(entry, "type") != "script") {
            continue;
        }
        const std::string name = twsTextMember(entry, "name");
        if (m_scriptNames.count(name) != 0) {
            continue;
        }
        std::string chosen = name;
        if (taken.count(name) != 0 || assigned.count(toLower(name)) != 0) {
            const auto isFree = [&](const std::string& candidate) {
                const std::string lower = toLower(candidate);
                return taken.count(candidate) == 0 && assigned.count(lower) == 0 && lowerScriptNames.count(lower) == 0;
            };
            chosen = name + "_script";
            for (int n = 2; !isFree(chosen); ++n) {
                chosen = name + "_script_" + std::to_string(n);
            }
        }
        m_scriptNames[name] = chosen;
        assigned.insert(toLower(chosen));
    }
    for (const auto& [container, name] : m_scriptNames) {
        m_declaredNames.insert(name);
    }
    for (const auto& [position, name] : m_constNamesByPosition) {
        m_declaredNames.insert(name);
    }
    for (const auto& [id, name] : m_varNamesById) {
        if (id.first == "global" && m_autoLiteralGlobals.count(name) == 0) {
            m_declaredNames.insert(twcGlobalName(name));
        }
    }
}

std::vector<ast::ScriptDecl> TwsToAstParser::buildScripts(const Json& vars) {
    std::vector<ast::ScriptDecl> scripts;
    std::set<std::string> seen;
    const std::size_t count = twsListSize(vars);
    for (std::size_t i = 0; i < count; ++i) {
        const Json& entry = twsListEntry(vars, i, "vars");
        if (twsTextMember(entry, "type") != "script") {
            continue;
        }
        const std::string name = twsTextMember(entry, "name");
        if (!seen.insert(name).second) {
            // Two scripts under one program name would leave only one of them in the image.
            emitError("Script '" + name + "' appears more than once in the container; only one script may have a name");
            continue;
        }
        ast::ScriptDecl script;
        const auto named = m_scriptNames.find(name);
        script.name = named != m_scriptNames.end() ? named->second : name;
        if (script.name != name) {
            script.sourceName = name;
        }
        script.code = twsTextMember(entry, "value");
        scripts.push_back(std::move(script));
    }
    return scripts;
}

std::vector<ast::VarDecl> TwsToAstParser::buildVars() const {
    std::vector<ast::VarDecl> globals;
    for (const Json& entry : m_globalEntries) {
        const std::string type = twsTextMember(entry, "type");
        const std::string name = twsTextMember(entry, "name");
        if (type == "script" || m_autoLiteralGlobals.count(name) != 0) {
            continue;
        }
        ast::VarDecl global;
        global.name = twcGlobalName(name);
        if (global.name != name) {
            global.sourceName = name;
        }
        std::optional<Json> source;
        if (entry.contains("value")) {
            source = entry["value"];
        } else if (const auto fromName = numberFromName(name)) {
            source = std::holds_alternative<std::int32_t>(*fromName) ? Json(std::get<std::int32_t>(*fromName))
                                                                     : Json(std::get<float>(*fromName));
        }
        if (type == "int") {
            global.type = ast::VarType::Int;
            global.init = twsIntValue(source.value_or(Json()));
        } else if (type == "float") {
            global.type = ast::VarType::Float;
            global.init = twsFloatValue(source.value_or(Json()));
        } else if (type == "string") {
            global.type = ast::VarType::String;
            global.init = twsTextMember(entry, "value");
        } else {
            global.type = ast::VarType::Int;
        }
        globals.push_back(std::move(global));
    }
    return globals;
}

std::vector<ast::ConstDecl> TwsToAstParser::buildConsts() const {
    std::vector<ast::ConstDecl> consts;
    for (std::size_t p = 0; p < m_constEntries.size(); ++p) {
        const Json& entry = m_constEntries[p];
        const std::string type = twsTextMember(entry, "type");
        const std::string name = twsTextMember(entry, "name");
        if (type == "script") {
            continue;
        }
        if (m_selfNamedStringConsts.count(name) != 0 && m_keptConsts.count(name) == 0 && !sharesRawName(name)) {
            continue;
        }
        if (isMandatoryConst(name)) {
            continue;
        }
        ast::ConstDecl constant;
        const auto named = m_constNamesByPosition.find(static_cast<std::int32_t>(p));
        constant.name = named != m_constNamesByPosition.end() ? named->second : name;
        constant.sourceName = name;
        const Json value = entry.contains("value") ? entry["value"] : Json();
        if (type == "int") {
            constant.type = ast::VarType::Int;
            constant.value = twsIntValue(value);
        } else if (type == "float") {
            constant.type = ast::VarType::Float;
            if (value.is_number()) {
                constant.value = narrowToFloat(value.get<double>());
            } else if (value.is_string()) {
                constant.value = twsFloatValue(value);
            } else {
                constant.value = 0.0F;
            }
        } else if (type == "string") {
            constant.type = ast::VarType::String;
            const std::string text = twsTextMember(entry, "value");
            constant.value = isMandatoryConst(text) ? std::string() : text;
        } else {
            constant.type = ast::VarType::Int;
            constant.value = std::int32_t{0};
        }
        consts.push_back(std::move(constant));
    }
    return consts;
}

std::string TwsToAstParser::getVarName(const std::string& category, std::int32_t number) const {
    const std::string lower = toLower(category);
    if (lower == "localconst") {
        const std::int32_t id = localConstIdFromContainer(number);
        const auto found = m_localConstNamesById.find(id);
        return found != m_localConstNamesById.end() ? found->second : "unknown_localconst_" + std::to_string(id);
    }
    const auto found = m_varNamesById.find({lower, number});
    if (found != m_varNamesById.end()) {
        return found->second;
    }
    return "var_" + category + "_" + std::to_string(number);
}

std::string TwsToAstParser::twcGlobalName(const std::string& containerName) const {
    const auto found = m_globalNames.find(containerName);
    return found != m_globalNames.end() ? found->second : containerName;
}

bool TwsToAstParser::sharesRawName(const std::string& name) const {
    if (m_scriptNames.count(name) != 0) {
        return true;
    }
    return m_globalNamesInContainer.count(name) != 0;
}

std::int32_t TwsToAstParser::localConstIdFromContainer(std::int32_t row) const {
    if (m_schema == nullptr) {
        return row;
    }
    const auto id = containerRowToFirmwareId(row, *m_schema);
    return id ? static_cast<std::int32_t>(*id) : row;
}

}  // namespace stvcc::adapters
