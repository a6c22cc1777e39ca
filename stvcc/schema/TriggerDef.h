#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "stvcc/schema/ParamDef.h"

namespace stvcc::schema {

// A parameter a trigger accepts any number of times: "phone", "phone_2", "phone_3", ...
struct VariadicFieldDef {
    std::string prefix;
    ParamDef param;
};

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
