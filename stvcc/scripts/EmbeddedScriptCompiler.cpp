// Compiling a graph's scripts on the compile road: an adapter per compile, loaded from the natives file.
#include "stvcc/scripts/EmbeddedScriptCompiler.h"

#include "stvcc/scripts/PawnCompilerAdapter.h"
#include "stvcc/scripts/ScriptCompilationPass.h"

namespace stvcc::adapters {

// Loads the natives, runs one compilation pass over the graph and moves its outcome into the
// result; a failure at either stage returns early with its error filled in and no images.
ports::ScriptCompileResult EmbeddedScriptCompiler::compileScripts(const cfg::Graph& graph,
                                                                  const VariableIndexMap& indices,
                                                                  const ports::ScriptCompileSettings& settings) {
    ports::ScriptCompileResult result;
    PawnCompileOptions options;
    options.includePaths = settings.includeDirs;
    options.debugLevel = settings.debugLevel;
    PawnCompilerAdapter adapter(settings.nativesPath, options);
    // Checked before the pass is built: without natives no script is compiled, and nativesLoaded
    // keeps its initial value.
    if (!adapter.nativesError().empty()) {
        result.nativesError = adapter.nativesError();
        return result;
    }
    result.nativesLoaded = adapter.nativesCount();

    // Declared after the adapter, so it is destroyed first and does not outlive the adapter it
    // observes.
    const SourceObserverGuard observe(adapter, settings.onSourceOpened);
    ScriptCompilationPass pass(adapter, settings.includeDirs);
    pass.setDumpEnabled(false, "");
    auto compiled = pass.process(graph, indices);
    // Moved before the outcome is tested, so a failed compile still delivers its warnings.
    result.warnings = std::move(pass.warnings);
    if (!compiled.isOk()) {
        result.errors = std::move(compiled.error());
        return result;
    }
    result.images = std::move(compiled.value());
    return result;
}

}  // namespace stvcc::adapters
