// isNumberedLoopLabel: whether a label is one the program text front end gives its loops.
#pragma once

#include <string_view>

namespace stvcc::ast {

// "_loop_" followed by one or more ASCII digits and nothing else: the labels the program text
// front end gives its loops. Only such loops own an end label (the label followed by "_end").
bool isNumberedLoopLabel(std::string_view label);

}  // namespace stvcc::ast
