// The parameter slots of one diagram object: their numbers, categories, values and references.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "stvcc/ast/Value.h"
#include "stvcc/container/TwsReaderState.h"

namespace stvcc::adapters {

// The slot numbers of "parametersVarIds": integers and whole decimal texts, low 32 bits. Unreadable
// entries at the end are dropped; an unreadable entry before a readable one gives nothing, since
// the readable one would land on the wrong slot.
std::optional<std::vector<std::int32_t>> normalizeVarIds(const nlohmann::json& ids);

// The parameter slots of one diagram object: numbers, lower-cased categories ("global" where the
// list has none), and their values and references through the reader's value references.
class SlotReader {
public:
    SlotReader(TwsReaderState& state, const nlohmann::json& object);

    bool placeable() const { return m_placeable; }
    std::size_t size() const { return m_ids.size(); }
    const std::vector<std::int32_t>& ids() const { return m_ids; }
    std::int32_t id(std::size_t i) const { return m_ids.at(i); }
    std::string category(std::size_t i) const;
    ast::Value value(std::size_t i) const;
    ast::Ref ref(std::size_t i) const;
    const nlohmann::json& rawCategories() const { return m_categories; }

private:
    TwsReaderState& m_state;
    nlohmann::json m_categories;
    std::vector<std::int32_t> m_ids;
    bool m_placeable = true;
};

}  // namespace stvcc::adapters
