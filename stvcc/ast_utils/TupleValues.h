// tupleValues: a parameter value's tuple elements, typed by the parameter's tuple items.
#pragma once

#include <optional>
#include <vector>

#include "stvcc/ast/Value.h"
#include "stvcc/schema/ParamDef.h"

namespace stvcc::ast_utils {

// The elements of a value given for a parameter with tuple items, typed item by item;
// none when the parameter has no tuple items or the value is neither a reference list nor a tuple list.
std::optional<std::vector<ast::ScalarValue>> tupleValues(const ast::Value& value, const schema::ParamDef& def);

}  // namespace stvcc::ast_utils
