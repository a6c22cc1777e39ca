// Tests that Boxed reads, compares and copies like the std::optional it replaced; SharedText by content.
#include "stvcc/ast/Boxed.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stvcc/ast/Program.h"

namespace stvcc::ast {
namespace {

// A boxed field must behave as the std::optional it replaced: same answers for presence,
// comparison and assignment, and copies that share nothing.
TEST(Boxed, ReadsAndComparesLikeOptional) {
    Boxed<std::string> empty;
    Boxed<std::string> word = std::string("L");
    EXPECT_FALSE(empty.has_value());
    EXPECT_FALSE(empty);
    EXPECT_TRUE(empty == std::nullopt);
    // An empty box compared with a plain value answers false instead of throwing.
    EXPECT_FALSE(empty == std::string("L"));
    EXPECT_TRUE(word == std::string("L"));
    EXPECT_TRUE(word == "L");
    EXPECT_TRUE(word != "M");
    EXPECT_TRUE(word == std::optional<std::string>("L"));
    EXPECT_TRUE(empty == std::optional<std::string>());
    EXPECT_FALSE(word == empty);
    EXPECT_TRUE(empty == Boxed<std::string>());
    EXPECT_EQ(word.value_or("x"), "L");
    EXPECT_EQ(empty.value_or("x"), "x");
    // With no fallback to return, value() on an empty box throws the same exception type as
    // std::optional.
    EXPECT_THROW(empty.value(), std::bad_optional_access);
    EXPECT_EQ(word->size(), 1u);
}

TEST(Boxed, CopiesShareNothingAndAssignmentsReplace) {
    Step inner;
    inner.blockName = "nop";
    Step step;
    step.fields.thenBranch = Branch{std::vector<Step>{inner}};
    Step copy = step;
    // The edit goes through the copy's nested list. If both boxes shared one Branch, the original
    // would read "set" as well and the steps would still compare equal.
    std::get<0>(*copy.fields.thenBranch)[0].blockName = "set";
    EXPECT_EQ(std::get<0>(*step.fields.thenBranch)[0].blockName, "nop");
    EXPECT_NE(copy, step);

    // One field passes through its states in turn: step list, label (alternative 1), empty, label
    // again by emplace into an empty box, then empty by reset.
    copy.fields.thenBranch = std::string("L");
    EXPECT_EQ(std::get<1>(*copy.fields.thenBranch), "L");
    copy.fields.thenBranch = std::nullopt;
    EXPECT_FALSE(copy.fields.thenBranch);
    copy.fields.thenBranch.emplace(std::string("M"));
    EXPECT_EQ(std::get<1>(*copy.fields.thenBranch), "M");
    copy.fields.thenBranch.reset();
    EXPECT_FALSE(copy.fields.thenBranch.has_value());

    // From here on only moved is read, since step has been moved from.
    Step moved = std::move(step);
    EXPECT_TRUE(moved.fields.thenBranch);

    const std::optional<Span> span = Span{"f.twc", 0, 3, 1, 1, 1, 4};
    moved.location.gotoSpan = span;
    EXPECT_EQ(moved.location.gotoSpan->endCol, 4u);
    const std::optional<Span> back = moved.location.gotoSpan;
    EXPECT_EQ(back, span);
    // Assigning an empty optional must clear the box, not leave it present around nothing.
    moved.location.gotoSpan = std::optional<Span>();
    EXPECT_FALSE(moved.location.gotoSpan);
}

TEST(FileName, SharedTextComparesByContent) {
    const Span a{"dir/main.twc", 0, 1, 1, 1, 1, 2};
    // Same text, but built from a temporary std::string instead of a literal, so equality must
    // come from the characters.
    const Span b{std::string("dir/main.twc"), 0, 1, 1, 1, 1, 2};
    Span c = a;
    c.file = "other.twc";
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_EQ(a.file, "dir/main.twc");
    EXPECT_EQ(std::string(a.file) + ":1", "dir/main.twc:1");
    EXPECT_TRUE(Span{}.file.empty());
    EXPECT_EQ(Span{}.file, "");
}

}  // namespace
}  // namespace stvcc::ast
