// Tests of variable name order: folded UTF-16 comparison, broken sequences, stable sort, the fold table.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "stvcc/VariableNameOrder.h"
#include "stvcc/detail/CaseFoldRanges.h"

namespace {

using stvcc::variableNameLess;
using stvcc::detail::caseFoldRanges;
using stvcc::detail::foldedUtf16;

// Checks the order of variable names at three levels: the comparison itself, the folded UTF-16
// text it is expected to follow, and the table of case-fold ranges. Names enter as UTF-8 bytes,
// and each table case states the outcome as an Order, which compare derives from variableNameLess
// alone. The table test reads caseFoldRanges directly, so a wrong row shows up there even when no
// name in the other tests uses it.
enum class Order { Less, Equivalent, Greater };

// Asks the less-than predicate in both directions; when neither name precedes the other they are
// equivalent, which does not mean equal bytes: "Speed" and "speed" end here.
Order compare(const std::string& a, const std::string& b) {
    if (variableNameLess(a, b)) return Order::Less;
    if (variableNameLess(b, a)) return Order::Greater;
    return Order::Equivalent;
}

TEST(VariableNameOrder, ComparesFoldedUtf16Units) {
    struct Case {
        std::string a;
        std::string b;
        Order expected;
    };
    // Underscore (0x5F) lies between the upper and lower case letters, so "_x" precedes "Ax" only
    // because A is folded to 0x61 first. The sharp s literal is split before E because a hex
    // escape would otherwise take the E as another digit.
    const std::vector<Case> cases = {
        {"Speed", "speed", Order::Equivalent},
        {"a", "ab", Order::Less},
        {"", "a", Order::Less},
        {"", "", Order::Equivalent},
        {"_x", "Ax", Order::Less},
        {"_x", "ax", Order::Less},
        {"Z9", "a1", Order::Greater},
        {"9", "_", Order::Less},
        {"\xD0\x81", "\xD1\x91", Order::Equivalent},            // U+0401, U+0451
        {"\xE2\x84\xA6", "\xCF\x89", Order::Equivalent},        // ohm sign, omega
        {"\xE2\x84\xAA", "k", Order::Equivalent},               // Kelvin sign
        {"STRASSE", "STRA\xC3\x9F" "E", Order::Less},           // sharp s does not fold to ss
        {"\xE1\xBA\x9E", "\xC3\x9F", Order::Equivalent},        // U+1E9E, U+00DF
        {"\xC4\xB0", "i", Order::Greater},                      // U+0130 does not fold
        {"I", "\xC4\xB1", Order::Less},                         // I folds to i, not dotless U+0131
        {"\xF0\x90\x80\x80", "\xEE\x80\x80", Order::Less},      // surrogates sort before U+E000
        {"\xF0\x90\x95\xB0", "\xF0\x90\x96\x97", Order::Less},  // Vithkuqi: added after 13.0, no fold
        {"\xE1\x8E\xA0", "\xEA\xAD\xB0", Order::Equivalent},    // Cherokee U+13A0, U+AB70
        {"\xFF", "\xEF\xBF\xBD", Order::Equivalent},            // stray byte = one U+FFFD
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD", Order::Equivalent},
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", Order::Equivalent},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(compare(c.a, c.b), c.expected) << "'" << c.a << "' vs '" << c.b << "'";
    }
}

TEST(VariableNameOrder, BrokenSequencesYieldOneReplacementPerByte) {
    EXPECT_EQ(foldedUtf16("\x80"), u"\uFFFD");
    EXPECT_EQ(foldedUtf16("a\xE2"), u"a\uFFFD");  // a three-byte lead as the last byte
    // A truncated sequence gives one replacement for each of its bytes, not one for the whole
    // sequence.
    EXPECT_EQ(foldedUtf16("\xE2\x82"), u"\uFFFD\uFFFD");
    EXPECT_EQ(foldedUtf16("A\xF0\x9E\xA4\x80"), std::u16string(u"a") + char16_t(0xD83A) + char16_t(0xDD22));
}

TEST(VariableNameOrder, StableSortKeepsEquivalentNamesInInputOrder) {
    std::vector<std::string> names = {"b", "Speed", "A", "speed", "_z", "SPEED"};
    std::stable_sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return variableNameLess(a, b); });
    EXPECT_EQ(names, (std::vector<std::string>{"_z", "A", "b", "Speed", "speed", "SPEED"}));
}

TEST(CaseFoldTable, HasTheShapeOfUnicode13SimpleFolding) {
    std::size_t stride1 = 0, stride2 = 0, bmp = 0, codePoints = 0;
    for (std::size_t i = 0; i < caseFoldRanges.size(); ++i) {
        const auto& row = caseFoldRanges[i];
        ASSERT_LE(row.first, row.last);
        if (i > 0) {
            // Strict comparison keeps the rows ascending and disjoint, so a code point falls
            // inside at most one row.
            ASSERT_LT(caseFoldRanges[i - 1].last, row.first) << "row " << i;
        }
        (row.stride == 1 ? stride1 : stride2)++;
        if (row.first <= 0xFFFF) ++bmp;
        // With stride 2 only every second code point counts: 0x100 to 0x12E gives 46 / 2 + 1 = 24.
        codePoints += static_cast<std::size_t>((row.last - row.first) / row.stride + 1);
    }
    EXPECT_EQ(caseFoldRanges.size(), 197u);
    EXPECT_EQ(stride1, 161u);
    EXPECT_EQ(stride2, 36u);
    EXPECT_EQ(bmp, 191u);
    EXPECT_EQ(codePoints, 1414u);

    struct Row {
        int first, last, stride, delta;
    };
    const std::vector<Row> telling = {
        {0x41, 0x5A, 1, 32},        {0xB5, 0xB5, 1, 775},       {0x100, 0x12E, 2, 1},
        {0x178, 0x178, 1, -121},    {0x17F, 0x17F, 1, -268},    {0x400, 0x40F, 1, 80},
        {0x410, 0x42F, 1, 32},      {0x1E9E, 0x1E9E, 1, -7615}, {0x1F59, 0x1F5F, 2, -8},
        {0x2126, 0x2126, 1, -7517}, {0x212A, 0x212A, 1, -8383}, {0xAB70, 0xABBF, 1, -38864},
        {0xFF21, 0xFF3A, 1, 32},    {0x1E900, 0x1E921, 1, 34},
    };
    for (const Row& row : telling) {
        const bool found = std::any_of(caseFoldRanges.begin(), caseFoldRanges.end(), [&](const auto& r) {
            // All four fields must match, so splitting or merging a range fails here even if every
            // letter still folds alike.
            return r.first == row.first && r.last == row.last && r.stride == row.stride && r.delta == row.delta;
        });
        EXPECT_TRUE(found) << "row starting at " << std::hex << row.first;
    }
    EXPECT_EQ(caseFoldRanges.back().first, 0x1E900);
}

}  // namespace
