// Declares the decoders of the endpoints and signatures of tw_project.json.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "qorcc/domain/Diagnostic.h"
#include "qorcc/domain/Project.h"

namespace qorcc::infrastructure {

// Appends one endpoint per object element of a JSON array; other elements keep their place
// in the numbering of message paths.
void decodeEndpoints(const nlohmann::json& value, std::vector<domain::Endpoint>& endpoints,
                     std::vector<domain::Diagnostic>& diagnostics, const std::string& path);

// One argument per element; an unknown type is a note and reads as FST_CELL.
std::vector<domain::SignatureArg> decodeSignature(const nlohmann::json& value,
                                                  std::vector<domain::Diagnostic>& diagnostics,
                                                  const std::string& path);

// The first 32 bytes grouped 8-4-4-4-12 with "-"; empty for a shorter text.
std::string hexToUuid(std::string_view text);

}  // namespace qorcc::infrastructure
