// ISchemaLoader: the port that reads block-schema JSON text into a schema.
#pragma once

#include <string>
#include <vector>

#include "stvcc/Diagnostic.h"
#include "stvcc/Result.h"
#include "stvcc/schema/Schema.h"

namespace stvcc::ports {

// Turns the text of a block-schema JSON document into a schema, or into everything wrong with it.
class ISchemaLoader {
public:
    virtual ~ISchemaLoader() = default;
    virtual Result<schema::Schema, std::vector<Diagnostic>> load(const std::string& json) = 0;
};

}  // namespace stvcc::ports
