// Reading a reference list or tuple list as typed tuple elements for a parameter's items.
#include "stvcc/ast_utils/TupleValues.h"

#include <cstdint>
#include <limits>
#include <string>

namespace stvcc::ast_utils {

namespace {

// An optional sign and decimal digits, within the 32-bit signed range.
std::optional<std::int32_t> readInt32(const std::string& text) {
    std::size_t position = 0;
    bool negative = false;
    if (position < text.size() && (text[position] == '+' || text[position] == '-')) {
        negative = text[position] == '-';
        ++position;
    }
    // Refuses an empty text and a lone sign, which would otherwise read as 0.
    if (position == text.size()) {
        return std::nullopt;
    }
    std::int64_t magnitude = 0;
    for (; position < text.size(); ++position) {
        const char c = text[position];
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        magnitude = magnitude * 10 + (c - '0');
        // One above the maximum is let through because -2147483648 has the magnitude 2147483648.
        // Testing after each digit also keeps a long text from overflowing the 64-bit magnitude.
        if (magnitude > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) {
            return std::nullopt;
        }
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    // Stops 2147483648 without a minus sign, the one value the loop lets through that does not
    // fit.
    if (value > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

}  // namespace

std::optional<std::vector<ast::ScalarValue>> tupleValues(const ast::Value& value, const schema::ParamDef& def) {
    // Also keeps the modulo below from dividing by zero.
    if (def.tupleItems.empty()) {
        return std::nullopt;
    }
    if (const auto* refs = std::get_if<std::vector<ast::Ref>>(&value)) {
        std::vector<ast::ScalarValue> elements;
        elements.reserve(refs->size());
        for (std::size_t i = 0; i < refs->size(); ++i) {
            const ast::Ref& ref = (*refs)[i];
            // The items repeat over the list: with two items, elements 0, 2 and 4 take the first
            // and 1 and 3 the second.
            const schema::ParamDef& item = def.tupleItems[i % def.tupleItems.size()];
            // An enum element becomes a plain string, and the reference's kind is dropped.
            if (item.type == "enum") {
                elements.emplace_back(ref.name);
            } else if (item.type == "value" && !item.acceptsRef()) {
                // The name 12 becomes the integer 12, while a name that is no 32-bit integer stays
                // a reference.
                if (auto number = readInt32(ref.name)) {
                    elements.emplace_back(*number);
                } else {
                    elements.emplace_back(ref);
                }
            } else {
                elements.emplace_back(ref);
            }
        }
        return elements;
    }
    if (const auto* tuple = std::get_if<std::vector<ast::ScalarValue>>(&value)) {
        // Its elements carry their own types, so they are copied as they are, without consulting
        // the items.
        return *tuple;
    }
    return std::nullopt;
}

}  // namespace stvcc::ast_utils
