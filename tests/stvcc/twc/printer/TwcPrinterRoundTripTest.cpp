// Programs printed and read back. The printed text is a fixed point of parse and print, it reads
// back to the same declarations, and it compiles to the same device image as the program text it
// came from. The shared program corpus writes every statement form and every block of the
// built-in schema.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "PrinterTestSupport.h"
#include "stvcc/cli/road/CompileRoad.h"
#include "stvcc/config/ScriptId.h"
#include "stvcc/twc/printer/VerifiedPrint.h"
#include "tests/stvcc/corpus/CorpusImages.h"
#include "tests/stvcc/corpus/ProgramCorpus.h"
#include "tests/stvcc/twc/BuiltInSchema.h"
#include "tests/stvcc/twc/GeneratedProgram.h"
#include "tests/stvcc/twc/ParserTestSupport.h"

namespace stvcc::twc {
namespace {

using stvcc::testing::CorpusProgram;

// Adds a generated program to the shared ones, so every test below runs over both. An entry holds
// only the address of its schema, which therefore has to outlive the returned list.
std::vector<CorpusProgram> corpus() {
    std::vector<CorpusProgram> programs = stvcc::testing::programCorpus();
    programs.push_back({"generated program", testing::generatedProgram(3, 2), &testing::builtInSchema()});
    return programs;
}

// Gives each parse in these tests the same file name and no third argument, so two parses differ
// in nothing but text and schema.
Result<ast::Program, Diagnostics> parse(const std::string& text, const schema::Schema& schema) {
    return TwcParser().parse(text, schema, nullptr, "corpus.twc");
}

// A failed compile is recorded without ending the test, and the artifact is returned as it stands.
// The caller's comparison still runs, but the failure added here, with the failed step and the
// text, is the one to read first.
std::vector<std::uint8_t> compiledImage(const std::string& text, const schema::Schema& schema) {
    const CompileOutcome outcome = stvcc::testing::compileCorpusText(text, schema);
    if (!outcome.succeeded()) {
        ADD_FAILURE() << stepHeader(*outcome.failedStep) << " " << outcome.error << "\n"
                      << testing::dumpDiagnostics(outcome.diagnostics) << "\n"
                      << text;
    }
    // A configured program's artifact carries its descriptor behind the image.
    return outcome.artifact;
}

// Flattens the section into text so that two sections can be compared with one EXPECT_EQ and a
// mismatch shows the differing line. A field added to the declaration has to be added here, or the
// round trip no longer notices its loss.
std::string dumpConfig(const ast::ConfigDecl& section) {
    std::ostringstream out;
    out << config::formatScriptId(section.scriptId) << "\n";
    // Writes a word only when the value is present, so an absent minimum and a minimum of 0 give
    // different dumps. The parameter is generic because the optionals hold different types, each
    // of which converts to ast::Value.
    auto optional = [&](const char* word, const auto& value) {
        if (value) out << ' ' << word << '=' << testing::dumpValue(ast::Value(*value));
    };
    for (const auto& param : section.params) {
        out << "param " << static_cast<int>(param.type) << ' ' << param.symbol << '='
            << testing::dumpValue(param.defaultValue) << " id=" << param.id << " rom=" << int(param.rom);
        // The cast to int makes the stream write a number, where a byte-sized type would come out
        // as a character.
        if (param.size) out << " size=" << int(*param.size);
        optional("min", param.min);
        optional("max", param.max);
        optional("step", param.step);
        for (const auto& option : param.values) out << " option " << option.value << '=' << option.label;
        optional("label", param.label);
        optional("hint", param.hint);
        optional("group", param.group);
        optional("unit", param.unit);
        optional("widget", param.widget);
        out << '\n';
    }
    for (const auto& tombstone : section.tombstones) out << "tombstone " << tombstone.id << ' ' << int(tombstone.rom) << '\n';
    for (const auto rom : section.reservedRom) out << "reserve " << int(rom) << '\n';
    return out.str();
}

// Scripts, constants, variables and the config section are written in their stored order, so
// reordered declarations count as a difference. Chains are left out; the round-trip test covers
// them by comparing compiled images.
std::string dumpDeclarations(const ast::Program& program) {
    std::ostringstream out;
    for (const auto& script : program.scripts) {
        out << "script " << script.name << " path=" << script.filePath.value_or("-") << " source=" << script.sourceName.value_or("-")
            << " code=" << script.code << '\n';
    }
    for (const auto& constant : program.consts) {
        out << "const " << constant.name << '=' << testing::dumpValue(constant.value)
            << " source=" << constant.sourceName.value_or("-") << '\n';
    }
    for (const auto& var : program.vars) {
        // The dash separates a variable without an initial value from one that is set to 0.
        out << "var " << static_cast<int>(var.type) << ' ' << var.name << '='
            << (var.init ? testing::dumpValue(*var.init) : "-") << " source=" << var.sourceName.value_or("-") << '\n';
    }
    if (program.config) out << dumpConfig(*program.config);
    return out.str();
}

// Follows each program through text, parse, print, parse and print. A failed ASSERT ends the whole
// test and leaves the remaining programs unchecked, while a failed EXPECT lets the loop go on.
TEST(TwcPrinterRoundTrip, PrintedTextReadsBackToTheSameProgramAndCompilesToTheSameImage) {
    for (const CorpusProgram& program : corpus()) {
        SCOPED_TRACE(program.name);
        const schema::Schema& schema = *program.schema;
        auto original = parse(program.text, schema);
        ASSERT_TRUE(original.isOk()) << testing::dumpDiagnostics(original.error());
        const testing::Printed first = testing::printProgram(original.value(), &schema);
        // Corpus programs must print without a single diagnostic, warnings included.
        EXPECT_EQ(testing::dumpDiagnostics(first.diagnostics), "");

        auto reread = parse(first.text, schema);
        ASSERT_TRUE(reread.isOk()) << testing::dumpDiagnostics(reread.error()) << "\n" << first.text;
        EXPECT_EQ(dumpDeclarations(reread.value()), dumpDeclarations(original.value()));
        const testing::Printed second = testing::printProgram(reread.value(), &schema);
        // The first print may differ from the hand-written source in layout, so the fixed point is
        // checked between the first and the second print.
        EXPECT_EQ(second.text, first.text);

        // Equal text would not show that the first print kept the meaning of the source. Compiling
        // both texts does, since any change in the steps that matters to the device changes the
        // image.
        EXPECT_EQ(compiledImage(first.text, schema), compiledImage(program.text, schema));
    }
}

// Verified printing proves the corpus without falling back to goto form anywhere.
TEST(TwcPrinterRoundTrip, VerifiedTextIsFullyStructuredAndCompilesToTheSameImage) {
    for (const CorpusProgram& program : corpus()) {
        SCOPED_TRACE(program.name);
        const schema::Schema& schema = *program.schema;
        auto original = parse(program.text, schema);
        ASSERT_TRUE(original.isOk()) << testing::dumpDiagnostics(original.error());
        const VerifiedPrintResult printed = printVerifiedTwc(original.value(), schema);
        // The two flags are checked apart: a print can be verified and still contain chains in
        // goto form, which the second flag rules out here.
        EXPECT_TRUE(printed.verified) << testing::dumpDiagnostics(printed.diagnostics);
        EXPECT_TRUE(printed.fullyStructured) << testing::dumpDiagnostics(printed.diagnostics);
        // The image is compared again, independently of the verdict the printer gives on its own
        // output.
        EXPECT_EQ(compiledImage(printed.text, schema), compiledImage(program.text, schema)) << printed.text;
    }
}

// Adds the block names of a list and of everything nested in it to the set, which the caller
// shares across all programs.
void collectBlocks(const std::vector<ast::Step>& steps, std::set<std::string>& blocks) {
    for (const auto& step : steps) {
        // A plain jump is how the text writes the goto block.
        blocks.insert(step.blockName == "nop" && step.fields.gotoTarget ? "goto" : step.blockName);
        // The first star yields the optional and the second its content, whose address get_if
        // needs. The content is either a nested step list or a label.
        for (const auto* branch : {&step.fields.thenBranch, &step.fields.elseBranch}) {
            if (!*branch) continue;
            if (const auto* nested = std::get_if<std::vector<ast::Step>>(&**branch)) {
                collectBlocks(*nested, blocks);
            } else {
                // A branch that is only a label is a jump, so it counts as a use of goto although
                // no step of that name exists.
                blocks.insert("goto");
            }
        }
    }
}

// Guards the coverage the other tests here rely on: a block added to the built-in schema fails
// this test until some corpus program uses it.
TEST(TwcPrinterRoundTrip, TheCorpusWritesEveryBlockOfTheBuiltInSchema) {
    std::set<std::string> used;
    for (const CorpusProgram& program : corpus()) {
        auto parsed = parse(program.text, *program.schema);
        ASSERT_TRUE(parsed.isOk()) << program.name;
        for (const auto& page : parsed.value().pages) {
            for (const auto& chain : page.chains) collectBlocks(chain.steps, used);
        }
    }
    std::vector<std::string> missing;
    // The check goes one way, from schema to corpus. Collecting the names first lets one failure
    // list all missing blocks instead of stopping at the first.
    for (const auto& [name, block] : testing::builtInSchema().blocks) {
        if (used.count(name) == 0) missing.push_back(name);
    }
    EXPECT_EQ(missing, std::vector<std::string>{});
}

}  // namespace
}  // namespace stvcc::twc
