// What the linearizer needs of the field descriptions of one block, worked out once per block.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "stvcc/IdTable.h"
#include "stvcc/cfg/Graph.h"
#include "stvcc/schema/Schema.h"

namespace stvcc::adapters {

// Whether the field's accepts list names "ref". Unlike ParamDef::acceptsRef, an empty list does not count.
inline bool acceptsRefWord(const schema::ParamDef& def) {
    for (const auto& a : def.accepts) {
        if (a == "ref") return true;
    }
    return false;
}

// Whether a field of this description takes part in the general rule of the literal collection.
inline bool collectedByType(const schema::ParamDef& def) {
    if (def.type == "enum") return false;
    if (def.type == "value") return acceptsRefWord(def);
    return true;
}

// What the words of a field need of its description, read from its texts once per description.
struct FieldKind {
    const schema::ParamDef* def = nullptr;  // null: no description
    bool string = false;                    // type "string"
    bool inlineValue = false;               // type "value" without references: the number is the word
    bool tableValue = false;                // type "ref" or "array", or "value" with references
    bool enumValue = false;                 // type "enum" naming its enum type

    static FieldKind of(const schema::ParamDef* def);
};

// What the collection and the words need of one field name of a block.
struct FieldRule {
    std::string_view name;
    const schema::ParamDef* def = nullptr;  // the block's description of the name; null: none
    FieldKind kind;                         // of def
    int order = -1;                         // first place in the block's field order; -1: not listed
    bool stringType = false;                // def's type is "string"
    bool collected = false;                 // def takes part in the general collection rule
    bool notNumber = false;                 // def's values never become numeric keys
};

// The rules of every name of a block's field order and of its descriptions. The names are views
// of the block's texts, which must outlive the rules.
struct BlockFields {
    explicit BlockFields(const schema::BlockDef& block);

    std::vector<FieldRule> rules;
    IdTable names;  // name -> index in `rules`
    // The block's opcode, read from its id once: UNREAD, or NO_OPCODE when the id does not read
    // (each node of the block then reports it).
    static constexpr int UNREAD = -2;
    static constexpr int NO_OPCODE = -1;
    mutable int opcode = UNREAD;
    // The rules and the field order of the last node of the block met: the nodes of a block
    // nearly always have the same parameter names, so the next one usually takes them as they
    // are. The names are copies: the graph's chains go as they are linearized.
    struct Field {
        std::uint32_t param = 0;          // place in the node's parameters
        const FieldKind* kind = nullptr;  // null: no description
    };
    struct Shape {
        std::vector<std::string> names;       // the node's parameter names, in their order
        std::vector<const FieldRule*> rules;  // of each name; null: the block has no such name
        std::vector<Field> fields;            // the order the words are written in
    };
    mutable Shape last;

    const FieldRule* find(std::string_view name) const;
    // The shape of a node of this block: its rules by parameter and its field order.
    const Shape& shapeOf(const cfg::Node& node) const;
};

}  // namespace stvcc::adapters
