#include "stvcc/schema/BlockDef.h"

namespace stvcc::schema {

std::string BlockDef::editorNodeType() const {
    if (hasElseBranch) {
        return "ifNode";
    }
    if (flowControl == "terminal") {
        return "endNode";
    }
    if (flowControl == "goto") {
        return "gotoNode";
    }
    return "stepNode";
}

}  // namespace stvcc::schema
