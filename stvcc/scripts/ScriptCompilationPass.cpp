// Compiling a lowered program's scripts in name order, and where each script's messages point.
#include "stvcc/scripts/ScriptCompilationPass.h"

#include <filesystem>
#include <optional>

namespace stvcc::adapters {

namespace {
// The program text's code for an import it could not read.
constexpr int IMPORT_UNREAD_CODE = 626;
}  // namespace

void ScriptCompilationPass::setDumpEnabled(bool enabled, const std::string& directory) {
    m_dumpEnabled = enabled;
    m_dumpDirectory = directory;
}

ScriptOrigin scriptOrigin(const cfg::ScriptDef& script) {
    ScriptOrigin origin;
    if (script.filePath) {
        // An import names its file relative to the program that imports it.
        const std::filesystem::path imported(*script.filePath);
        origin.file = imported.is_absolute() || !script.span
                          ? imported.string()
                          : (std::filesystem::path(script.span->file.str()).parent_path() / imported).lexically_normal().string();
    } else if (script.span && script.span->startLine != 0) {
        origin.file = script.span->file;
        origin.line = script.span->startLine;
        origin.column = script.span->startCol;
    }
    return origin;
}

Result<ScriptCompilationPass::ImageMap, Diagnostics> ScriptCompilationPass::process(const cfg::Graph& graph,
                                                                                   const VariableIndexMap& indices) {
    using R = Result<ImageMap, Diagnostics>;
    warnings.clear();
    if (graph.scripts.empty()) {
        return R::ok({});
    }
    const VariableIndicesGuard lend(m_adapter, &indices);
    ScriptCompiler compiler(m_adapter, indices, m_includePaths);
    compiler.setDumpEnabled(m_dumpEnabled, m_dumpDirectory);

    ImageMap images;
    Diagnostics errors;
    // Every failing script leaves the same working directory behind: the note comes once, last.
    std::optional<Diagnostic> keptNote;
    for (const auto& [name, script] : graph.scripts) {
        // An import whose file is missing has nothing to compile: told where the import stands.
        if (script.readError) {
            Diagnostic unread(Severity::Error, IMPORT_UNREAD_CODE, *script.readError, DiagnosticCategory::Pawn);
            if (script.span) unread.spans.push_back(*script.span);
            errors.push_back(std::move(unread));
            continue;
        }
        const std::string displayName = script.filePath.value_or(name);
        auto compiled = compiler.compile(script.code, displayName, scriptOrigin(script));
        if (!compiled.isOk()) {
            for (Diagnostic& diagnostic : compiled.error()) {
                if (diagnostic.severity == Severity::Info) {
                    keptNote = std::move(diagnostic);
                } else {
                    errors.push_back(std::move(diagnostic));
                }
            }
            continue;
        }
        images.emplace(name, std::move(compiled.value()));
        warnings.insert(warnings.end(), compiler.warnings.begin(), compiler.warnings.end());
    }
    if (!errors.empty()) {
        if (keptNote) {
            errors.push_back(std::move(*keptNote));
        }
        return R::fail(std::move(errors));
    }
    return R::ok(std::move(images));
}

}  // namespace stvcc::adapters
