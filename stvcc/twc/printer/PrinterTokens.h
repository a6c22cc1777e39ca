// Texts of comparison and arithmetic operators and of durations.
#pragma once

#include <cstdint>
#include <string>

namespace stvcc::twc {

std::string compareOpToToken(const std::string& op);
std::string mathOpToToken(const std::string& op);
// Whether `x = x op y` has the form `x op= y` in program text: not for && and ||, which have
// no compound assignment, nor for an operator the text does not know.
bool hasCompoundAssignment(const std::string& op);
// The comparison that holds exactly when `op` does not.
std::string negatedCompareOp(const std::string& op);
std::string formatDuration(std::int32_t milliseconds);

}  // namespace stvcc::twc
