#pragma once

#include "stvcc/ast/SortedNameMap.h"
#include "stvcc/ast/Value.h"

namespace stvcc::ast {

// The parameters of a step or trigger.
using ParamMap = SortedNameMap<Value>;

}  // namespace stvcc::ast
