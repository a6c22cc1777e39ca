// Declares the match of a device's model name against a list of model prefixes.
#pragma once

#include <span>
#include <string_view>

namespace kestrin {

// True when `name` begins with one of `models` (ASCII letters compared without case) and ends
// there or goes on after a blank: the device appends its variant after a blank.
bool matchesModelName(std::string_view name, std::span<const std::string_view> models);

}  // namespace kestrin
