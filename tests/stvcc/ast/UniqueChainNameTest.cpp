#include "stvcc/ast/UniqueChainName.h"

#include <gtest/gtest.h>

namespace stvcc::ast {
namespace {

std::vector<Chain> chainsNamed(std::initializer_list<const char*> names) {
    std::vector<Chain> chains;
    for (const char* name : names) {
        Chain chain;
        chain.name = name;
        chains.push_back(chain);
    }
    return chains;
}

TEST(UniqueChainName, PicksFirstFreeSuffix) {
    struct Case {
        const char* name;
        std::vector<Chain> chains;
        const char* expected;
    };
    const Case cases[] = {
        {"main", {}, "main"},
        {"main", chainsNamed({"other", "main_2"}), "main"},
        {"main", chainsNamed({"main"}), "main_2"},
        {"main", chainsNamed({"main", "main_2", "main_4"}), "main_3"},
        {"main", chainsNamed({"Main"}), "main"},
        {"", chainsNamed({""}), "_2"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(uniqueChainName(c.name, c.chains), c.expected) << "name '" << c.name << "'";
    }
}

}  // namespace
}  // namespace stvcc::ast
