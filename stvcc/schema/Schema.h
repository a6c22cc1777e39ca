// Schema: the loaded block schema, everything a device program may contain, and its mandatory constants.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "stvcc/schema/BinaryFormatDef.h"
#include "stvcc/schema/BlockDef.h"
#include "stvcc/schema/CategoryDef.h"
#include "stvcc/schema/EnumDef.h"
#include "stvcc/schema/LocalConstDef.h"
#include "stvcc/schema/ParamDef.h"
#include "stvcc/schema/StepFieldDef.h"
#include "stvcc/schema/TriggerDef.h"
#include "stvcc/schema/TwsCompatDef.h"
#include "stvcc/schema/TypeDef.h"

namespace stvcc::schema {

// The block schema: what a device program may contain. Read-only once loaded
// (and once a local-constant catalogue has been applied).
struct Schema {
    std::string id;
    std::string version;
    std::map<std::string, BlockDef> blocks;
    std::map<std::string, TriggerDef> triggers;
    std::map<std::string, EnumDef> enums;
    std::map<std::string, TypeDef> types;
    std::map<std::string, CategoryDef> categories;
    BinaryFormatDef binaryFormat;
    TwsCompatDef twsCompat;
    // Filled only by applying a local-constant catalogue.
    std::map<std::string, LocalConstDef> localConsts;
    std::vector<std::int32_t> containerSkips;  // ascending
};

// The constants every program declares: the schema's list, or ANY_TEXT when there is no schema.
inline const std::vector<std::string>& mandatoryConsts(const Schema* schema) {
    static const std::vector<std::string> withoutSchema{"ANY_TEXT"};
    return schema != nullptr ? schema->twsCompat.mandatoryConsts : withoutSchema;
}

inline bool isMandatoryConst(const Schema* schema, const std::string& name) {
    const auto& list = mandatoryConsts(schema);
    return std::find(list.begin(), list.end(), name) != list.end();
}

}  // namespace stvcc::schema
