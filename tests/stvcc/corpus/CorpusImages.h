// The program corpus on the compile road: compiled to device images, or checked as the editor server checks them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "stvcc/cli/road/CompileRoad.h"
#include "stvcc/ports/IScriptCompiler.h"

// Corpus programs on the compile road: compiled to device images, or checked as the editor
// server checks them.
namespace stvcc::testing {

// Scripts compile to bytes that stand for their name and text, so the images differ when either does.
struct StampingScriptCompiler : ports::IScriptCompiler {
    ports::ScriptCompileResult compileScripts(const cfg::Graph& graph, const adapters::VariableIndexMap&,
                                              const ports::ScriptCompileSettings&) override {
        ports::ScriptCompileResult out;
        for (const auto& [name, script] : graph.scripts) {
            const std::string stamp = name + ":" + script.code;
            out.images[name] = std::vector<std::uint8_t>(stamp.begin(), stamp.end());
        }
        return out;
    }
};

// The road asks for a natives file before it hands scripts over; the stand-in reads none.
inline const std::string& stubNativesFile() {
    static const std::string path = [] {
        const std::filesystem::path file = std::filesystem::path(STV_BINARY_DIR) / "corpus-work" / "pawn_natives.json";
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << "{}";
        return file.string();
    }();
    return path;
}

// The whole compile road on a program text, scripts stamped.
inline CompileOutcome compileCorpusText(const std::string& text, const schema::Schema& schema) {
    StampingScriptCompiler scripts;
    CompileRequest request = programTextRequest(text, schema, "corpus.twc");
    request.scriptCompiler = &scripts;
    request.pawnNativesPath = stubNativesFile();
    SilentCompileSink sink;
    return runCompileRoad(request, sink);
}

// The whole compile road on a program already read (as a converter reads it back), scripts stamped.
inline CompileOutcome compileCorpusProgram(const ast::Program& program, const schema::Schema& schema) {
    StampingScriptCompiler scripts;
    CompileRequest request;
    request.input = ProgramInput{program, "corpus.twc"};
    request.schema = &schema;
    request.scriptCompiler = &scripts;
    request.pawnNativesPath = stubNativesFile();
    SilentCompileSink sink;
    return runCompileRoad(request, sink);
}

// The program as the editor server converts it: parsed and run through the AST passes, names
// resolved to references, not normalised for the image.
inline CompileOutcome checkCorpusText(const std::string& text, const schema::Schema& schema) {
    CompileRequest request = programTextRequest(text, schema, "corpus.twc");
    request.mode = RoadMode::Check;
    request.checkDepth = CheckDepth::AstPasses;
    SilentCompileSink sink;
    return runCompileRoad(request, sink);
}

inline std::string diagnosticsText(const Diagnostics& diagnostics) {
    std::string text;
    for (const auto& diagnostic : diagnostics) text += diagnostic.message + "\n";
    return text;
}

}  // namespace stvcc::testing
