// EmbeddedScriptCompiler: the compile road's script step over the embedded compiler.
#pragma once

#include "stvcc/ports/IScriptCompiler.h"

namespace stvcc::adapters {

// The compile road's script step over the embedded compiler: one adapter per compile, loaded from
// the natives file, and one compilation pass over the graph's scripts. Holds nothing between calls.
class EmbeddedScriptCompiler final : public ports::IScriptCompiler {
public:
    ports::ScriptCompileResult compileScripts(const cfg::Graph& graph, const VariableIndexMap& indices,
                                              const ports::ScriptCompileSettings& settings) override;
};

}  // namespace stvcc::adapters
