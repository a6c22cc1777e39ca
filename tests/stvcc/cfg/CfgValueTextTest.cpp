// Tests of graph value texts: quoting, unquoting and the text of every kind of value.
#include "stvcc/cfg/CfgValueText.h"

#include <gtest/gtest.h>

#include "stvcc/json/JsonWriter.h"

namespace stvcc::adapters {
namespace {

TEST(QuoteCfgString, QuotesOnlyTextsThatWouldReadAsSomethingElse) {
    struct Row {
        std::string in;
        std::string out;
    };
    // Only the first character decides: a$ stays bare while $x is quoted. Inside the quotes, a
    // line break and the control character 1 are escaped, but the byte 7f and letters outside
    // ASCII stay as they are.
    const Row rows[] = {
        {"", ""},
        {"hello", "hello"},
        {"a$", "a$"},
        {"$x", "\"$x\""},
        {"[1,2]", "\"[1,2]\""},
        {"\"a\"", "\"\\\"a\\\"\""},
        {"$a\nb", "\"$a\\nb\""},
        {"@\x01", "\"@\\u0001\""},
        {"#\x7f\xd0\xb0", "\"#\x7f\xd0\xb0\""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(quoteCfgString(row.in), row.out) << row.in;
        // A text that was left bare is not a JSON string, so only the quoted ones can be read
        // back.
        if (row.in != row.out) {
            EXPECT_EQ(unquoteCfgString(row.out), row.in) << row.in;
        }
    }
}

TEST(QuoteCfgString, InvalidUtf8NeedingQuotesThrowsJsonError) {
    EXPECT_THROW(quoteCfgString("$\xff"), json::NotUtf8Error);
    // Text that needs no quotes is passed through without a UTF-8 check, so the same bad byte does
    // not throw here.
    EXPECT_EQ(quoteCfgString("x\xff"), "x\xff");
}

// A bare abc is refused too, so a caller must handle texts that were never quoted by itself.
TEST(UnquoteCfgString, RejectsTextsThatAreNotOneJsonString) {
    for (const char* text : {"\"", "\"a\" \"b\"", "\"abc", "abc", "\"1\"x"}) {
        EXPECT_FALSE(unquoteCfgString(text).has_value()) << text;
    }
}

// The flag turns quoting of strings on or off, as the two $x lines show. In the mixed list, the
// string a,b stays bare, so its comma looks just like the separators.
TEST(CfgValueText, WritesEveryAlternative) {
    using namespace ast;
    EXPECT_EQ(cfgValueText(Value{std::int32_t{-7}}, true), "-7");
    EXPECT_EQ(cfgValueText(Value{1.5f}, true), "1.500000");
    EXPECT_EQ(cfgValueText(Value{1e10f}, true), "10000000000.000000");
    EXPECT_EQ(cfgValueText(Value{std::string("$x")}, true), "\"$x\"");
    EXPECT_EQ(cfgValueText(Value{std::string("$x")}, false), "$x");
    EXPECT_EQ(cfgValueText(Value{Ref{RefKind::LocalConst, "GPS"}}, true), "#GPS");
    EXPECT_EQ(cfgValueText(Value{std::vector<Ref>{}}, true), "[]");
    EXPECT_EQ(cfgValueText(Value{std::vector<Ref>{{RefKind::Global, "a"}, {RefKind::Script, "s"}}}, true), "[$a,%s]");
    EXPECT_EQ(cfgValueText(Value{std::vector<ScalarValue>{std::int32_t{1}, 2.5f, std::string("a,b"),
                                                           Ref{RefKind::Const, "K"}}},
                           true),
              "[1,2.500000,a,b,@K]");
    EXPECT_EQ(cfgValueText(Value{0.1f}, false), "0.100000");
    // Initial values use up to nine significant digits instead of six fixed decimals, enough to
    // get the same float back: 0.1f becomes 0.100000001.
    EXPECT_EQ(cfgInitText(Value{0.1f}), "0.100000001");
    EXPECT_EQ(cfgInitText(Value{1e10f}), "1e+10");
    EXPECT_EQ(cfgInitText(Value{2.5f}), "2.5");
}

}  // namespace
}  // namespace stvcc::adapters
