// Tests of Result's value and error alternatives and of a diagnostic's starting locations.
#include "stvcc/Diagnostic.h"
#include "stvcc/Result.h"

#include <gtest/gtest.h>

#include <string>

namespace stvcc {
namespace {

// Pins Result as a two-way alternative whose error sits at variant index 1 and where reading the
// side that is not held throws std::bad_variant_access, and pins that a new Diagnostic starts with
// no spans, related entries, fixes, node ids or path.
TEST(Result, HoldsValueOrError) {
    auto good = Result<int, std::string>::ok(5);
    ASSERT_TRUE(good.isOk());
    EXPECT_EQ(good.value(), 5);
    EXPECT_THROW((void)good.error(), std::bad_variant_access);

    Result<int, std::string> bad(std::string("boom"));
    EXPECT_EQ(bad.index(), 1u);
    EXPECT_EQ(bad.error(), "boom");
}

TEST(Result, EmptyErrorVectorIsStillAnError) {
    // An empty list still selects the error side, so isError() depends on which alternative is
    // held and not on how many diagnostics are in it.
    Result<int, Diagnostics> bad(Diagnostics{});
    EXPECT_TRUE(bad.isError());
}

TEST(Diagnostic, StartsWithoutLocations) {
    Diagnostic d(Severity::Warning, 104, "mixed domains", DiagnosticCategory::Validation);
    EXPECT_TRUE(d.spans.empty());
    EXPECT_TRUE(d.related.empty());
    EXPECT_TRUE(d.fixes.empty());
    EXPECT_TRUE(d.nodeIds.empty());
    EXPECT_TRUE(d.path.empty());
    EXPECT_FALSE(hasErrors({d}));
    EXPECT_STREQ(severityText(d.severity), "warning");
    EXPECT_STREQ(categoryText(d.category), "Validation");
}

}  // namespace
}  // namespace stvcc
