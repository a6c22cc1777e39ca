// The embedded default block schema for tests, alone or with the built-in local-constant catalogue.
#pragma once

#include <cstdlib>
#include <string>

#include "stvcc/embedded/DefaultLocalConst.h"
#include "stvcc/embedded/DefaultSchema.h"
#include "stvcc/schema/SchemaLoader.h"

namespace stvcc::twc::testing {

// The embedded default block schema, loaded once; it always loads, so a failure is a broken build.
inline const schema::Schema& builtInSchema() {
    static const schema::Schema schema = [] {
        auto loaded = adapters::SchemaLoader().load(std::string(embedded::DEFAULT_SCHEMA));
        if (!loaded.isOk()) std::abort();
        return std::move(loaded.value());
    }();
    return schema;
}

// The built-in schema with the built-in local-constant catalogue applied, as the driver has it.
inline const schema::Schema& builtInSchemaWithCatalogue() {
    static const schema::Schema schema = [] {
        schema::Schema s = builtInSchema();
        adapters::SchemaLoader().loadLocalConstsFromString(std::string(embedded::DEFAULT_LOCAL_CONST), s);
        return s;
    }();
    return schema;
}

}  // namespace stvcc::twc::testing
