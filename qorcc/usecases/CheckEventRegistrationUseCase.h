// Declares the check of the keyword each handler of main.p is declared with.
#pragma once

#include <vector>

#include "qorcc/domain/Diagnostic.h"
#include "qorcc/domain/Project.h"
#include "qorcc/domain/ScriptSymbols.h"

namespace qorcc::usecases {

// Whether main.p declares its handlers with the keyword the project asks for: an event handler
// must answer an API endpoint ("EVENT_NOT_REGISTERED"), and a function that a platform
// subscription calls must be an event handler ("PUBLIC_SHOULD_BE_EVENT"). Names compare byte for
// byte; one error per violation, in the order of the script's functions.
class CheckEventRegistrationUseCase {
public:
    std::vector<domain::Diagnostic> check(const domain::Project& project, const domain::ScriptSymbols& symbols) const;
};

}  // namespace qorcc::usecases
