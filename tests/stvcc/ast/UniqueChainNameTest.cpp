// Tests of unique chain names: the first free suffix, and ChainNamer agreeing with the list scan.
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

// The namer gives, chain by chain, what uniqueChainName gives for the chains placed before.
TEST(UniqueChainName, NamerAgreesWithTheListScan) {
    const std::vector<const char*> names = {"a", "a", "a_2", "a", "b", "a_3", "a", "", "", "_2", "a_5", "a", "a"};
    ChainNamer namer;
    std::vector<Chain> placed;
    for (const char* name : names) {
        Chain chain;
        chain.name = uniqueChainName(name, placed);
        EXPECT_EQ(namer.take(name), chain.name) << "name '" << name << "' after " << placed.size() << " chains";
        placed.push_back(chain);
    }
}

}  // namespace
}  // namespace stvcc::ast
