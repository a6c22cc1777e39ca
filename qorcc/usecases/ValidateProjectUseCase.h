// Declares the project's validation rules and the result that carries every finding.
#pragma once

#include <vector>

#include "qorcc/domain/Diagnostic.h"
#include "qorcc/domain/Project.h"

namespace qorcc::usecases {

struct ValidateResult {
    domain::Project project;  // the validated copy, with enum options derived from labels
    std::vector<domain::Diagnostic> diagnostics;

    bool hasErrors() const;
    bool hasWarnings() const;
};

// The rules a project must meet before code is generated from it. Every rule runs and every
// finding is reported; bad input never throws.
class ValidateProjectUseCase {
public:
    ValidateResult validate(domain::Project project) const;
};

}  // namespace qorcc::usecases
