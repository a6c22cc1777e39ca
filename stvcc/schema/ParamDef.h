// ParamDef: one parameter of a block or trigger, or one position of a tuple.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace stvcc::schema {

// One parameter of a block or trigger, one position of a tuple, or a trigger's repeated parameter.
struct ParamDef {
    std::string type;
    bool required = false;
    std::vector<std::string> requires_;  // JSON "requires"; the word is reserved in C++20
    std::optional<std::int32_t> min;
    std::optional<std::int32_t> max;
    std::optional<std::int32_t> maxLength;
    std::optional<std::string> enumType;
    std::vector<std::string> refKind;
    std::optional<std::string> itemType;
    std::optional<std::string> defaultValue;
    std::vector<std::string> category;
    bool nullable = false;
    std::vector<std::string> accepts;
    bool variadic = false;
    std::vector<ParamDef> tupleItems;
    std::optional<std::string> format;

    // Whether the parameter may take a reference at all.
    bool acceptsRef() const;
};

}  // namespace stvcc::schema
