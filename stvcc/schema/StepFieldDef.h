// StepFieldDef: one step-field form of a block ("short", "extended" or "simple").
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace stvcc::schema {

// One step-field form of a block ("short", "extended" or "simple").
struct StepFieldDef {
    std::string form;
    std::optional<std::string> field;
    std::vector<std::string> fields;
    bool required = false;
    std::optional<std::string> type;
};

}  // namespace stvcc::schema
