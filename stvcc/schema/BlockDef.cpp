// How the editor shows a block's steps: if, end, goto or plain step node.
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
