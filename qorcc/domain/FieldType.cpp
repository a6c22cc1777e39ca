// The field type codes' names, and the reading of a name back into a code regardless of case.
#include "qorcc/domain/FieldType.h"

#include <string>

namespace qorcc::domain {

namespace {

// No name is longer; a longer text cannot match and is not worth upper-casing.
constexpr std::size_t kLongestAcceptedText = 16;

}  // namespace

std::string_view fieldTypeToString(FieldType type) {
    const auto code = static_cast<std::uint32_t>(type);
    return code < kEntries.size() ? kEntries[code].name : "UNKNOWN";
}

std::optional<FieldType> parseFieldType(std::string_view text) {
    if (text.empty() || text.size() > kLongestAcceptedText) return std::nullopt;
    std::string upper(text);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    for (const FieldTypeEntry& entry : kEntries) {
        if (entry.name == upper) return entry.type;
    }
    return std::nullopt;
}

}  // namespace qorcc::domain
