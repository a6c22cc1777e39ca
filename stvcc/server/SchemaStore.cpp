// The schema's one load and its log lines.
#include "stvcc/server/SchemaStore.h"

#include <ostream>

#include "stvcc/embedded/DefaultLocalConst.h"
#include "stvcc/embedded/DefaultSchema.h"
#include "stvcc/schema/SchemaLoader.h"
#include "stvcc/server/ServerLog.h"

namespace stvcc::server {

// The chosen text is copied, so the caller's view may end after construction. The log is held by
// reference and has to outlive the store.
SchemaStore::SchemaStore(std::ostream& log, std::string_view schemaText)
    : m_log(log), m_schemaText(schemaText.empty() ? embedded::DEFAULT_SCHEMA : schemaText) {}

SchemaStore::~SchemaStore() = default;

std::string SchemaStore::setLocalConstPath(const std::string& path) {
    // load() does its work once, so a path given after that would never be applied; it is refused
    // instead of being dropped silently.
    if (m_attempted) {
        return "--local-const must be set before the schema is loaded";
    }
    m_localConstPath = path;
    if (load()) {
        return "";
    }
    // Only a catalogue failure fills `m_lastError`. When the schema itself failed it is still
    // empty, and the general message stands in.
    return m_lastError.empty() ? "failed to load the built-in schema" : m_lastError;
}

bool SchemaStore::load() {
    if (m_attempted) {
        // Later calls repeat the first result from the diagnostics, because each failure below
        // leaves its entries there.
        return m_diagnostics.empty();
    }
    // Set before the work starts, so a failed load counts as the one attempt too.
    m_attempted = true;
    m_log << LOG_PREFIX << "Loading embedded schema...\n";
    adapters::SchemaLoader loader;
    // Every fault of the text comes back as a diagnostic, a value of a kind a reader cannot use too.
    auto loaded = loader.load(std::string(m_schemaText), "");
    if (loaded.isOk()) {
        m_schema = std::make_unique<schema::Schema>(std::move(loaded.value()));
    } else {
        m_diagnostics = std::move(loaded.error());
    }
    if (!m_schema) {
        m_log << LOG_PREFIX << "Schema load failed with " << m_diagnostics.size() << " errors\n";
        return false;
    }
    if (m_localConstPath.empty()) {
        loader.loadLocalConstsFromString(std::string(embedded::DEFAULT_LOCAL_CONST), *m_schema);
    } else {
        const auto applied = loader.loadLocalConstsChecked(m_localConstPath, *m_schema);
        if (!applied.isOk()) {
            m_lastError = "--local-const: " + m_localConstPath + ": " + applied.error();
            // Recorded as a diagnostic as well, so that later calls of load() also return false.
            // The schema stays held at this point, but index() stays null.
            m_diagnostics.emplace_back(Severity::Error, 207, m_lastError, DiagnosticCategory::Schema);
            m_log << LOG_PREFIX << m_lastError << "\n";
            return false;
        }
    }
    // Built last, once the local constants are in the schema, so an index exists only after a load
    // that succeeded in full.
    m_index = std::make_unique<schema::SchemaIndex>(*m_schema);
    m_log << LOG_PREFIX << "Schema loaded: " << m_schema->blocks.size() << " blocks, " << m_schema->triggers.size()
          << " triggers, " << m_schema->localConsts.size() << " localConsts\n";
    return true;
}

}  // namespace stvcc::server
