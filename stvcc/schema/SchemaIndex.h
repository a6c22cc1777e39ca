// SchemaIndex: a schema's blocks, triggers, local constants and field traits hashed for the passes.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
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
    const EnumDef* enumDef(std::string_view name) const { return m_enums.find(name); }
    // The field of that name among the fields of one of the schema's blocks or triggers, or null.
    const ParamDef* field(const std::map<std::string, ParamDef>& fields, std::string_view name) const;
    struct FieldInfo {
        const ParamDef* def = nullptr;  // null: no such field
        FieldTraits traits;
    };
    // The same field with its traits.
    FieldInfo fieldInfo(const std::map<std::string, ParamDef>& fields, std::string_view name) const;
    // The traits of a field of the schema, worked out on the spot for any other definition (a tuple
    // item, a copy).
    FieldTraits traits(const ParamDef& def) const;

    // A field that is required or requires others: the only ones a check of the required
    // parameters has anything to say about.
    struct CheckedField {
        const std::string* name = nullptr;
        const ParamDef* def = nullptr;
    };
    // The checked fields of one of the schema's field maps in the map's order, or null for a map the
    // schema does not hold.
    const std::vector<CheckedField>* checkedFields(const std::map<std::string, ParamDef>& fields) const;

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

    // A field is found by its owner and a key of its name: the name's length and a word that holds
    // all of a name of up to eight bytes, so only longer names compare any further.
    struct NameKey {
        std::uint64_t word = 0;
        std::uint64_t tail = 0;  // the last eight bytes of a longer name, for the hash alone
        std::size_t size = 0;
    };
    struct FieldSlot {
        std::uint64_t word = 0;
        std::uint32_t size = 0;
        const std::map<std::string, ParamDef>* owner = nullptr;
        const std::string* name = nullptr;
        const ParamDef* def = nullptr;
        FieldTraits traits;
    };
    // The fields of one map that a required-parameter check reads.
    struct OwnerSlot {
        const std::map<std::string, ParamDef>* owner = nullptr;
        std::vector<CheckedField> checked;
    };

    static std::uint64_t addressBits(const void* address) {
        return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(address)) >> 4;
    }
    static NameKey keyOf(std::string_view name);
    static std::size_t fieldHash(const std::map<std::string, ParamDef>* owner, const NameKey& key);
    static std::size_t ownerHash(const void* owner);
    const FieldSlot* fieldSlot(const std::map<std::string, ParamDef>& fields, std::string_view name) const;
    const FieldSlot* defSlot(const ParamDef& def) const;
    // Fields of a map the schema does not hold (a copy) are looked up where they are.
    static const ParamDef* fieldElsewhere(const std::map<std::string, ParamDef>& fields, std::string_view name);
    static FieldInfo fieldInfoElsewhere(const std::map<std::string, ParamDef>& fields, std::string_view name);
    void addFields(const std::map<std::string, ParamDef>& fields);

    Table<BlockDef> m_blocks;
    Table<TriggerDef> m_triggers;
    Table<LocalConstDef> m_localConsts;
    Table<EnumDef> m_enums;
    // The fields of all blocks and triggers in one table, keyed by their owner's field map and name.
    std::vector<FieldSlot> m_fields;
    // The same fields' slots by the address of their definition (indexes into m_fields, -1 empty).
    std::vector<std::int32_t> m_byDef;
    // The blocks' and triggers' field maps by address.
    std::vector<OwnerSlot> m_owners;
};

// The index a pass reads during one run: the one its caller built for the schema, when given, else
// one of its own. A compile builds the index once and hands it to every stage.
class SchemaIndexInUse {
public:
    explicit SchemaIndexInUse(const SchemaIndex* given = nullptr) : m_given(given) {}
    void start(const Schema& schema) { m_index = m_given != nullptr ? m_given : &m_own.emplace(schema); }
    void finish() {
        m_own.reset();
        m_index = nullptr;
    }
    const SchemaIndex* operator->() const { return m_index; }
    const SchemaIndex& operator*() const { return *m_index; }
    explicit operator bool() const { return m_index != nullptr; }

private:
    const SchemaIndex* m_given = nullptr;
    std::optional<SchemaIndex> m_own;
    const SchemaIndex* m_index = nullptr;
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

inline SchemaIndex::NameKey SchemaIndex::keyOf(std::string_view name) {
    const char* text = name.data();
    const std::size_t size = name.size();
    NameKey key;
    key.size = size;
    if (size >= 8) {
        std::memcpy(&key.word, text, 8);
        if (size > 8) std::memcpy(&key.tail, text + size - 8, 8);
    } else if (size >= 4) {
        // Two overlapping halves: with the length they still hold every byte.
        std::uint32_t low = 0;
        std::uint32_t high = 0;
        std::memcpy(&low, text, 4);
        std::memcpy(&high, text + size - 4, 4);
        key.word = low | static_cast<std::uint64_t>(high) << 32;
    } else if (size > 0) {
        const auto byte = [&](std::size_t at) { return static_cast<std::uint64_t>(static_cast<unsigned char>(text[at])); };
        key.word = byte(0) | byte(size / 2) << 8 | byte(size - 1) << 16;
    }
    return key;
}

inline std::size_t SchemaIndex::fieldHash(const std::map<std::string, ParamDef>* owner, const NameKey& key) {
    const std::uint64_t mixed = key.word ^ (key.tail << 7 | key.tail >> 57) ^ key.size * 0x9e3779b97f4a7c15ull ^
                                addressBits(owner) * 0x94d049bb133111ebull;
    const std::uint64_t hash = mixed * 0xbf58476d1ce4e5b9ull;
    return static_cast<std::size_t>(hash ^ hash >> 31);
}

inline const SchemaIndex::FieldSlot* SchemaIndex::fieldSlot(const std::map<std::string, ParamDef>& fields,
                                                            std::string_view name) const {
    const NameKey key = keyOf(name);
    const std::size_t mask = m_fields.size() - 1;
    for (std::size_t at = fieldHash(&fields, key) & mask;; at = (at + 1) & mask) {
        const FieldSlot& slot = m_fields[at];
        if (slot.def == nullptr) return nullptr;
        if (slot.word == key.word && slot.size == key.size && slot.owner == &fields &&
            (key.size <= 8 || sameText(*slot.name, name))) {
            return &slot;
        }
    }
}

inline const ParamDef* SchemaIndex::field(const std::map<std::string, ParamDef>& fields, std::string_view name) const {
    if (const FieldSlot* slot = fieldSlot(fields, name)) return slot->def;
    return fieldElsewhere(fields, name);
}

inline SchemaIndex::FieldInfo SchemaIndex::fieldInfo(const std::map<std::string, ParamDef>& fields,
                                                     std::string_view name) const {
    if (const FieldSlot* slot = fieldSlot(fields, name)) return {slot->def, slot->traits};
    return fieldInfoElsewhere(fields, name);
}

}  // namespace stvcc::schema
