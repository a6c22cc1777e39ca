// The argument kinds of endpoint and event signatures, with their names and reader.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace qorcc::domain {

// Argument kinds of endpoint and event signatures; the codes are those the device expects.
enum class SignatureArgType : std::uint32_t {
    FST_CELL = 0,
    FST_ARRAY = 1,
    FST_STRING = 2,
    FST_FLOAT = 3,
    FST_FIXED = 4,
};

// Any code outside 1 to 4 reads as "FST_CELL".
std::string_view signatureArgTypeToString(SignatureArgType type);

// Exact, case-sensitive match of the five names.
std::optional<SignatureArgType> parseSignatureArgType(std::string_view text);

}  // namespace qorcc::domain
