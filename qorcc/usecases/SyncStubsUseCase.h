// The use case that makes main.p's handlers agree with the project's endpoints, with its input and result.
#pragma once

#include <string>
#include <vector>

#include "qorcc/domain/Diagnostic.h"
#include "qorcc/domain/Project.h"
#include "qorcc/domain/ScriptSymbols.h"
#include "qorcc/domain/SyncChanges.h"

namespace qorcc::usecases {

struct SyncStubsInput {
    const domain::Project* project = nullptr;  // not owned; outlives the call
    std::string mainPContent;
    const domain::ScriptSymbols* symbols = nullptr;  // the scan of that same text; not owned
    std::vector<std::string> only;  // endpoint names to restrict to; empty means all
};

struct SyncStubsResult {
    bool ok = false;  // false only when `only` names an endpoint the project lacks
    std::string mainPContent;  // the reconciled text; empty when not ok
    domain::SyncChanges changes;
    std::vector<domain::Diagnostic> diagnostics;  // the problems of the `only` list
};

// Makes the handlers of main.p agree with the project's API endpoints: a missing handler gets a
// stub at the end of the text, a handler whose parameters differ from the declared signature gets
// its list rewritten in place, a matching one is left alone. It also keeps the persisted-handles
// comment block in step with the project and subscribes a new archive callback in start().
// Reads no file; the text comes back in the result.
class SyncStubsUseCase {
public:
    SyncStubsResult run(const SyncStubsInput& input) const;
};

}  // namespace qorcc::usecases
