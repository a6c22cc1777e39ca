// The block schema's entries the linearizer asks for, each looked up by name once.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "stvcc/linear/BlockFields.h"
#include "stvcc/schema/Schema.h"
#include "stvcc/schema/SchemaIndex.h"

namespace stvcc::adapters {

// Nodes look their block up several times each. Without a schema every entry is missing.
class SchemaLookup {
public:
    // The schema may be null; it must outlive the lookup and stay unchanged.
    explicit SchemaLookup(const schema::Schema* schema);
    SchemaLookup(const SchemaLookup&) = delete;
    SchemaLookup& operator=(const SchemaLookup&) = delete;

    const schema::Schema* schema() const { return m_schema; }
    // The schema's entry of that name; null without a schema or without the entry.
    const schema::TriggerDef* trigger(const std::string& event) const;
    const schema::BlockDef* block(const std::string& blockName) const;
    // The field rules of one of the schema's blocks, made the first time they are asked for.
    const BlockFields& fields(const schema::BlockDef& block) const;

    // The constants every program has (ANY_TEXT without a schema), and whether a name is one.
    const std::vector<std::string>& mandatoryConsts() const { return schema::mandatoryConsts(m_schema); }
    bool isMandatoryConst(std::string_view name) const;

private:
    const schema::Schema* m_schema;
    std::optional<schema::SchemaIndex> m_index;
    mutable std::unordered_map<const schema::BlockDef*, BlockFields> m_blockFields;
};

}  // namespace stvcc::adapters
