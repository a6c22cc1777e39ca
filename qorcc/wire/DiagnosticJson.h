// Declares the writer of a diagnostic as the JSON object of the output documents.
#pragma once

#include <nlohmann/json.hpp>

#include "qorcc/domain/Diagnostic.h"

namespace qorcc::wire {

// The diagnostic object of every output document; optional members appear only when set.
nlohmann::json diagnosticToJson(const domain::Diagnostic& diagnostic);

}  // namespace qorcc::wire
