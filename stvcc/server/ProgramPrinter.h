// A program printed as proven text, and the outcome judged over the whole request.
#pragma once

#include "stvcc/ast/Program.h"
#include "stvcc/cfg/structure/FlowTrace.h"
#include "stvcc/server/SchemaStore.h"
#include "stvcc/server/ServiceRecords.h"

namespace stvcc::server {

class ProgramPrinter {
public:
    ProgramPrinter(SchemaStore& schemas, const cfg::FlowTrace& trace) : m_schemas(schemas), m_trace(trace) {}

    // Prints `program` with verified printing into `result`, keeping the diagnostics already there
    // and judging ok over all of them. Without a schema nothing is printed and the load's
    // diagnostics say why.
    void printInto(ast::Program& program, FormatResult& result);

private:
    SchemaStore& m_schemas;
    const cfg::FlowTrace& m_trace;
};

}  // namespace stvcc::server
