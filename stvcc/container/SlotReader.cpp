// The parameter slots of one diagram object: their numbers, categories, values and references.
#include "stvcc/container/SlotReader.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "stvcc/container/TwsDocument.h"
#include "stvcc/container/TwsValueRefs.h"
#include "stvcc/container/TwsValues.h"

namespace stvcc::adapters {

namespace {

// Reads the parallel lists "parametersVarIds" and "parametersVarCategories" of a diagram object
// and turns a slot index into a number, category, value or reference. The constructor normalizes
// the numbers once, while categories are checked only on request, so a malformed category list
// throws from category(), value() or ref(), not during construction. Values and references are
// built by TwsValueRefs on the shared reader state, which must outlive the reader.
std::optional<std::int32_t> readSlotNumber(const nlohmann::json& entry) {
    if (entry.is_number_unsigned()) {
        // Keeps the low 32 bits, so 4294967295 becomes -1.
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(entry.get<std::uint64_t>()));
    }
    if (entry.is_number_integer()) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(entry.get<std::int64_t>()));
    }
    if (entry.is_string()) {
        const std::string& text = entry.get_ref<const std::string&>();
        errno = 0;
        char* end = nullptr;
        const long number = std::strtol(text.c_str(), &end, 10);
        // The whole text must be one number: "" and "12x" are refused. The explicit limits matter
        // where long is 64 bits wide.
        if (end == text.c_str() || end != text.c_str() + text.size() || errno == ERANGE || number < INT32_MIN ||
            number > INT32_MAX) {
            return std::nullopt;
        }
        return static_cast<std::int32_t>(number);
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::vector<std::int32_t>> normalizeVarIds(const nlohmann::json& ids) {
    std::vector<std::int32_t> slots;
    if (!ids.is_array()) {
        return slots;
    }
    bool sawUnreadable = false;
    for (const nlohmann::json& entry : ids) {
        const auto number = readSlotNumber(entry);
        if (!number) {
            sawUnreadable = true;
            continue;
        }
        // [1, "x"] gives {1}, but [1, "x", 2] gives nothing, since 2 would move into slot 1.
        if (sawUnreadable) {
            return std::nullopt;
        }
        slots.push_back(*number);
    }
    return slots;
}

SlotReader::SlotReader(TwsReaderState& state, const nlohmann::json& object) : m_state(state) {
    const nlohmann::json ids = object.contains("parametersVarIds") ? object["parametersVarIds"] : nlohmann::json::array();
    auto normalized = normalizeVarIds(ids);
    if (normalized) {
        m_ids = std::move(*normalized);
    } else {
        // m_ids stays empty here, so size() is 0 as for an object without parameters; placeable()
        // tells the two apart.
        m_placeable = false;
    }
    m_categories = object.contains("parametersVarCategories") ? object["parametersVarCategories"]
                                                               : nlohmann::json::array();
}

std::string SlotReader::category(std::size_t i) const {
    // A null list, or one shorter than the ids, leaves the remaining slots global.
    if (m_categories.is_null() || (m_categories.is_array() && i >= m_categories.size())) {
        return "global";
    }
    if (!m_categories.is_array()) {
        throw TwsDocumentError("\"parametersVarCategories\" must be a list, not " + twsKindName(m_categories));
    }
    const nlohmann::json& category = m_categories[i];
    if (!category.is_string()) {
        throw TwsDocumentError("an entry of \"parametersVarCategories\" must be a string, not " +
                               twsKindName(category));
    }
    return toLower(category.get<std::string>());
}

ast::Value SlotReader::value(std::size_t i) const {
    // An index past the ids throws std::out_of_range from id().
    return TwsValueRefs(m_state).createVarRef(category(i), id(i));
}

ast::Ref SlotReader::ref(std::size_t i) const {
    return TwsValueRefs(m_state).createVarRefAsRef(category(i), id(i));
}

}  // namespace stvcc::adapters
