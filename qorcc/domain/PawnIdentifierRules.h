// Declares the rules for handler parameter names: the pattern, reserved words and the rules text.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace qorcc::domain {

inline constexpr std::string_view kPawnIdentifierPattern = "^[A-Za-z_][A-Za-z0-9_]*$";
inline constexpr std::string_view kPawnIdentifierRulesVersion = "1.0.0";

// The 24 reserved words a handler parameter may not be named, in byte order.
std::span<const std::string_view> pawnReservedWords();

// Not empty, first byte an ASCII letter or "_", then ASCII letters, digits and "_" only.
bool isCIdentifier(std::string_view name);

// Whether a signature argument's name may become a parameter of a handler in main.p.
bool isValidPawnParamName(std::string_view name);

// The published rules text; the hash line is written only when withHash is true.
std::string canonicalisePawnIdentifierRulesJson(bool withHash, std::string_view hash);

}  // namespace qorcc::domain
