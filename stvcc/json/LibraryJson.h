// A read document's value as the JSON library's value.
#pragma once

#include <nlohmann/json.hpp>

#include "stvcc/json/Document.h"

namespace stvcc::json {

// The value the JSON library's own parser makes of the same text: objects keep the last of a
// repeated name, numbers take the library's types. For readers that still take the library's
// values; it costs about ten times the document.
nlohmann::json toLibraryJson(const Value& value);

}  // namespace stvcc::json
