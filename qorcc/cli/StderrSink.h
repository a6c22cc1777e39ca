// The diagnostics sink that echoes each diagnostic to standard error under --verbose.
#pragma once

#include <ostream>

#include "qorcc/ports/IDiagnosticsSink.h"

namespace qorcc::cli {

// Under --verbose, one line per diagnostic: "[qorcc] <severity> <code>: <message>".
class StderrSink : public ports::IDiagnosticsSink {
public:
    StderrSink(bool verbose, std::ostream& err) : verbose_(verbose), err_(err) {}

    void report(const domain::Diagnostic& diagnostic) override;

private:
    bool verbose_;
    std::ostream& err_;
};

}  // namespace qorcc::cli
