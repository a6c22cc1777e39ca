// PawnCompilerAdapter: compiles one script text into an image with the embedded compiler.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "stvcc/Result.h"
#include "stvcc/linear/VariableIndexMap.h"
#include "stvcc/pawn/CompileJob.h"
#include "stvcc/ports/IPawnCompiler.h"
#include "stvcc/scripts/NativesFile.h"
#include "stvcc/scripts/PawnCompileOptions.h"
#include "stvcc/scripts/PawnVariableSyntax.h"

namespace stvcc::adapters {

// Compiles one script text into a script image with the embedded compiler: the device include file
// and the script are written into a private working directory and the compiler runs over them;
// with automatic stack sizing the image takes the stack the compiler estimated.
class PawnCompilerAdapter final : public ports::IPawnCompiler {
public:
    using Image = std::vector<std::uint8_t>;

    // Loads the natives file; a failure leaves its text in nativesError().
    PawnCompilerAdapter(const std::string& nativesPath, PawnCompileOptions options);
    // Removes the working directory it made, unless a compilation failed.
    ~PawnCompilerAdapter() override;
    PawnCompilerAdapter(const PawnCompilerAdapter&) = delete;
    PawnCompilerAdapter& operator=(const PawnCompilerAdapter&) = delete;

    Result<Image, std::string> compile(const std::string& source) override;
    Result<Image, std::string> compileWithStack(const std::string& source, int stackCells);
    // One compilation; `stackFromEstimate` lets the core raise the stack to its estimate plus 32
    // cells, as a second compilation with that stack would.
    Result<Image, std::string> runCompiler(const std::string& source, const std::string& includeText, int stackCells,
                                           bool stackFromEstimate = false);

    // The "estimated max. use" of the compiler's size report, in cells, or -1.
    static int parseEstimatedStackSize(const std::string& log);
    // The device include text, made once from the natives file as loaded.
    const std::string& includeText() const { return m_includeText; }
    Result<std::size_t, std::string> loadNatives(const std::string& path);

    // The working directory, made on first use (a filesystem error when no private one can be made).
    std::string getTempDir() const;
    // Keeps the working directory for the user to look at; the message, with a note naming the
    // directory when this adapter made it.
    std::string keepIntermediateFiles(const std::string& message) const;

    // The command line of one compilation in the working directory `dir`.
    std::vector<std::string> compilerArguments(const std::string& dir, int stackCells) const;
    // The script file the compiler reads, which its messages name.
    std::string mainScriptPath() const;

    PawnVariableSyntax variableSyntax() const { return m_natives.syntax; }
    std::size_t nativesCount() const { return m_natives.natives.size(); }
    const std::string& lastLog() const { return m_lastLog; }
    const std::string& lastErrors() const { return m_lastErrors; }
    const std::string& nativesError() const { return m_nativesError; }
    // Why the last compile could not size the stack of its script (recursion, the sleep
    // instruction); empty when it could, or when automatic sizing is off.
    const std::string& lastStackNote() const { return m_lastStackNote; }

private:
    friend class VariableIndicesGuard;
    friend class SourceObserverGuard;

    const VariableIndexMap* m_indices = nullptr;
    PawnCompileOptions m_options;
    NativesDescription m_natives;
    std::string m_includeText;
    std::string m_lastLog;
    std::string m_lastErrors;
    std::string m_nativesError;
    std::string m_lastStackNote;
    // Told of every source the compiler opens, while a SourceObserverGuard lends it.
    pawn::SourceObserverFn m_observer;
    mutable std::string m_workDir;
    mutable bool m_madeWorkDir = false;
    mutable bool m_keep = false;
};

// Lends the adapter the variable numbers of the program being compiled, for as long as it lives.
class VariableIndicesGuard {
public:
    VariableIndicesGuard(PawnCompilerAdapter& adapter, const VariableIndexMap* map) : m_adapter(adapter) {
        m_adapter.m_indices = map;
    }
    ~VariableIndicesGuard() { m_adapter.m_indices = nullptr; }
    VariableIndicesGuard(const VariableIndicesGuard&) = delete;
    VariableIndicesGuard& operator=(const VariableIndicesGuard&) = delete;

private:
    PawnCompilerAdapter& m_adapter;
};

// Tells `observer` of every source file the adapter's compilations open, for as long as it lives.
class SourceObserverGuard {
public:
    SourceObserverGuard(PawnCompilerAdapter& adapter, pawn::SourceObserverFn observer) : m_adapter(adapter) {
        m_adapter.m_observer = std::move(observer);
    }
    ~SourceObserverGuard() { m_adapter.m_observer = nullptr; }
    SourceObserverGuard(const SourceObserverGuard&) = delete;
    SourceObserverGuard& operator=(const SourceObserverGuard&) = delete;

private:
    PawnCompilerAdapter& m_adapter;
};

}  // namespace stvcc::adapters
