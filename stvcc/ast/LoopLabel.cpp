// Recognising the numbered loop labels ("_loop_" and digits) of the program text front end.
#include "stvcc/ast/LoopLabel.h"

#include <algorithm>

namespace stvcc::ast {

bool isNumberedLoopLabel(std::string_view label) {
    constexpr std::string_view prefix = "_loop_";
    if (label.size() <= prefix.size() || label.substr(0, prefix.size()) != prefix) return false;
    const std::string_view digits = label.substr(prefix.size());
    return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace stvcc::ast
