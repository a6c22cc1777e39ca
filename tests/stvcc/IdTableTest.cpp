// Tests that a name set over IdTable finds every name, short and long, across many growths.
#include "stvcc/IdTable.h"

#include <gtest/gtest.h>

#include <string>

namespace stvcc {
namespace {

// Names short enough to live inside their strings move whenever the set's list grows; the set must
// still find every one of them, and long ones, across many growths of its table.
TEST(NameSet, FindsEveryNameAcrossGrowth) {
    NameSet set;
    auto name = [](int i) { return i % 3 == 0 ? "n" + std::to_string(i) : "a_much_longer_name_" + std::to_string(i); };
    for (int i = 0; i < 2000; ++i) EXPECT_TRUE(set.insert(name(i))) << i;
    for (int i = 0; i < 2000; ++i) EXPECT_FALSE(set.insert(name(i))) << i;
    EXPECT_EQ(set.size(), 2000u);
    for (int i = 0; i < 2000; ++i) EXPECT_TRUE(set.contains(name(i))) << i;
    for (const char* absent : {"", "n1", "n", "a_much_longer_name_", "n0 ", "N0"}) EXPECT_FALSE(set.contains(absent));
    EXPECT_TRUE(set.contains("n0"));

    set.clear();
    EXPECT_FALSE(set.contains("n0"));
    EXPECT_TRUE(set.insert("n0"));
    EXPECT_TRUE(set.contains("n0"));
    EXPECT_EQ(set.size(), 1u);
}

}  // namespace
}  // namespace stvcc
