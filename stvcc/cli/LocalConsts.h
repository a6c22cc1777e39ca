#pragma once

#include <string>

#include "stvcc/cli/CompileSink.h"
#include "stvcc/cli/RunPaths.h"
#include "stvcc/schema/Schema.h"
#include "stvcc/schema/SchemaLoader.h"

struct LocalConstSource {
    std::string executableDir;
    // The schema file's path; empty with the built-in schema.
    std::string schemaPath;
    // Named by --local-const; empty lets discovery look.
    std::string localConstPath;
};

// Applies the run's local-constant catalogue to the schema: the one named by --local-const
// strictly, a discovered one leniently. False (after a message) ends the run.
bool applyLocalConsts(const stvcc::adapters::SchemaLoader& loader, stvcc::schema::Schema& schema,
                      const LocalConstSource& source, stvcc::ICompileSink& sink, stvcc::RunPaths& paths);
