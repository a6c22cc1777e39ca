// The errors of one linearize(), each told with the chain, step and field it was met in.
#pragma once

#include <string>
#include <string_view>

#include "stvcc/Diagnostic.h"
#include "stvcc/cfg/Graph.h"

namespace stvcc::adapters {

// Where something is reported from: "chain 'c' step 'set' field 'value'". The text is made only
// when something is reported.
struct MessageContext {
    const std::string* chain = nullptr;
    const std::string* step = nullptr;
    const char* partKind = nullptr;  // "field" or "trigger parameter"; null: no part
    std::string_view part = {};

    std::string text() const;
};

// Error diagnostics where the device format would write something other than the program says.
struct LinearizerDiagnostics {
    Diagnostics list;
    MessageContext context;
    const cfg::Node* node = nullptr;  // the step being made, which a report points at; null: none
    const Span* chainSpan = nullptr;  // where the chain stands, for a report with no step; null: none

    // An error of the linearizer's code, its message after the context.
    void report(const std::string& message);
    // No error, no context.
    void clear();
};

}  // namespace stvcc::adapters
