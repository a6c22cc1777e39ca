// IScriptCompiler: the port that compiles every script of a checked graph, with its settings and result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "stvcc/Diagnostic.h"
#include "stvcc/cfg/Graph.h"
#include "stvcc/linear/VariableIndexMap.h"

namespace stvcc::ports {

struct ScriptCompileSettings {
    std::string nativesPath;
    // The include search list, in order.
    std::vector<std::string> includeDirs;
    std::int32_t debugLevel = 1;
    // Told of every source file the compiler opens, so the run can refuse to overwrite it.
    std::function<void(const std::string&)> onSourceOpened;
};

struct ScriptCompileResult {
    // Not empty when the natives file did not load; nothing was compiled then.
    std::string nativesError;
    std::size_t nativesLoaded = 0;
    // Not empty when a script failed to compile.
    Diagnostics errors;
    Diagnostics warnings;
    // Image bytes by script name.
    std::map<std::string, std::vector<std::uint8_t>> images;
};

// Compiles every script of a checked graph for the compile road, with the device numbers the
// linearizer will give the names the scripts use.
class IScriptCompiler {
public:
    virtual ~IScriptCompiler() = default;
    virtual ScriptCompileResult compileScripts(const cfg::Graph& graph, const adapters::VariableIndexMap& indices,
                                               const ScriptCompileSettings& settings) = 0;
};

}  // namespace stvcc::ports
