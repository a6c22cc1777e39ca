// Declares the writer of the symbols of main.p as a JSON object.
#pragma once

#include <nlohmann/json.hpp>

#include "qorcc/domain/ScriptSymbols.h"

namespace qorcc::wire {

// {"emitEventCalls":[...],"publicFunctions":[...],"subscribeCalls":[...]}: the record's field
// names as keys, every list an array, keyword and parameter types as words.
nlohmann::json scriptSymbolsToJson(const domain::ScriptSymbols& symbols);

}  // namespace qorcc::wire
