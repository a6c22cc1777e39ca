// Checks of configuration parameter values: string values, constraints and defaults against them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "stvcc/ast/Program.h"

namespace stvcc::config {

// Each check answers a lower-case message fragment, or nothing when the value is acceptable;
// the caller prefixes it with the parameter's name.

// Whether a UTF-8 text fits a device field of `size` bytes (one kept for the terminating zero)
// and holds only what a parameter value may hold.
std::optional<std::string> stringValueError(const std::string& text, std::size_t size);

// Limits of int and float parameters and the options of enum parameters.
std::optional<std::string> constraintsError(const ast::ParamDecl& param);

// The default against the type and the limits; meant for parameters whose constraints passed.
std::optional<std::string> defaultError(const ast::ParamDecl& param);

}  // namespace stvcc::config
