// ScriptCompiler: prepares and compiles one script, its messages placed at the script's own lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "stvcc/Diagnostic.h"
#include "stvcc/Result.h"
#include "stvcc/linear/VariableIndexMap.h"
#include "stvcc/scripts/PawnCompilerAdapter.h"
#include "stvcc/scripts/PawnErrorParser.h"
#include "stvcc/scripts/TextPreprocessor.h"
#include "stvcc/scripts/VariableSubstitution.h"

namespace stvcc::adapters {

// Where the lines of a script come from, so that its messages point at them.
struct ScriptOrigin {
    // The user's file that holds the script; empty: messages name the script's display name.
    std::string file;
    // Not 0: the whole script is one line of `file`, at this line and column (a script written
    // inline in program text); 0: the script's lines are the file's lines.
    std::uint32_t line = 0;
    std::uint32_t column = 0;
};

// Prepares one script text (comments, include lines, variable names), compiles it through the
// adapter and turns the compiler's messages into diagnostics at the script's own lines.
class ScriptCompiler {
public:
    ScriptCompiler(PawnCompilerAdapter& adapter, const VariableIndexMap& indices,
                   const std::vector<std::string>& includePaths);

    void setDumpEnabled(bool enabled, const std::string& directory);

    // `name` is the display name, used in messages and in the dump file's name.
    Result<std::vector<std::uint8_t>, Diagnostics> compile(const std::string& source, const std::string& name,
                                                           const ScriptOrigin& origin = {});
    void dumpPreprocessed(const std::string& text, const std::string& name) const;

    // Warnings worth showing from the last successful compile.
    Diagnostics warnings;

private:
    // Messages about the working copy of the script point at the user's file instead.
    void mapToOrigin(Diagnostics& diagnostics, const std::string& name, const ScriptOrigin& origin) const;

    PawnCompilerAdapter& m_adapter;
    VariableSubstitution m_substitution;
    TextPreprocessor m_preprocessor;
    PawnErrorParser m_errorParser;
    bool m_dumpEnabled = false;
    std::string m_dumpDirectory;
};

}  // namespace stvcc::adapters
