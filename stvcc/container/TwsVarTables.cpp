// The reader's variable tables filled from a container's "vars": positions, names and scripts.
#include "stvcc/container/TwsVarTables.h"

#include <algorithm>

#include "stvcc/VariableNameOrder.h"
#include "stvcc/container/TwsAutoLiterals.h"
#include "stvcc/container/TwsDocument.h"
#include "stvcc/container/TwsValues.h"
#include "stvcc/container/TwsVarNames.h"

namespace stvcc::adapters {

namespace {

using Json = nlohmann::json;

// Fills the name and position tables of the shared reader state from the container's variable
// list. Constants and globals are collected, sorted by name and numbered by their place in that
// order, and these places are the numbers later lookups use. Constants then get numbered program
// names, globals with unusable names get replacements, and scripts are named last because they
// must avoid both. Each step reads what the earlier ones stored, so their order matters.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Takes an unsigned char so that bytes from 0x80 up compare as large values; none of them counts
// as alphanumeric, whatever the locale.
bool isAsciiAlnum(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

void TwsVarTables::buildVarTables(const Json& vars) {
    m_state.autoLiteralGlobals.clear();
    m_state.selfNamedStringConsts.clear();
    m_state.keptConsts.clear();
    m_state.varNamesById.clear();
    m_state.constNamesByPosition.clear();
    m_state.constPositionByName.clear();
    m_state.globalNamesInContainer.clear();
    m_state.constEntries.clear();
    m_state.globalEntries.clear();

    // Collects the names of all entries, whatever their category, so that a replacement name made
    // below cannot equal one of them.
    std::set<std::string> taken;
    const std::size_t count = twsListSize(vars);
    for (std::size_t i = 0; i < count; ++i) {
        const Json& entry = twsListEntry(vars, i, "vars");
        twsReadEntry("vars", i, [&] {
            const std::string name = twsTextMember(entry, "name");
            const std::string category = twsTextMember(entry, "category");
            const std::string type = twsTextMember(entry, "type");
            taken.insert(name);
            if (category == "const") {
                m_state.constEntries.push_back(entry);
                // A string constant whose value equals its own name is recorded as self-named,
                // unless the schema makes it mandatory.
                if (type == "string" && !schema::isMandatoryConst(m_state.schema, name) &&
                    twsTextMember(entry, "value") == name) {
                    m_state.selfNamedStringConsts.insert(name);
                }
            } else if (category == "global") {
                m_state.globalEntries.push_back(entry);
                if (TwsAutoLiterals(m_state).isAutoLiteral(name, entry)) {
                    m_state.autoLiteralGlobals.insert(name);
                }
            }
        });
    }
    // Absent mandatory constants are added before sorting, because each takes a place in the order
    // and shifts the numbers of the constants after it.
    for (const std::string& mandatory : schema::mandatoryConsts(m_state.schema)) {
        const std::vector<Json>& entries = m_state.constEntries;
        const bool present = std::any_of(entries.begin(), entries.end(), [&](const Json& entry) {
            return twsTextMember(entry, "name") == mandatory;
        });
        if (!present) {
            m_state.constEntries.push_back(
                Json{{"name", mandatory}, {"value", ""}, {"type", "string"}, {"category", "const"}});
        }
    }
    const auto byName = [](const Json& a, const Json& b) {
        return variableNameLess(twsTextMember(a, "name"), twsTextMember(b, "name"));
    };
    // The sort is stable, so entries whose names compare as equal keep their container order and
    // their numbers stay predictable.
    std::stable_sort(m_state.constEntries.begin(), m_state.constEntries.end(), byName);
    std::stable_sort(m_state.globalEntries.begin(), m_state.globalEntries.end(), byName);

    // Names that the order cannot tell apart, repeated names included, are neighbours after the
    // sort, so comparing adjacent pairs finds them all. In a run of three, the pairs (1,2) and
    // (2,3) cover every member. The self-named ones among them are marked as kept.
    for (std::size_t p = 0; p + 1 < m_state.constEntries.size(); ++p) {
        const std::string a = twsTextMember(m_state.constEntries[p], "name");
        const std::string b = twsTextMember(m_state.constEntries[p + 1], "name");
        if (!variableNameLess(a, b) && !variableNameLess(b, a)) {
            for (const std::string& name : {a, b}) {
                if (m_state.selfNamedStringConsts.count(name) != 0) {
                    m_state.keptConsts.insert(name);
                }
            }
        }
    }
    // Counts only constants that are neither mandatory nor scripts, so it runs behind the
    // position. With a mandatory constant at 0, a script at 1 and plain constants at 2 and 3, the
    // last two become const_1 and const_2, and position 1 gets no entry.
    std::int32_t constNumber = 0;
    for (std::size_t p = 0; p < m_state.constEntries.size(); ++p) {
        const auto position = static_cast<std::int32_t>(p);
        const std::string name = twsTextMember(m_state.constEntries[p], "name");
        m_state.varNamesById[{"const", position}] = name;
        // For a repeated name the last position wins.
        m_state.constPositionByName[name] = position;
        if (schema::isMandatoryConst(m_state.schema, name)) {
            m_state.constNamesByPosition[position] = name;
        } else if (twsTextMember(m_state.constEntries[p], "type") != "script") {
            m_state.constNamesByPosition[position] = "const_" + std::to_string(++constNumber);
        }
    }
    // Globals are numbered from 0 on their own; the category in the key keeps them apart from
    // constants with the same number.
    for (std::size_t p = 0; p < m_state.globalEntries.size(); ++p) {
        const auto position = static_cast<std::int32_t>(p);
        const std::string name = twsTextMember(m_state.globalEntries[p], "name");
        m_state.varNamesById[{"global", position}] = name;
        m_state.globalNamesInContainer.insert(name);
    }

    // The generated constant names join the taken ones before globals are renamed, so that a
    // replacement cannot collide with them.
    for (const auto& [position, name] : m_state.constNamesByPosition) {
        taken.insert(name);
    }
    for (const std::string& mandatory : schema::mandatoryConsts(m_state.schema)) {
        taken.insert(mandatory);
    }
    m_state.globalNames.clear();
    for (const Json& entry : m_state.globalEntries) {
        const std::string name = twsTextMember(entry, "name");
        // front() and back() below need a non-empty name.
        if (name.empty()) {
            continue;
        }
        // A name that starts like a number, or starts or ends with a blank, is replaced. All
        // others are skipped and get no entry, which twcGlobalName reads as "keep the name".
        const bool numericStart = std::string("0123456789+-.").find(name.front()) != std::string::npos;
        if (!numericStart && !isBlank(name.front()) && !isBlank(name.back())) {
            continue;
        }
        // Each byte other than an ASCII letter or digit becomes an underscore: "1.5" gives "_1_5",
        // and "_1_5_2" if that is taken.
        std::string base = "_";
        for (const char c : name) {
            base += isAsciiAlnum(static_cast<unsigned char>(c)) ? c : '_';
        }
        std::string candidate = base;
        for (int n = 2; taken.count(candidate) != 0; ++n) {
            candidate = base + "_" + std::to_string(n);
        }
        taken.insert(candidate);
        m_state.globalNames[name] = candidate;
    }
    // Must come last: it reads constNamesByPosition and globalNames, both complete only now.
    assignScriptNames(vars);
}

// Gives each script a program name that no constant, global or other script uses. Clashes with
// other variables are tested by exact spelling, clashes between scripts without regard to ASCII
// case. A first pass over the list gathers all names, so the second can avoid those of scripts
// still to come.
void TwsVarTables::assignScriptNames(const Json& vars) {
    m_state.scriptNames.clear();
    m_state.declaredNames.clear();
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
    for (const auto& [position, name] : m_state.constNamesByPosition) {
        taken.insert(name);
    }
    for (const auto& [container, name] : m_state.globalNames) {
        taken.insert(name);
    }
    for (const std::string& mandatory : schema::mandatoryConsts(m_state.schema)) {
        taken.insert(mandatory);
    }
    std::set<std::string> assigned;
    for (std::size_t i = 0; i < count; ++i) {
        const Json& entry = twsListEntry(vars, i, "vars");
        if (twsTextMember(entry, "type") != "script") {
            continue;
        }
        const std::string name = twsTextMember(entry, "name");
        // A script name listed twice keeps the name chosen the first time.
        if (m_state.scriptNames.count(name) != 0) {
            continue;
        }
        std::string chosen = name;
        // The first script in list order keeps its spelling: with "Move" and then "MOVE", the
        // second becomes "MOVE_script". lowerScriptNames is left out of this test because it
        // contains the script's own name; only generated candidates are checked against it.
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
        m_state.scriptNames[name] = chosen;
        assigned.insert(toLower(chosen));
    }
    // Gathers the names the program declares: scripts, constants under their program names, and
    // globals. Auto literal globals are left out.
    for (const auto& [container, name] : m_state.scriptNames) {
        m_state.declaredNames.insert(name);
    }
    for (const auto& [position, name] : m_state.constNamesByPosition) {
        m_state.declaredNames.insert(name);
    }
    const TwsVarNames names(m_state);
    for (const auto& [id, name] : m_state.varNamesById) {
        if (id.first == "global" && m_state.autoLiteralGlobals.count(name) == 0) {
            m_state.declaredNames.insert(names.twcGlobalName(name));
        }
    }
}

// Stores each constant's index in varsJson, not its sorted position. emplace keeps the first entry
// of a repeated name, unlike constPositionByName, which keeps the last.
void TwsVarTables::indexConstTexts() {
    m_state.constEntryByName.clear();
    for (std::size_t i = 0; i < twsListSize(m_state.varsJson); ++i) {
        const Json& entry = twsListEntry(m_state.varsJson, i, "vars");
        if (toLower(twsTextMember(entry, "category")) == "const") {
            m_state.constEntryByName.emplace(twsTextMember(entry, "name"), i);
        }
    }
}

}  // namespace stvcc::adapters
