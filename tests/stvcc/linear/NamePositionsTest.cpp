// Tests of the name-to-position table against an ordered map as the table grows.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <map>
#include <string>

#include "stvcc/linear/NamePositions.h"

namespace {

using stvcc::linear::NamePositions;

// Checked against an ordered map through several doublings of the table, with the empty name,
// names that are prefixes of each other and positions set again.
TEST(NamePositions, AnswersAsAMapThroughGrowth) {
    NamePositions positions;
    std::map<std::string, std::uint16_t> expected;
    std::deque<std::string> texts;  // the views' texts
    EXPECT_EQ(positions.find("v1"), std::nullopt);
    auto set = [&](const std::string& name, std::uint16_t position) {
        positions.set(texts.emplace_back(name), position);
        expected[name] = position;
    };
    set("", 7);
    for (std::uint16_t i = 0; i < 3000; ++i) set("v" + std::to_string(i), i);
    for (std::uint16_t i = 0; i < 3000; i += 7) set("v" + std::to_string(i), static_cast<std::uint16_t>(i + 10000));
    set("v", 1);
    for (const auto& [name, position] : expected) EXPECT_EQ(positions.find(name), position) << "'" << name << "'";
    for (const std::string missing : {"v3000", "v01", "w", "v1 "}) EXPECT_EQ(positions.find(missing), std::nullopt);
}

}  // namespace
