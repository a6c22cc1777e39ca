// Building the schema index and answering look-ups of definitions, fields and their traits.
#include "stvcc/schema/SchemaIndex.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace stvcc::schema {

namespace {

// Builds the flat hash tables behind the schema index and derives the traits of each field. The
// constructor sizes the tables once from the field counts, then adds each block's and trigger's
// field map; look-ups afterwards probe linearly from the hashed slot until a match or an empty
// slot. Tables are powers of two and at most half full, so a mask replaces the modulo and a probe
// always meets an empty slot. Fields and owners are identified by address, so copies of a
// definition or map take the slower fallback paths.
std::size_t tableSize(std::size_t count) {
    std::size_t size = 8;
    while (size < 2 * count) size *= 2;
    return size;
}

}  // namespace

SchemaIndex::SchemaIndex(const Schema& schema)
    : m_blocks(schema.blocks), m_triggers(schema.triggers), m_localConsts(schema.localConsts),
      m_enums(schema.enums) {
    std::size_t count = 0;
    for (const auto& [name, block] : schema.blocks) count += block.fields.size();
    for (const auto& [name, trigger] : schema.triggers) count += trigger.fields.size();
    m_fields.resize(tableSize(count));
    // Must be the same size as m_fields, because addFields uses one mask for both.
    m_byDef.assign(tableSize(count), -1);
    m_owners.resize(tableSize(schema.blocks.size() + schema.triggers.size()));
    for (const auto& [name, block] : schema.blocks) addFields(block.fields);
    for (const auto& [name, trigger] : schema.triggers) addFields(trigger.fields);
}

std::size_t SchemaIndex::ownerHash(const void* owner) {
    // The mask keeps only low bits, and the low bits of a product depend only on the low bits of
    // the address, so the high half is folded down.
    const std::uint64_t hash = SchemaIndex::addressBits(owner) * 0x9e3779b97f4a7c15ull;
    return static_cast<std::size_t>(hash ^ hash >> 29);
}

void SchemaIndex::addFields(const std::map<std::string, ParamDef>& fields) {
    const std::size_t mask = m_fields.size() - 1;
    std::vector<CheckedField> checked;
    for (const auto& [name, def] : fields) {
        const NameKey key = keyOf(name);
        std::size_t at = fieldHash(&fields, key) & mask;
        while (m_fields[at].def != nullptr) at = (at + 1) & mask;
        // The slot points into the schema's map nodes instead of copying them, which is why the
        // schema must outlive the index.
        m_fields[at] = {key.word, static_cast<std::uint32_t>(key.size), &fields, &name, &def, FieldTraits::of(def)};
        std::size_t byDef = ownerHash(&def) & mask;
        while (m_byDef[byDef] >= 0) byDef = (byDef + 1) & mask;
        m_byDef[byDef] = static_cast<std::int32_t>(at);
        if (def.required || !def.requires_.empty()) checked.push_back({&name, &def});
    }
    const std::size_t ownerMask = m_owners.size() - 1;
    std::size_t at = ownerHash(&fields) & ownerMask;
    while (m_owners[at].owner != nullptr) at = (at + 1) & ownerMask;
    // Stored even when `checked` is empty, so checkedFields can tell a known map with nothing to
    // check from an unknown one, which gives null.
    m_owners[at] = {&fields, std::move(checked)};
}

const SchemaIndex::FieldSlot* SchemaIndex::defSlot(const ParamDef& def) const {
    const std::size_t mask = m_byDef.size() - 1;
    for (std::size_t at = ownerHash(&def) & mask;; at = (at + 1) & mask) {
        const std::int32_t slot = m_byDef[at];
        if (slot < 0) return nullptr;
        if (m_fields[static_cast<std::size_t>(slot)].def == &def) return &m_fields[static_cast<std::size_t>(slot)];
    }
}

const ParamDef* SchemaIndex::fieldElsewhere(const std::map<std::string, ParamDef>& fields, std::string_view name) {
    const auto found = fields.find(std::string(name));
    return found == fields.end() ? nullptr : &found->second;
}

SchemaIndex::FieldInfo SchemaIndex::fieldInfoElsewhere(const std::map<std::string, ParamDef>& fields,
                                                       std::string_view name) {
    // The map's default comparator takes only std::string keys, hence the temporary copy.
    const auto found = fields.find(std::string(name));
    if (found == fields.end()) return {};
    return {&found->second, FieldTraits::of(found->second)};
}

FieldTraits SchemaIndex::traits(const ParamDef& def) const {
    if (const FieldSlot* slot = defSlot(def)) return slot->traits;
    return FieldTraits::of(def);
}

const std::vector<SchemaIndex::CheckedField>* SchemaIndex::checkedFields(
    const std::map<std::string, ParamDef>& fields) const {
    const std::size_t mask = m_owners.size() - 1;
    for (std::size_t at = ownerHash(&fields) & mask;; at = (at + 1) & mask) {
        const OwnerSlot& slot = m_owners[at];
        if (slot.owner == nullptr) return nullptr;
        if (slot.owner == &fields) return &slot.checked;
    }
}

FieldTraits::Type FieldTraits::typeOf(std::string_view type) {
    static constexpr std::pair<std::string_view, Type> NAMES[] = {
        {"int", Type::Int},       {"duration", Type::Duration}, {"float", Type::Float},
        {"ref", Type::Ref},       {"string", Type::String},     {"enum", Type::Enum},
        {"value", Type::Value},   {"variable", Type::Variable},
    };
    for (const auto& [text, code] : NAMES) {
        if (type == text) return code;
    }
    // Types without a code, such as "array", end here; acceptsRef still tells them apart because
    // it reads the type text itself.
    return Type::Other;
}

FieldTraits FieldTraits::of(const ParamDef& def) {
    FieldTraits traits;
    traits.type = typeOf(def.type);
    traits.acceptsRef = def.acceptsRef();
    traits.acceptsOnlyInt = def.accepts.size() == 1 && def.accepts.front() == "int";
    switch (traits.type) {
        case Type::Int:
        case Type::Float:
        case Type::String:
            traits.refDataType = traits.type;
            break;
        case Type::Value:
            // An empty `accepts` sets no restriction, so refDataType stays Other.
            if (!def.accepts.empty()) {
                const auto accepts = [&](std::string_view name) {
                    return std::find(def.accepts.begin(), def.accepts.end(), name) != def.accepts.end();
                };
                const bool acceptsInt = accepts("int");
                const bool acceptsFloat = accepts("float");
                const bool acceptsString = accepts("string");
                // Other entries do not matter: ["int", "ref"] gives Int, while ["int", "string"]
                // stays Other, as does ["float"] alone.
                if (acceptsInt && !acceptsFloat && !acceptsString) {
                    traits.refDataType = Type::Int;
                } else if (acceptsString && !acceptsInt && !acceptsFloat) {
                    traits.refDataType = Type::String;
                }
            }
            break;
        default:
            break;
    }
    return traits;
}

}  // namespace stvcc::schema
