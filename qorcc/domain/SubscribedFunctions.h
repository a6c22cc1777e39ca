// Declares the set of function names a project's subscriptions name, which makes them events.
#pragma once

#include <string>
#include <unordered_set>

#include "qorcc/domain/Project.h"

namespace qorcc::domain {

// The functions the project's subscriptions name: those handlers are events. A subscription
// without a function names none.
std::unordered_set<std::string> subscribedFunctions(const Project& project);

}  // namespace qorcc::domain
