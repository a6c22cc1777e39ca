// A run's local-constant catalogue applied to its schema, strictly when named, leniently when found.
#pragma once

#include <string>

#include "stvcc/cli/road/CompileSink.h"
#include "stvcc/cli/road/RunPaths.h"
#include "stvcc/schema/Schema.h"
#include "stvcc/schema/SchemaLoader.h"

// The code of a catalogue named by --local-const that cannot be applied; its warnings are 207.
inline constexpr int LOCAL_CONST_FILE_CODE = 208;

struct LocalConstSource {
    std::string executableDir;
    // The schema file's path; empty with the built-in schema.
    std::string schemaPath;
    // Named by --local-const; empty lets discovery look.
    std::string localConstPath;
};

// Where applying the catalogue left the run.
struct LocalConstsApplied {
    bool goOn = true;
    // Why the run ends, as shown after "Error: "; empty when the path observer refused.
    std::string error;
};

// Applies the run's local-constant catalogue to the schema: the one named by --local-const
// strictly, a discovered one leniently. A run that cannot go on has been told why through the sink.
LocalConstsApplied applyLocalConsts(const stvcc::adapters::SchemaLoader& loader, stvcc::schema::Schema& schema,
                                    const LocalConstSource& source, stvcc::ICompileSink& sink, stvcc::RunPaths& paths);
