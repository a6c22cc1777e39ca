// Whether a parameter accepts a reference, from its type, accepted kinds and item type.
#include "stvcc/schema/ParamDef.h"

#include <algorithm>

namespace stvcc::schema {

bool ParamDef::acceptsRef() const {
    if (type == "ref" || type == "int" || type == "float" || type == "duration") {
        return true;
    }
    if (type == "value") {
        return accepts.empty() || std::find(accepts.begin(), accepts.end(), "ref") != accepts.end();
    }
    if (type == "array") {
        return itemType.has_value() && *itemType == "value";
    }
    return false;
}

}  // namespace stvcc::schema
