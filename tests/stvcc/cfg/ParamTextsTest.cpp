// Tests of ParamTexts: order, look-up, iteration, replacement, copies and long texts.
#include "stvcc/cfg/ParamTexts.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace stvcc::cfg {
namespace {

// "name=text name=text", in iteration order.
std::string dump(const ParamTexts& texts) {
    std::string out;
    for (const auto& [name, text] : texts) {
        // Each entry writes at least its "=", so the string is empty only before the first entry,
        // even when that entry has an empty name and text.
        if (!out.empty()) out += ' ';
        out.append(name).append("=").append(text);
    }
    return out;
}

using Entries = std::vector<std::pair<std::string, std::string>>;

// Each row goes in by two routes, one try_emplace at a time and through the Builder, and both must
// give the same order and keep the same text for a repeated name.
TEST(ParamTextsTest, EntriesComeOutInNameOrderWithTheFirstOfEachNameKept) {
    struct Row {
        const char* label;
        Entries entries;
        const char* expected;
    };
    // Names compare as unsigned bytes, not as letters or numbers: "B" (0x42) comes before "a"
    // (0x61), the byte 0xC3 comes after "b", and "k10" falls between "k1" and "k2". A name that is
    // a prefix of another comes first, so the empty name leads.
    const std::vector<Row> rows = {
        {"none", {}, ""},
        {"in order", {{"left", "$v1"}, {"op", "ADD"}, {"result", "$v1"}, {"right", "1"}},
         "left=$v1 op=ADD result=$v1 right=1"},
        {"reversed", {{"right", "1"}, {"result", "$v1"}, {"op", "ADD"}, {"left", "$v1"}},
         "left=$v1 op=ADD result=$v1 right=1"},
        {"repeated name", {{"b", "first"}, {"a", "x"}, {"b", "second"}}, "a=x b=first"},
        {"byte order", {{"b", "1"}, {"B", "2"}, {"\xC3\xA9", "3"}, {"a", "4"}}, "B=2 a=4 b=1 \xC3\xA9=3"},
        {"prefixes", {{"ab", "2"}, {"a", "1"}, {"abc", "3"}}, "a=1 ab=2 abc=3"},
        {"empty name and texts", {{"x", ""}, {"", "v"}, {"y", ""}}, "=v x= y="},
        {"many", {{"k9", "9"}, {"k3", "3"}, {"k7", "7"}, {"k1", "1"}, {"k5", "5"}, {"k0", "0"}, {"k8", "8"},
                  {"k2", "2"}, {"k6", "6"}, {"k4", "4"}, {"k10", "10"}},
         "k0=0 k1=1 k10=10 k2=2 k3=3 k4=4 k5=5 k6=6 k7=7 k8=8 k9=9"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        ParamTexts inserted;
        ParamTexts::Builder builder;
        for (const auto& [name, text] : row.entries) {
            // Has to be read before the insertion, since afterwards the name is present either
            // way. For the second "b" of the "repeated name" row it is false, and try_emplace must
            // also report false and point at the entry already there.
            const bool fresh = !inserted.contains(name);
            const auto [at, added] = inserted.try_emplace(name, text);
            EXPECT_EQ(added, fresh);
            EXPECT_EQ(at->first, name);
            builder.add(name, text);
        }
        EXPECT_EQ(dump(inserted), row.expected);
        const ParamTexts built = builder.build();
        EXPECT_EQ(dump(built), row.expected);
        EXPECT_EQ(built, inserted);
        EXPECT_EQ(inserted.empty(), std::string(row.expected).empty());
        // The builder starts afresh after a build.
        EXPECT_TRUE(builder.build().empty());
    }
}

TEST(ParamTextsTest, LooksUpNamesAndRefusesMissingOnes) {
    const ParamTexts texts = {{"k0", "a"}, {"k1", ""}, {"k2", "c"}, {"k3", "d"}, {"k4", "e"},
                              {"k5", "f"}, {"k6", "g"}, {"k7", "h"}, {"k8", "i"}, {"k9", "j"}};
    // "k0" and "k9" are the first and last entries; "k1" has an empty text, which still counts as
    // found.
    for (const char* name : {"k0", "k1", "k4", "k8", "k9"}) {
        SCOPED_TRACE(name);
        const auto found = texts.find(name);
        ASSERT_NE(found, texts.end());
        EXPECT_EQ(found->first, name);
        EXPECT_EQ(texts.count(name), 1u);
        EXPECT_EQ(texts.at(name), found->second);
    }
    EXPECT_EQ(texts.at("k1"), "");
    // These misses fall before, between and after the entries: "", "k" and "K0" sort before "k0",
    // "k00" and "k10" between two neighbours, and "z" after "k9".
    for (const char* name : {"", "k", "k00", "k10", "z", "K0"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(texts.find(name), texts.end());
        EXPECT_FALSE(texts.contains(name));
        EXPECT_THROW((void)texts.at(name), std::out_of_range);
    }
    const ParamTexts none;
    EXPECT_EQ(none.find("k0"), none.end());
    EXPECT_THROW((void)none.at("k0"), std::out_of_range);
}

TEST(ParamTextsTest, IteratorsStepAndMeasureLikeAnArray) {
    const ParamTexts texts = {{"a", "1"}, {"b", "22"}, {"c", "333"}};
    // Fatal on failure, because the steps below reach as far as the third entry.
    ASSERT_EQ(texts.end() - texts.begin(), 3);
    EXPECT_EQ((texts.begin() + 2)->second, "333");
    EXPECT_EQ(texts.begin()[1].first, "b");
    auto at = texts.end();
    --at;
    EXPECT_EQ((*at).first, "c");
    EXPECT_LT(texts.begin(), at);
    EXPECT_EQ(texts.find("b") - texts.begin(), 1);
}

TEST(ParamTextsTest, KeepsOrReplacesAnExistingText) {
    ParamTexts texts = {{"a", "1"}, {"b", "2"}, {"c", "3"}};
    EXPECT_FALSE(texts.try_emplace("b", "changed").second);
    EXPECT_FALSE(texts.emplace("b", "changed").second);
    EXPECT_EQ(dump(texts), "a=1 b=2 c=3");

    // A longer, a shorter and an empty text each move the entries after them.
    for (const char* text : {"a much longer text", "x", ""}) {
        // The three texts go in turn into the same map, each replacing the one before, so "b" is
        // left empty for the dumps further down.
        const auto [at, inserted] = texts.insert_or_assign("b", text);
        EXPECT_FALSE(inserted);
        EXPECT_EQ(at->second, text);
        EXPECT_EQ(dump(texts), std::string("a=1 b=") + text + " c=3");
    }
    const auto [at, inserted] = texts.insert_or_assign("bb", "new");
    EXPECT_TRUE(inserted);
    // "bb" sorts after its prefix "b" and before "c", which makes its index 2.
    EXPECT_EQ(at - texts.begin(), 2);
    EXPECT_EQ(dump(texts), "a=1 b= bb=new c=3");

    // The new text may be a view into the map itself.
    texts.insert_or_assign("a", texts.at("bb"));
    // "0" sorts ahead of the other names, so making room for it can shift the very text being read
    // from "c"; the new entry must still get "3".
    texts.try_emplace("0", texts.at("c"));
    EXPECT_EQ(dump(texts), "0=3 a=new b= bb=new c=3");
}

TEST(ParamTextsTest, CopiesAreDeepMovesEmptyTheSourceAndEqualityIsByEntries) {
    ParamTexts original = {{"name", "$v1"}, {"list", "[1,2,3]"}};
    ParamTexts copy = original;
    EXPECT_EQ(copy, original);
    copy.insert_or_assign("name", "$v2");
    EXPECT_NE(copy, original);
    EXPECT_EQ(original.at("name"), "$v1");

    ParamTexts moved = std::move(original);
    EXPECT_TRUE(original.empty());  // NOLINT(bugprone-use-after-move): a moved-from map is empty
    EXPECT_EQ(moved.at("list"), "[1,2,3]");

    copy = moved;
    EXPECT_EQ(copy, moved);
    // The reference makes the next assignment one of the map to itself, which must keep its
    // entries.
    ParamTexts& self = copy;
    copy = self;
    EXPECT_EQ(copy, moved);
    copy.clear();
    EXPECT_TRUE(copy.empty());
    EXPECT_EQ(copy, ParamTexts());
    EXPECT_NE(copy, moved);

    swap(copy, moved);
    EXPECT_TRUE(moved.empty());
    EXPECT_EQ(copy.size(), 2u);

    // Same texts split differently between name and value are different entries.
    EXPECT_NE((ParamTexts{{"ab", "c"}}), (ParamTexts{{"a", "bc"}}));
    EXPECT_NE((ParamTexts{{"a", "1"}}), (ParamTexts{{"a", "1"}, {"b", ""}}));
}

TEST(ParamTextsTest, HoldsLongTexts) {
    // With the brackets this is 100,002 characters, more than a 16-bit length or offset can
    // express (65,535). The short "a" sorts ahead of both long entries.
    const std::string list = "[" + std::string(100000, '1') + "]";
    ParamTexts texts = {{"items", list}, {"a", "x"}};
    texts.try_emplace("z", list);
    EXPECT_EQ(texts.at("items"), list);
    EXPECT_EQ(texts.at("z"), list);
    EXPECT_EQ(texts.at("a"), "x");
    EXPECT_EQ(ParamTexts(texts), texts);
}

}  // namespace
}  // namespace stvcc::cfg
