#include "stvcc/schema/SchemaIndex.h"

namespace stvcc::schema {

SchemaIndex::SchemaIndex(const Schema& schema) {
    m_blocks.reserve(schema.blocks.size());
    for (const auto& [name, def] : schema.blocks) m_blocks.emplace(name, &def);
    m_triggers.reserve(schema.triggers.size());
    for (const auto& [name, def] : schema.triggers) m_triggers.emplace(name, &def);
}

const BlockDef* SchemaIndex::block(std::string_view name) const {
    const auto found = m_blocks.find(name);
    return found == m_blocks.end() ? nullptr : found->second;
}

const TriggerDef* SchemaIndex::trigger(std::string_view name) const {
    const auto found = m_triggers.find(name);
    return found == m_triggers.end() ? nullptr : found->second;
}

}  // namespace stvcc::schema
