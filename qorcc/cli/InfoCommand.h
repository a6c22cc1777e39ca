// Declares the tool's identity and the info road that prints it.
#pragma once

#include "qorcc/cli/RunContext.h"
#include "qorcc/domain/RuntimeIdentity.h"

namespace qorcc::cli {

domain::RuntimeIdentity makeIdentity();

// The identity document, or with `exportRules` the identifier-rules text alone.
int runInfo(const RunContext& context, bool exportRules);

}  // namespace qorcc::cli
