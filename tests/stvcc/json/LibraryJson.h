// Test code: a read document's value as the JSON library's value, so that the reader can be
// compared with the library's own parser.
#pragma once

#include <nlohmann/json.hpp>

#include "stvcc/json/Document.h"

namespace stvcc::json::testing {

// The value the JSON library's own parser makes of the same text: objects keep the last of a
// repeated name, numbers take the library's types.
inline nlohmann::json toLibraryJson(const Value& value) {
    switch (value.kind()) {
        case Value::Kind::Null: return nullptr;
        case Value::Kind::Boolean: return value.boolean();
        case Value::Kind::Integer:
        case Value::Kind::Fraction: {
            const Number number = value.number();
            switch (number.type) {
                case Number::Type::Unsigned: return number.unsignedValue;
                case Number::Type::Signed: return number.signedValue;
                case Number::Type::Float: return number.floatValue;
            }
            return nullptr;
        }
        case Value::Kind::String: return std::string(value.string());
        case Value::Kind::Array: {
            nlohmann::json array = nlohmann::json::array();
            for (const Value element : value.elements()) array.push_back(toLibraryJson(element));
            return array;
        }
        case Value::Kind::Object: {
            nlohmann::json object = nlohmann::json::object();
            for (const Member& member : value.members()) object[std::string(member.key)] = toLibraryJson(member.value);
            return object;
        }
    }
    return nullptr;
}

}  // namespace stvcc::json::testing
