// BlockDef: one block kind of the schema, with its fields, step-field forms and editor settings.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "stvcc/schema/ParamDef.h"
#include "stvcc/schema/StepFieldDef.h"

namespace stvcc::schema {

// One block kind a step may call.
struct BlockDef {
    std::string id;  // opcode as hexadecimal text, kept exactly as written
    std::string category;
    std::string displayName;
    std::string description;
    bool hasElseBranch = false;
    bool paletteVisible = true;
    std::string defaultProps = "{}";
    std::string summaryTemplate;
    std::string flowControl;
    std::map<std::string, std::string> outputLabels;
    std::map<std::string, ParamDef> fields;
    std::vector<std::string> fieldOrder;
    bool hasFieldOrder = false;
    std::map<std::string, StepFieldDef> stepFields;
    std::optional<std::string> gateMode;
    std::optional<std::string> timeoutParam;
    bool skipInBinary = false;
    std::string opcodeDomain = "program";

    // "ifNode", "endNode", "gotoNode" or "stepNode": how the editor shows steps of this block.
    std::string editorNodeType() const;
};

}  // namespace stvcc::schema
