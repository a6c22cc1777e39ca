// The block schema the editor service works against: loaded once, on first need.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

#include "stvcc/Diagnostic.h"
#include "stvcc/schema/Schema.h"
#include "stvcc/schema/SchemaIndex.h"

namespace stvcc::server {

// Loads the embedded schema (or the text it is given in its place) and the local-constant
// catalogue on the first call of load(), logs the load, and never tries again.
class SchemaStore {
public:
    SchemaStore(std::ostream& log, std::string_view schemaText);
    ~SchemaStore();

    // Empty on success, else why the catalogue could not be applied; loads the schema at once.
    std::string setLocalConstPath(const std::string& path);
    // True when a schema is held and no load diagnostic stands; loads it on the first call.
    bool load();

    // The held schema, or null when the load failed before a schema existed.
    const schema::Schema* schema() const { return m_schema.get(); }
    // Built once the schema is loaded whole: every check reads the same one.
    const schema::SchemaIndex* index() const { return m_index.get(); }
    const Diagnostics& diagnostics() const { return m_diagnostics; }

private:
    std::ostream& m_log;
    std::string m_schemaText;
    std::unique_ptr<schema::Schema> m_schema;
    std::unique_ptr<schema::SchemaIndex> m_index;
    bool m_attempted = false;
    Diagnostics m_diagnostics;
    std::string m_localConstPath;
    std::string m_lastError;
};

}  // namespace stvcc::server
