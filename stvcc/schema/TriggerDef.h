// TriggerDef: one trigger kind of the schema, with its repeated parameters.
#pragma once

#include <charconv>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "stvcc/schema/ParamDef.h"

namespace stvcc::schema {

// A parameter a trigger accepts any number of times: "phone", "phone_2", "phone_3", ...
struct VariadicFieldDef {
    std::string prefix;
    ParamDef param;
};

// Position of a repeated trigger field: prefix -> 1, prefix_N (N >= 2) -> N, anything else -1.
inline int getVariadicIndex(const std::string& fieldName, const std::string& prefix) {
    if (fieldName == prefix) return 1;
    if (fieldName.size() <= prefix.size() + 1 || fieldName.compare(0, prefix.size(), prefix) != 0 ||
        fieldName[prefix.size()] != '_') {
        return -1;
    }
    const char* first = fieldName.c_str() + prefix.size() + 1;
    const char* last = fieldName.c_str() + fieldName.size();
    for (const char* p = first; p != last; ++p) {
        if (*p < '0' || *p > '9') return -1;
    }
    int index = 0;
    const auto read = std::from_chars(first, last, index, 10);
    if (read.ec != std::errc() || index < 2) return -1;
    return index;
}

// One trigger kind that starts a chain.
struct TriggerDef {
    bool paletteVisible = true;
    std::string id;  // trigger number as hexadecimal text, kept exactly as written
    std::string displayName;
    std::string description;
    std::string summaryTemplate;
    std::map<std::string, ParamDef> fields;
    std::vector<std::string> fieldOrder;
    bool hasFieldOrder = false;
    std::vector<std::string> implicitLocalConst;
    std::optional<VariadicFieldDef> variadicField;
    std::string opcodeDomain = "program";
};

}  // namespace stvcc::schema
