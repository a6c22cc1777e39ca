// The reader's variable tables filled from a container's "vars": positions, names and scripts.
#pragma once

#include <nlohmann/json.hpp>

#include "stvcc/container/TwsReaderState.h"

namespace stvcc::adapters {

class TwsVarTables {
public:
    explicit TwsVarTables(TwsReaderState& state) : m_state(state) {}

    // Empties and refills the tables from `vars`, the scripts' names last.
    void buildVarTables(const nlohmann::json& vars);
    // Fills `scriptNames` and `declaredNames` from the other tables.
    void assignScriptNames(const nlohmann::json& vars);
    // Indexes the constants of `varsJson` by name, for their texts; after buildVarTables, which
    // names any malformed entry first.
    void indexConstTexts();

private:
    TwsReaderState& m_state;
};

}  // namespace stvcc::adapters
