// The block schema's entries the linearizer asks for, each looked up by name once.
#include "stvcc/linear/SchemaLookup.h"

#include <algorithm>

namespace stvcc::adapters {

// Without a schema the index stays empty, and trigger and block then answer null instead of
// failing.
SchemaLookup::SchemaLookup(const schema::Schema* schema) : m_schema(schema) {
    if (m_schema) m_index.emplace(*m_schema);
}

const schema::TriggerDef* SchemaLookup::trigger(const std::string& event) const {
    return m_index ? m_index->trigger(event) : nullptr;
}

const schema::BlockDef* SchemaLookup::block(const std::string& blockName) const {
    return m_index ? m_index->block(blockName) : nullptr;
}

// Entries are keyed by the block's address and built on first request, so pass the schema's own
// BlockDef, not a temporary copy.
const BlockFields& SchemaLookup::fields(const schema::BlockDef& block) const {
    return m_blockFields.try_emplace(&block, block).first->second;
}

bool SchemaLookup::isMandatoryConst(std::string_view name) const {
    const auto& list = mandatoryConsts();
    return std::find(list.begin(), list.end(), name) != list.end();
}

}  // namespace stvcc::adapters
