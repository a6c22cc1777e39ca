// Compares a written editor document with expected JSON whose "@id:" strings stand for generated ids.
#pragma once

#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "stvcc/UiNodeId.h"

namespace stvcc::adapters::editor::testing {

// Expected documents name generated editor ids by their id path: the string "@id:3-t0" stands
// for makeUiNodeId(page, chain, "3-t0") of the one chain the fixture writes steps for.
inline nlohmann::json expandIds(nlohmann::json expected, const std::string& page, const std::string& chain) {
    if (expected.is_string()) {
        const auto& text = expected.get_ref<const std::string&>();
        if (text.rfind("@id:", 0) == 0) return makeUiNodeId(page, chain, text.substr(4));
        return expected;
    }
    if (expected.is_structured()) {
        for (auto& member : expected) member = expandIds(member, page, chain);
    }
    return expected;
}

inline void expectDocument(const std::string& actual, const std::string& expected, const std::string& page = {},
                           const std::string& chain = {}) {
    const auto parsed = nlohmann::json::parse(actual);
    const auto wanted = expandIds(nlohmann::json::parse(expected), page, chain);
    EXPECT_EQ(parsed, wanted) << "actual:   " << parsed.dump() << "\nexpected: " << wanted.dump();
}

}  // namespace stvcc::adapters::editor::testing
