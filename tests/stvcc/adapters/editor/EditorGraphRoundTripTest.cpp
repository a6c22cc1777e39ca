// Every corpus program exported as an editor graph and imported back compiles to the device image
// of its program text, in both modes: no step, value, reference, declaration or jump that reaches
// the device is lost, and the structured mode writes every chain structured.
#include <gtest/gtest.h>

#include "stvcc/adapters/editor/ConfigJson.h"
#include "stvcc/adapters/editor/EditorGraphConverter.h"
#include "tests/stvcc/adapters/editor/DeclarationTexts.h"
#include "tests/stvcc/corpus/CorpusImages.h"
#include "tests/stvcc/corpus/ProgramCorpus.h"

namespace stvcc::adapters::editor {
namespace {

using stvcc::testing::diagnosticsText;

TEST(EditorGraphRoundTrip, ImportedProgramsCompileToTheImageOfTheirText) {
    for (const auto& corpus : stvcc::testing::programCorpus()) {
        SCOPED_TRACE(corpus.name);
        const schema::Schema& schema = *corpus.schema;
        const CompileOutcome checked = stvcc::testing::checkCorpusText(corpus.text, schema);
        ASSERT_TRUE(checked.succeeded()) << diagnosticsText(checked.diagnostics);
        const CompileOutcome compiled = stvcc::testing::compileCorpusText(corpus.text, schema);
        for (const EditorGraphMode mode : {EditorGraphMode::Structured, EditorGraphMode::Flat}) {
            SCOPED_TRACE(mode == EditorGraphMode::Flat ? "flat" : "structured");
            const EditorGraphConverter converter;
            const ToEditorGraphResult exported = converter.toEditorGraph(checked.program, mode);
            EXPECT_EQ(diagnosticsText(exported.diagnostics), "");
            const FromFlowGraphResult imported = converter.fromEditorGraph(exported.graphJson, schema);
            ASSERT_TRUE(imported.ok) << diagnosticsText(imported.diagnostics);
            EXPECT_EQ(diagnosticsText(imported.diagnostics), "");

            ASSERT_EQ(imported.program.config.has_value(), checked.program.config.has_value());
            if (checked.program.config) {
                EXPECT_EQ(testing::configText(*imported.program.config), testing::configText(*checked.program.config));
            }
            ASSERT_TRUE(compiled.succeeded()) << compiled.error << diagnosticsText(compiled.diagnostics);
            const CompileOutcome reread = stvcc::testing::compileCorpusProgram(imported.program, schema);
            ASSERT_TRUE(reread.succeeded()) << reread.error << diagnosticsText(reread.diagnostics);
            // A configured program's artifact carries its descriptor behind the image.
            EXPECT_TRUE(reread.artifact == compiled.artifact) << "another image from\n" << exported.graphJson;
        }
    }
}

// The comparison can fail: a document whose loop loses its break compiles to another image.
TEST(EditorGraphRoundTrip, ALostBreakChangesTheImage) {
    const auto& schema = twc::testing::builtInSchema();
    const std::string text = "program \"p\"\nint a = 0\nchain c on device_start {\n while a < 9 {\n  a += 1\n"
                             "  if a == 5 {\n   break\n  }\n }\n a = 3\n}\n";
    const CompileOutcome checked = stvcc::testing::checkCorpusText(text, schema);
    const EditorGraphConverter converter;
    std::string document = converter.toEditorGraph(checked.program, EditorGraphMode::Structured).graphJson;
    const std::size_t at = document.find(R"("name":"break")");
    ASSERT_NE(at, std::string::npos);
    document.replace(at, 14, R"("name":"continue")");
    const FromFlowGraphResult imported = converter.fromEditorGraph(document, schema);
    ASSERT_TRUE(imported.ok);
    const CompileOutcome reread = stvcc::testing::compileCorpusProgram(imported.program, schema);
    ASSERT_TRUE(reread.succeeded());
    EXPECT_NE(reread.image, stvcc::testing::compileCorpusText(text, schema).image);
}

}  // namespace
}  // namespace stvcc::adapters::editor
