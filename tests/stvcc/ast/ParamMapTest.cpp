// Tests that ParamMap agrees with an ordered std::map under random edits and look-ups.
#include "stvcc/ast/ParamMap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace stvcc::ast {
namespace {

using Reference = std::map<std::string, Value>;

std::vector<std::pair<std::string, Value>> entriesOf(const ParamMap& params) { return {params.begin(), params.end()}; }
std::vector<std::pair<std::string, Value>> entriesOf(const Reference& map) { return {map.begin(), map.end()}; }

// Random edits applied to the map and to a std::map side by side must leave both with the same
// entries in the same order, and every look-up must agree. Names include prefixes of each other,
// capitals, digits and bytes above 0x7F, whose order a std::map gives as unsigned bytes.
TEST(ParamMap, EditsAndLookUpsAgreeWithAnOrderedMap) {
    const std::vector<std::string> names = {"left", "op", "right", "result", "value", "Left", "a",   "a_b",
                                            "ab",   "a1", "",   "\xC3\xA9t\xC3\xA9", "z", "timeout", "args", "le"};
    ParamMap params;
    Reference reference;
    std::uint32_t state = 35;
    auto next = [&](std::uint32_t bound) {
        state = state * 1103515245u + 12345u;
        return (state >> 16) % bound;
    };
    for (int round = 0; round < 3000; ++round) {
        const std::string& name = names[next(static_cast<std::uint32_t>(names.size()))];
        const Value value = static_cast<std::int32_t>(next(100));
        switch (next(8)) {
            case 0: params[name] = value; reference[name] = value; break;
            case 1: EXPECT_EQ(params.emplace(name, value).second, reference.emplace(name, value).second); break;
            case 2: EXPECT_EQ(params.insert({name, value}).second, reference.insert({name, value}).second); break;
            case 3:
                EXPECT_EQ(params.insert_or_assign(name, value).second, reference.insert_or_assign(name, value).second);
                break;
            case 4: EXPECT_EQ(params.erase(name), reference.erase(name)); break;
            case 6:
                // A hint at the end is only a hint: a name that does not sort last still lands in order.
                EXPECT_EQ(params.emplace_hint(params.end(), name, value)->first,
                          reference.emplace_hint(reference.end(), name, value)->first);
                break;
            case 5: {
                const auto found = params.find(name);
                const auto expected = reference.find(name);
                ASSERT_EQ(found == params.end(), expected == reference.end()) << name;
                if (found != params.end()) {
                    EXPECT_EQ(found->second, expected->second);
                    params.erase(found);
                    reference.erase(expected);
                }
                break;
            }
            default:
                EXPECT_EQ(params.count(name), reference.count(name)) << name;
                EXPECT_EQ(params.contains(name), reference.contains(name)) << name;
                break;
        }
        ASSERT_EQ(entriesOf(params), entriesOf(reference)) << "after round " << round;
    }
}

}  // namespace
}  // namespace stvcc::ast
