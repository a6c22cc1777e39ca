// EnumDef: one enumeration of the schema with its values.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace stvcc::schema {

struct EnumValueDef {
    std::int32_t id = 0;
    std::optional<std::string> token;  // operator text, e.g. ">" for "GT"
    std::string description;
    std::vector<std::string> allowedTypes;
};

struct EnumDef {
    std::string description;
    std::map<std::string, EnumValueDef> values;
};

}  // namespace stvcc::schema
