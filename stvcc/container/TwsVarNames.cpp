// The names of container variables: by the category and number a slot gives, and in the program.
#include "stvcc/container/TwsVarNames.h"

#include "stvcc/container/LocalConstRow.h"
#include "stvcc/container/TwsValues.h"

namespace stvcc::adapters {

// Looks names up in the shared reader state and falls back to a generated or unchanged name when a
// table has no entry, so no lookup here fails. The category is lowered for the lookup only; the
// generated name keeps its spelling, so "Global" and 7 without an entry give "var_Global_7".
std::string TwsVarNames::getVarName(const std::string& category, std::int32_t number) const {
    const std::string lower = toLower(category);
    if (lower == "localconst") {
        // The name table is keyed by firmware id, so the row must be translated before the lookup.
        const std::int32_t id = localConstIdFromContainer(number);
        const auto found = m_state.localConstNamesById.find(id);
        return found != m_state.localConstNamesById.end() ? found->second : "unknown_localconst_" + std::to_string(id);
    }
    const auto found = m_state.varNamesById.find({lower, number});
    if (found != m_state.varNamesById.end()) {
        return found->second;
    }
    return "var_" + category + "_" + std::to_string(number);
}

std::string TwsVarNames::twcGlobalName(const std::string& containerName) const {
    // The table holds only renamed globals; a miss means the name is used as it is.
    const auto found = m_state.globalNames.find(containerName);
    return found != m_state.globalNames.end() ? found->second : containerName;
}

bool TwsVarNames::sharesRawName(const std::string& name) const {
    if (m_state.scriptNames.count(name) != 0) {
        return true;
    }
    return m_state.globalNamesInContainer.count(name) != 0;
}

std::int32_t TwsVarNames::localConstIdFromContainer(std::int32_t row) const {
    if (m_state.schema == nullptr) {
        return row;
    }
    const auto id = containerRowToFirmwareId(row, *m_state.schema);
    return id ? static_cast<std::int32_t>(*id) : row;
}

}  // namespace stvcc::adapters
