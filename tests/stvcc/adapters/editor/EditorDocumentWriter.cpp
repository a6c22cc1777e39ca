// Test helper: writes the editor documents and flow graphs of the fixture programs (and of the
// program texts named on the command line) into a directory, for the JSON Schema check in node/.
//   stvcc_editor_document_writer <output-dir> [program.twc ...]

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "stvcc/adapters/editor/ConfigJson.h"
#include "stvcc/adapters/editor/EditorGraphConverter.h"
#include "stvcc/adapters/editor/EditorJson.h"
#include "stvcc/adapters/editor/FlowGraphConverter.h"
#include "stvcc/adapters/validators/AstPassRunner.h"
#include "stvcc/embedded/DefaultLocalConst.h"
#include "stvcc/embedded/DefaultSchema.h"
#include "stvcc/schema/SchemaLoader.h"
#include "stvcc/twc/TwcParser.h"
#include "tests/stvcc/adapters/editor/DeclarationTexts.h"
#include "tests/stvcc/adapters/editor/EditorFixturePrograms.h"

namespace fs = std::filesystem;
using namespace stvcc;

namespace {

bool writeText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

// A program the flow-graph writer refuses (a jump to a missing label) has no flow graph; the
// schema test names the documents it expects.
bool writeFlowGraph(const fs::path& directory, const std::string& name, const ast::Program& program,
                    const schema::Schema& schema) {
    const auto flow = adapters::editor::FlowGraphConverter(schema).toFlowGraph(program);
    for (const auto& diagnostic : flow.diagnostics) std::cerr << name << " (flow graph): " << diagnostic.message << "\n";
    return flow.graphJson.empty() || writeText(directory / (name + ".flow-graph.json"), flow.graphJson);
}

bool writeDocuments(const fs::path& directory, const std::string& name, const ast::Program& program,
                    const schema::Schema& schema) {
    if (!writeFlowGraph(directory, name, program, schema)) return false;
    adapters::editor::EditorGraphConverter converter;
    std::vector<Diagnostic> diagnostics;
    bool ok = writeText(directory / (name + ".editor-graph.json"), converter.buildFlatGraph(program, diagnostics)) &&
              writeText(directory / (name + ".readonly-graph.json"), converter.buildReadonlyGraph(program));
    if (program.config) {
        ok = ok && writeText(directory / (name + ".meta-config.json"),
                             adapters::editor::testing::configText(*program.config));
    }
    for (const auto& diagnostic : diagnostics) std::cerr << name << ": " << diagnostic.message << "\n";
    // Structured mode reports the lowering's and the loop analysis' warnings; only errors fail.
    const auto structured = converter.toEditorGraph(program, adapters::editor::EditorGraphMode::Structured);
    bool structuredOk = true;
    for (const auto& diagnostic : structured.diagnostics) {
        std::cerr << name << " (structured): " << diagnostic.message << "\n";
        structuredOk = structuredOk && diagnostic.severity != Severity::Error;
    }
    ok = ok && structuredOk && writeText(directory / (name + ".structured.editor-graph.json"), structured.graphJson);
    return ok && diagnostics.empty();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: stvcc_editor_document_writer <output-dir> [program.twc ...]\n";
        return 2;
    }
    const fs::path directory = argv[1];
    fs::remove_all(directory);
    fs::create_directories(directory);

    auto schema = adapters::SchemaLoader().load(std::string(embedded::DEFAULT_SCHEMA));
    if (!schema.isOk()) {
        std::cerr << "the built-in schema does not load\n";
        return 1;
    }
    adapters::SchemaLoader().loadLocalConstsFromString(std::string(embedded::DEFAULT_LOCAL_CONST), schema.value());

    bool ok = true;
    for (const auto& [name, program] : adapters::editor::testing::fixturePrograms()) {
        ok = writeDocuments(directory, name, program, schema.value()) && ok;
    }
    for (int i = 2; i < argc; ++i) {
        const fs::path input = argv[i];
        std::ifstream in(input, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        auto parsed = twc::TwcParser().parse(text.str(), schema.value(), nullptr, input.filename().string());
        if (!parsed.isOk()) {
            std::cerr << input << ": does not parse\n";
            ok = false;
            continue;
        }
        // As the server sends it: names resolved to references, so hints appear.
        const ast::Program program = passes::resolveReferences(parsed.value(), schema.value());
        ok = writeDocuments(directory, input.stem().string(), program, schema.value()) && ok;
    }
    return ok ? 0 : 1;
}
