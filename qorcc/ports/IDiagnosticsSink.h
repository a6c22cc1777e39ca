// The port that receives each diagnostic of a build as it arises.
#pragma once

#include "qorcc/domain/Diagnostic.h"

namespace qorcc::ports {

// Receives every diagnostic of a build at the moment it arises (progress for `--verbose`).
class IDiagnosticsSink {
public:
    virtual ~IDiagnosticsSink() = default;

    virtual void report(const domain::Diagnostic& diagnostic) = 0;
};

}  // namespace qorcc::ports
