#pragma once

#include <string_view>
#include <unordered_map>

#include "stvcc/schema/Schema.h"

namespace stvcc::schema {

// A schema's blocks and triggers hashed by name, for a pass that looks one up for every step.
// Built from the schema as it is; the schema must outlive the index and stay unchanged.
class SchemaIndex {
public:
    explicit SchemaIndex(const Schema& schema);

    // The schema's entry of that name, or null.
    const BlockDef* block(std::string_view name) const;
    const TriggerDef* trigger(std::string_view name) const;

private:
    std::unordered_map<std::string_view, const BlockDef*> m_blocks;
    std::unordered_map<std::string_view, const TriggerDef*> m_triggers;
};

}  // namespace stvcc::schema
