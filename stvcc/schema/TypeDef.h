// TypeDef: one entry of the schema's "types" section.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace stvcc::schema {

// One entry of the schema's "types" section; for the last three members absent and empty differ.
struct TypeDef {
    std::string description;
    std::optional<std::string> baseType;
    std::optional<std::string> unit;
    std::optional<std::map<std::string, std::int32_t>> suffixes;
    std::optional<std::vector<std::string>> oneOf;
    std::optional<std::vector<std::string>> kinds;
};

}  // namespace stvcc::schema
