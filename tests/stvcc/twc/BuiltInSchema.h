#pragma once

#include <cstdlib>
#include <string>

#include "stvcc/adapters/SchemaLoader.h"
#include "stvcc/embedded/DefaultSchema.h"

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

}  // namespace stvcc::twc::testing
