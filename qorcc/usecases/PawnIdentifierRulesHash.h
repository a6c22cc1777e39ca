// Declares the published hash of the parameter-name rules and the rules text with it.
#pragma once

#include <string>
#include <string_view>

namespace qorcc::usecases {

// "sha256:" and the digest of the rules text without its hash line; computed once per process.
std::string_view pawnIdentifierRulesHash();

// The rules text with the hash line, as `info --export-rules` publishes it.
std::string pawnIdentifierRulesJsonWithHash();

}  // namespace qorcc::usecases
