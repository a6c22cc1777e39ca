// Every corpus program written as a flow graph and read back compiles to the device image of its
// program text: the document keeps every step, value, reference, declaration and jump that
// reaches the device.
#include <gtest/gtest.h>

#include "stvcc/adapters/editor/ConfigJson.h"
#include "stvcc/adapters/editor/FlowGraphConverter.h"
#include "tests/stvcc/adapters/editor/DeclarationTexts.h"
#include "tests/stvcc/corpus/DrawnProgramImage.h"
#include "tests/stvcc/corpus/ProgramCorpus.h"

namespace stvcc::adapters::editor {
namespace {

TEST(FlowGraphRoundTrip, ReadBackProgramsCompileToTheImageOfTheirText) {
    for (const auto& corpus : stvcc::testing::programCorpus()) {
        SCOPED_TRACE(corpus.name);
        const schema::Schema& schema = *corpus.schema;
        const CompileOutcome checked = stvcc::testing::checkCorpusText(corpus.text, schema);
        ASSERT_TRUE(checked.succeeded()) << stvcc::testing::diagnosticsText(checked.diagnostics);

        const FlowGraphConverter converter(schema);
        const ToFlowGraphResult written = converter.toFlowGraph(checked.program);
        ASSERT_FALSE(written.graphJson.empty()) << stvcc::testing::diagnosticsText(written.diagnostics);
        EXPECT_EQ(stvcc::testing::diagnosticsText(written.diagnostics), "");
        const FromFlowGraphResult read = converter.fromFlowGraph(written.graphJson);
        ASSERT_TRUE(read.ok) << stvcc::testing::diagnosticsText(read.diagnostics);
        EXPECT_TRUE(read.diagnostics.empty());

        ASSERT_EQ(read.program.config.has_value(), checked.program.config.has_value());
        if (checked.program.config) {
            // The image holds the section's parameters and scripts, not the texts of its descriptor.
            EXPECT_EQ(testing::configText(*read.program.config), testing::configText(*checked.program.config));
        }
        const CompileOutcome compiled = stvcc::testing::compileCorpusText(corpus.text, schema);
        ASSERT_TRUE(compiled.succeeded()) << compiled.error << stvcc::testing::diagnosticsText(compiled.diagnostics);
        const auto image = stvcc::testing::drawnProgramImage(read.program, schema);
        ASSERT_TRUE(image.isOk()) << image.error();
        EXPECT_EQ(image.value(), compiled.image);
    }
}

// The comparison can fail: a document that loses one edge gives another image.
TEST(FlowGraphRoundTrip, ALostEdgeChangesTheImage) {
    const auto& schema = twc::testing::builtInSchema();
    const std::string text =
        "program \"p\"\nint a = 0\nchain c on device_start {\n if a > 1 {\n  a = 2\n }\n a = 3\n}\n";
    const CompileOutcome checked = stvcc::testing::checkCorpusText(text, schema);
    const FlowGraphConverter converter(schema);
    auto document = nlohmann::json::parse(converter.toFlowGraph(checked.program).graphJson);
    for (auto& edge : document["edges"]) {
        if (edge.value("sourceHandle", "") == "else") edge["sourceHandle"] = "then";
    }
    const auto read = converter.fromFlowGraph(document.dump());
    ASSERT_TRUE(read.ok);
    const auto image = stvcc::testing::drawnProgramImage(read.program, schema);
    ASSERT_TRUE(image.isOk()) << image.error();
    EXPECT_NE(image.value(), stvcc::testing::compileCorpusText(text, schema).image);
}

}  // namespace
}  // namespace stvcc::adapters::editor
