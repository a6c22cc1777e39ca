#include "stvcc/schema/SchemaIndex.h"

#include <algorithm>
#include <utility>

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
        m_fields[at] = {hash, &fields, &name, &def, FieldTraits::of(def)};
    }
}

const SchemaIndex::FieldSlot* SchemaIndex::fieldSlot(const std::map<std::string, ParamDef>& fields,
                                                     std::string_view name) const {
    const std::uint32_t hash = fieldHash(&fields, name);
    const std::size_t mask = m_fields.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        const FieldSlot& slot = m_fields[at];
        if (slot.def == nullptr) return nullptr;
        if (slot.hash == hash && slot.owner == &fields && sameText(*slot.name, name)) return &slot;
    }
}

const ParamDef* SchemaIndex::field(const std::map<std::string, ParamDef>& fields, std::string_view name) const {
    if (const FieldSlot* slot = fieldSlot(fields, name)) return slot->def;
    // Fields of a map the schema does not hold (a copy) are looked up where they are.
    const auto found = fields.find(std::string(name));
    return found == fields.end() ? nullptr : &found->second;
}

SchemaIndex::FieldInfo SchemaIndex::fieldInfo(const std::map<std::string, ParamDef>& fields,
                                              std::string_view name) const {
    if (const FieldSlot* slot = fieldSlot(fields, name)) return {slot->def, slot->traits};
    const auto found = fields.find(std::string(name));
    if (found == fields.end()) return {};
    return {&found->second, FieldTraits::of(found->second)};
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
            if (!def.accepts.empty()) {
                const auto accepts = [&](std::string_view name) {
                    return std::find(def.accepts.begin(), def.accepts.end(), name) != def.accepts.end();
                };
                const bool acceptsInt = accepts("int");
                const bool acceptsFloat = accepts("float");
                const bool acceptsString = accepts("string");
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
