// Declares the writer of the change report of stub synchronisation as a JSON object.
#pragma once

#include <nlohmann/json.hpp>

#include "qorcc/domain/SyncChanges.h"

namespace qorcc::wire {

// The change report of stub synchronisation: "baseMainPHash" and the four lists, the record's
// field names as keys.
nlohmann::json syncChangesToJson(const domain::SyncChanges& changes);

}  // namespace qorcc::wire
