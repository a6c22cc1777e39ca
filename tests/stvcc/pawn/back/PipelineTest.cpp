// Whole compilations through pc_compile, as the script adapter runs them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/stvcc/pawn/front/PawnRun.h"

namespace {

using CompileRun = pawntest::RunResult;
using pawntest::u32;

// GoogleTest builds a new fixture for each test, so tests do not share a ScriptDir. Two compile
// calls inside one test write the same script.p and pass the same options.
class PipelineTest : public ::testing::Test {
protected:
    CompileRun compile(const std::string& source) {
        const std::string script = dir.write("script.p", source);
        return pawntest::runCompiler({dir.path("scriptcc"), script, "-S=64", "-O3", "-p", "-d0"});
    }

    pawntest::ScriptDir dir;
};

TEST_F(PipelineTest, SmallProgramGivesAConsistentImage) {
    CompileRun run = compile("native print(x);\n\nmain()\n{\n    print(1);\n    return 0;\n}\n");
    ASSERT_EQ(run.code, 0) << run.errors;
    ASSERT_GE(run.image.size(), 60u);
    EXPECT_EQ(run.image[4] | (run.image[5] << 8), 0xF1E0);
    EXPECT_EQ(run.image[6], 11);
    // The u32 offsets 12, 16 and 20 give the start of the code, the start of the data and the
    // total size. The code section fills the gap between the first two, so their difference must
    // equal code_idx.
    const std::uint32_t cod = u32(run.image, 12);
    const std::uint32_t dat = u32(run.image, 16);
    EXPECT_EQ(dat - cod, static_cast<std::uint32_t>(code_idx));
    EXPECT_EQ(asm_measured_codesize, code_idx);
    EXPECT_EQ(u32(run.image, 36) + 8, u32(run.image, 40));   // one native
    EXPECT_EQ(run.image.size(), u32(run.image, 20));
    EXPECT_NE(u32(run.image, 28), 0xFFFFFFFFu);               // main is the entry point

    // A second run in the same process must match byte for byte. Compiler state left over from the
    // first run would show up here as a different image or log.
    CompileRun again = compile("native print(x);\n\nmain()\n{\n    print(1);\n    return 0;\n}\n");
    EXPECT_EQ(again.image, run.image);
    EXPECT_EQ(again.log, run.log);
}

// Errors at the same line of consecutive scripts must not add up to a fatal error 107.
TEST_F(PipelineTest, ErrorCountAtOnePlaceDoesNotCarryOver) {
    for (int attempt = 0; attempt < 4; ++attempt) {
        CompileRun run = compile("main()\n{\n}\n}\n");
        EXPECT_EQ(run.code, 1);
        EXPECT_NE(run.errors.find("script.p (4) : error 54: "), std::string::npos) << run.errors;
        EXPECT_EQ(run.errors.find("fatal error 107"), std::string::npos) << "attempt " << attempt << ": " << run.errors;
        EXPECT_TRUE(run.image.empty());
    }
}

}  // namespace
