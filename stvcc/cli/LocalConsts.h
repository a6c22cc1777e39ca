#pragma once

#include <string>

#include "stvcc/cli/Options.h"
#include "stvcc/cli/PathLedger.h"
#include "stvcc/schema/Schema.h"
#include "stvcc/schema/SchemaLoader.h"

// Applies the run's local-constant catalogue to the schema: the one named by --local-const
// strictly, a discovered one leniently. False (after a message) ends the run.
bool applyLocalConsts(const stvcc::adapters::SchemaLoader& loader, stvcc::schema::Schema& schema,
                      const Options& options, const std::string& schemaPath, stvcc::PathLedger& ledger);
