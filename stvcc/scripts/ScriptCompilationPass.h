// ScriptCompilationPass: compiles every script of a lowered program, gathering all errors.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "stvcc/Diagnostic.h"
#include "stvcc/Result.h"
#include "stvcc/cfg/Graph.h"
#include "stvcc/linear/VariableIndexMap.h"
#include "stvcc/scripts/PawnCompilerAdapter.h"
#include "stvcc/scripts/ScriptCompiler.h"

namespace stvcc::adapters {

// Compiles every script of a lowered program into its image, in name order. A script that fails
// does not stop the others: the errors of all of them come back together.
class ScriptCompilationPass {
public:
    using ImageMap = std::map<std::string, std::vector<std::uint8_t>>;

    // The adapter must outlive the pass.
    ScriptCompilationPass(PawnCompilerAdapter& adapter, const std::vector<std::string>& includePaths)
        : m_adapter(adapter), m_includePaths(includePaths) {}

    void setDumpEnabled(bool enabled, const std::string& directory);
    // Images by script name, or the error diagnostics of every script that failed.
    Result<ImageMap, Diagnostics> process(const cfg::Graph& graph, const VariableIndexMap& indices);

    // Warnings kept from the scripts that compiled in the last process call.
    Diagnostics warnings;

private:
    PawnCompilerAdapter& m_adapter;
    std::vector<std::string> m_includePaths;
    bool m_dumpEnabled = false;
    std::string m_dumpDirectory;
};

// What a script's messages should point at: its imported file, or its line of the program text.
ScriptOrigin scriptOrigin(const cfg::ScriptDef& script);

}  // namespace stvcc::adapters
