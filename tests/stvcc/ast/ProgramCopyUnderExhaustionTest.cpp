// Copies of a program when memory runs out at any allocation: std::bad_alloc unwinds with nothing
// freed twice and nothing leaked, and the program copied from stays as it was.
// An executable of its own: it replaces the global operator new with a counting one that can fail.
#include <gtest/gtest.h>

#include <new>
#include <string>

#include "stvcc/ast/Program.h"
#include "tests/stvcc/twc/GeneratedProgram.h"
#include "tests/support/AllocationSeam.h"

using testsupport::seam;

namespace stvcc::ast {
namespace {

// Every kind of record: nested and jumping branches, labels, loops, a configuration section, and
// parameters of every value kind.
Program smallProgram() {
    twc::testing::GeneratedProgramOptions options;
    options.chainsPerPage = 1;
    std::string text = twc::testing::generatedProgram(1, options);
    options.shape = twc::testing::ChainShape::Branching;
    options.scriptsAndConfig = false;
    std::string branching = twc::testing::generatedProgram(1, options);
    branching = branching.substr(branching.find("page \"Page 0\""));
    text += branching.replace(0, 13, "page \"Page B\"");
    auto parsed = twc::TwcParser().parse(text, twc::testing::builtInSchema(), nullptr, "small.twc");
    if (!parsed.isOk()) return {};
    Program program = std::move(parsed.value());
    Step lists;
    lists.blockName = "set";
    lists.params["targets"] = std::vector<Ref>{{RefKind::Global, "counter1"}, {RefKind::Const, "LIMIT1"}};
    lists.params["rows"] = std::vector<ScalarValue>{std::int32_t{1}, 2.5f, std::string("a text past the short form"),
                                                     Ref{RefKind::LocalConst, "local"}};
    lists.fields.elseBranch = Branch{std::vector<Step>{lists}};
    program.pages.back().chains.back().steps.push_back(std::move(lists));
    return program;
}

// What a copy must carry: names, declarations, configuration and every chain's trigger and steps.
void expectSame(const Program& a, const Program& b) {
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.vars.size(), b.vars.size());
    EXPECT_EQ(a.consts.size(), b.consts.size());
    EXPECT_EQ(a.scripts.size(), b.scripts.size());
    EXPECT_EQ(a.config, b.config);
    ASSERT_EQ(a.pages.size(), b.pages.size());
    for (std::size_t p = 0; p < a.pages.size(); ++p) {
        ASSERT_EQ(a.pages[p].chains.size(), b.pages[p].chains.size());
        for (std::size_t c = 0; c < a.pages[p].chains.size(); ++c) {
            EXPECT_EQ(a.pages[p].chains[c].trigger.params, b.pages[p].chains[c].trigger.params);
            EXPECT_EQ(a.pages[p].chains[c].steps, b.pages[p].chains[c].steps);
        }
    }
}

class ProgramCopyUnderExhaustion : public ::testing::Test {
protected:
    void SetUp() override {
        m_program = smallProgram();
        ASSERT_GE(m_program.pages.size(), 2u) << "the small program did not parse";
        m_reference = m_program;
        const long before = seam.live;
        { const Program counted = m_program; }
        ASSERT_EQ(seam.live, before);
        seam.numbered = 0;
        seam.failAt = 1 << 30;
        { const Program counted = m_program; }
        m_allocations = seam.numbered;
        seam.failAt = -1;
        ASSERT_GT(m_allocations, 100);
    }

    // Runs `copy` failing at allocation `index`; tells whether it threw std::bad_alloc.
    template <typename Copy>
    static bool failAt(long index, Copy copy) {
        seam.numbered = 0;
        seam.failAt = index;
        bool exhausted = false;
        try {
            copy();
        } catch (const std::bad_alloc&) {
            exhausted = true;
        }
        seam.failAt = -1;
        return exhausted;
    }

    Program m_program;
    Program m_reference;
    long m_allocations = 0;
};

TEST_F(ProgramCopyUnderExhaustion, ACopyFailingAtAnyAllocationFreesWhatItTookOnce) {
    for (long index = 0; index < m_allocations; ++index) {
        const long before = seam.live;
        EXPECT_TRUE(failAt(index, [&] { const Program copy = m_program; })) << "allocation " << index;
        EXPECT_EQ(seam.live, before) << "blocks kept after allocation " << index << " failed";
    }
    expectSame(m_program, m_reference);
    const Program copy = m_program;
    expectSame(copy, m_reference);
}

// The program assigned to stays whole enough to be read, assigned again and destroyed. An
// assignment reuses what the target holds, so it may need fewer allocations than a copy.
TEST_F(ProgramCopyUnderExhaustion, AnAssignmentFailingAtAnyAllocationLeavesBothProgramsUsable) {
    bool exhausted = true;
    for (long index = 0; exhausted; ++index) {
        const long before = seam.live;
        {
            Program target = smallProgram();
            target.name = "the target";
            target.pages.front().chains.front().steps.resize(1);
            exhausted = failAt(index, [&] { target = m_program; });
            target = m_program;
            expectSame(target, m_reference);
        }
        EXPECT_EQ(seam.live, before) << "blocks kept after allocation " << index << " failed";
    }
    expectSame(m_program, m_reference);
}

}  // namespace
}  // namespace stvcc::ast
