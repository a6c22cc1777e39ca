// The container reader's state and tables, shared by the parts that build one conversion's program.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "stvcc/Diagnostic.h"
#include "stvcc/ast/ParamMap.h"
#include "stvcc/schema/Schema.h"

namespace stvcc::adapters {

// The variable tables are emptied and refilled for every conversion; `localConstNamesById` is
// filled once from the schema.
struct TwsReaderState {
    // May be null; the caller keeps it alive.
    const schema::Schema* schema = nullptr;
    Diagnostics diagnostics;
    // Every step's map shares the program's parameter names.
    ast::ParamNames paramNames;

    // The document's "vars", kept whole: the constant texts are looked up while steps are built.
    nlohmann::json varsJson = nlohmann::json::array();
    std::set<std::string> autoLiteralGlobals;
    std::set<std::string> selfNamedStringConsts;
    std::set<std::string> keptConsts;
    std::map<std::string, std::string> scriptNames;
    std::map<std::string, std::string> globalNames;
    std::set<std::string> declaredNames;
    std::map<std::pair<std::string, std::int32_t>, std::string> varNamesById;
    std::map<std::int32_t, std::string> constNamesByPosition;
    std::map<std::string, std::int32_t> constPositionByName;
    std::set<std::string> globalNamesInContainer;
    std::map<std::int32_t, std::string> localConstNamesById;
    // Container entries in position order, with the missing mandatory constants made up.
    std::vector<nlohmann::json> constEntries;
    std::vector<nlohmann::json> globalEntries;
    // The first "const" entry of each name in `varsJson`, for the constant texts.
    std::map<std::string, std::size_t> constEntryByName;
};

// A reader's state over `schema` (may be null): its tables empty but the local constants by id.
TwsReaderState newReaderState(const schema::Schema* schema);

// Every error of the reader is a code-10 syntax diagnostic.
void emitError(TwsReaderState& state, const std::string& message);

}  // namespace stvcc::adapters
