// The names of signature argument kinds and the exact reading of a name back into a kind.
#include "qorcc/domain/SignatureArgType.h"

#include <array>

namespace qorcc::domain {

namespace {

constexpr std::array<std::string_view, 5> kNames = {"FST_CELL", "FST_ARRAY", "FST_STRING", "FST_FLOAT", "FST_FIXED"};

}  // namespace

std::string_view signatureArgTypeToString(SignatureArgType type) {
    const auto code = static_cast<std::uint32_t>(type);
    return code < kNames.size() ? kNames[code] : kNames[0];
}

std::optional<SignatureArgType> parseSignatureArgType(std::string_view text) {
    for (std::uint32_t code = 0; code < kNames.size(); ++code) {
        if (kNames[code] == text) return static_cast<SignatureArgType>(code);
    }
    return std::nullopt;
}

}  // namespace qorcc::domain
