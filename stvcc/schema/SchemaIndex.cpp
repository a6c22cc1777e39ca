#include "stvcc/schema/SchemaIndex.h"

namespace stvcc::schema {

SchemaIndex::SchemaIndex(const Schema& schema)
    : m_blocks(schema.blocks), m_triggers(schema.triggers), m_localConsts(schema.localConsts) {
    std::size_t count = 0;
    for (const auto& [name, block] : schema.blocks) count += block.fields.size();
    for (const auto& [name, trigger] : schema.triggers) count += trigger.fields.size();
    std::size_t size = 8;
    while (size < 2 * count) size *= 2;
    m_fields.resize(size);
    for (const auto& [name, block] : schema.blocks) addFields(block.fields);
    for (const auto& [name, trigger] : schema.triggers) addFields(trigger.fields);
}

std::uint32_t SchemaIndex::fieldHash(const std::map<std::string, ParamDef>* owner, std::string_view name) {
    const auto address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(owner));
    return textHash(name) ^ static_cast<std::uint32_t>((address >> 4) * 0x9e3779b97f4a7c15ull >> 32);
}

void SchemaIndex::addFields(const std::map<std::string, ParamDef>& fields) {
    const std::size_t mask = m_fields.size() - 1;
    for (const auto& [name, def] : fields) {
        const std::uint32_t hash = fieldHash(&fields, name);
        std::size_t at = hash & mask;
        while (m_fields[at].def != nullptr) at = (at + 1) & mask;
        m_fields[at] = {hash, &fields, &name, &def};
    }
}

const ParamDef* SchemaIndex::field(const std::map<std::string, ParamDef>& fields, std::string_view name) const {
    const std::uint32_t hash = fieldHash(&fields, name);
    const std::size_t mask = m_fields.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        const FieldSlot& slot = m_fields[at];
        if (slot.def == nullptr) break;
        if (slot.hash == hash && slot.owner == &fields && sameText(*slot.name, name)) return slot.def;
    }
    // Fields of a map the schema does not hold (a copy) are looked up where they are.
    const auto found = fields.find(std::string(name));
    return found == fields.end() ? nullptr : &found->second;
}

}  // namespace stvcc::schema
