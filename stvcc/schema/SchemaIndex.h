#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "stvcc/TextHash.h"
#include "stvcc/schema/Schema.h"

namespace stvcc::schema {

// What the passes ask of a field's type for every parameter, worked out once per field rather
// than by comparing its type text each time.
struct FieldTraits {
    enum class Type : std::uint8_t { Int, Duration, Float, Ref, String, Enum, Value, Variable, Other };
    Type type = Type::Other;
    // ParamDef::acceptsRef.
    bool acceptsRef = false;
    // Accepts exactly ["int"].
    bool acceptsOnlyInt = false;
    // The data type a referenced variable must have: the field's own type for "int", "float" and
    // "string"; for "value", the one of those three it accepts alone ("int" or "string"); else none.
    Type refDataType = Type::Other;

    static Type typeOf(std::string_view type);
    static FieldTraits of(const ParamDef& def);
};

// A schema's blocks, triggers and local constants hashed by name, for a pass that looks one up
// for every step. Built from the schema as it is; the schema must outlive the index and stay
// unchanged.
class SchemaIndex {
public:
    explicit SchemaIndex(const Schema& schema);

    // The schema's entry of that name, or null.
    const BlockDef* block(std::string_view name) const { return m_blocks.find(name); }
    const TriggerDef* trigger(std::string_view name) const { return m_triggers.find(name); }
    const LocalConstDef* localConst(std::string_view name) const { return m_localConsts.find(name); }
    // The field of that name among the fields of one of the schema's blocks or triggers, or null.
    const ParamDef* field(const std::map<std::string, ParamDef>& fields, std::string_view name) const;
    struct FieldInfo {
        const ParamDef* def = nullptr;  // null: no such field
        FieldTraits traits;
    };
    // The same field with its traits.
    FieldInfo fieldInfo(const std::map<std::string, ParamDef>& fields, std::string_view name) const;

private:
    // Open addressing over one flat array; each slot views its name in the schema.
    template <typename Def>
    class Table {
    public:
        explicit Table(const std::map<std::string, Def>& defs);
        const Def* find(std::string_view name) const;

    private:
        struct Slot {
            std::uint32_t hash = 0;
            const std::string* name = nullptr;
            const Def* def = nullptr;
        };
        std::vector<Slot> m_slots;  // size a power of two, at most half used
    };

    struct FieldSlot {
        std::uint32_t hash = 0;
        const std::map<std::string, ParamDef>* owner = nullptr;
        const std::string* name = nullptr;
        const ParamDef* def = nullptr;
        FieldTraits traits;
    };

    const FieldSlot* fieldSlot(const std::map<std::string, ParamDef>& fields, std::string_view name) const;
    static std::uint32_t fieldHash(const std::map<std::string, ParamDef>* owner, std::string_view name);
    void addFields(const std::map<std::string, ParamDef>& fields);

    Table<BlockDef> m_blocks;
    Table<TriggerDef> m_triggers;
    Table<LocalConstDef> m_localConsts;
    // The fields of all blocks and triggers in one table, keyed by their owner's field map and name.
    std::vector<FieldSlot> m_fields;
};

template <typename Def>
SchemaIndex::Table<Def>::Table(const std::map<std::string, Def>& defs) {
    std::size_t size = 8;
    while (size < 2 * defs.size()) size *= 2;
    m_slots.resize(size);
    const std::size_t mask = size - 1;
    for (const auto& [name, def] : defs) {
        const std::uint32_t hash = textHash(name);
        std::size_t at = hash & mask;
        while (m_slots[at].def != nullptr) at = (at + 1) & mask;
        m_slots[at] = {hash, &name, &def};
    }
}

template <typename Def>
const Def* SchemaIndex::Table<Def>::find(std::string_view name) const {
    const std::uint32_t hash = textHash(name);
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        const Slot& slot = m_slots[at];
        if (slot.def == nullptr) return nullptr;
        if (slot.hash == hash && sameText(*slot.name, name)) return slot.def;
    }
}

}  // namespace stvcc::schema
