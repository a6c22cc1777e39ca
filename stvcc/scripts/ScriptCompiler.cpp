// Compiling one script: preparation, the adapter, and the compiler's messages mapped to source lines.
#include "stvcc/scripts/ScriptCompiler.h"

#include <filesystem>
#include <fstream>

#include "stvcc/scripts/PawnSourceTransformer.h"

namespace stvcc::adapters {

namespace {

// Compiles one script through the adapter and turns the compiler's text output into diagnostics.
// compile prepares the source, runs the adapter, parses its error text or its last messages, and
// has mapToOrigin move the spans from the working script to the place the script came from. The
// adapter's messages and stack note are read straight after its run, because they belong to the
// latest one. Each call clears warnings, so a caller must take them before compiling the next
// script.
constexpr std::int32_t kCompilerMessage = 400;
// The code that PawnErrorParser::mapErrorCode gives to compiler message 239.
constexpr std::int32_t kKeptWarning = 1005;
constexpr std::int32_t kStackUnknown = 402;
// The leading line feed makes the note match only at the start of a line; compile steps over it
// with note + 1.
constexpr std::string_view kKeptNote = "\nIntermediate PAWN source kept for analysis: ";

}  // namespace

ScriptCompiler::ScriptCompiler(PawnCompilerAdapter& adapter, const VariableIndexMap& indices,
                               const std::vector<std::string>& includePaths)
    : m_adapter(adapter), m_substitution(indices, adapter.variableSyntax()), m_preprocessor(includePaths) {}

void ScriptCompiler::setDumpEnabled(bool enabled, const std::string& directory) {
    m_dumpEnabled = enabled;
    m_dumpDirectory = directory;
}

Result<std::vector<std::uint8_t>, Diagnostics> ScriptCompiler::compile(const std::string& source,
                                                                       const std::string& name,
                                                                       const ScriptOrigin& origin) {
    using R = Result<std::vector<std::uint8_t>, Diagnostics>;
    warnings.clear();
    std::string text = source;
    // With the historical syntax the comments stay in, so the substitution runs over them too.
    if (m_adapter.variableSyntax() == PawnVariableSyntax::Accessors) {
        text = m_preprocessor.removeComments(text);
    }
    text = PawnSourceTransformer::normalizeBackslashesInIncludes(text);
    text = m_substitution.substitute(text);
    if (m_dumpEnabled) {
        dumpPreprocessed(text, name);
    }

    auto compiled = m_adapter.compile(text);
    if (!compiled.isOk()) {
        const std::string& message = compiled.error();
        Diagnostics diagnostics = m_errorParser.parse(message, name);
        // When no line parses, the whole text becomes one error without a span, which mapToOrigin
        // then leaves alone.
        if (diagnostics.empty()) {
            diagnostics.emplace_back(Severity::Error, kCompilerMessage, "Script '" + name + "': " + message,
                                     DiagnosticCategory::Pawn);
        } else if (const std::size_t note = message.find(kKeptNote); note != std::string::npos) {
            // The compiler's lines say what went wrong; the user still needs to know where the
            // working files were left.
            diagnostics.emplace_back(Severity::Info, kCompilerMessage, message.substr(note + 1),
                                     DiagnosticCategory::Pawn);
        }
        mapToOrigin(diagnostics, name, origin);
        return R::fail(std::move(diagnostics));
    }
    for (Diagnostic& diagnostic : m_errorParser.parse(m_adapter.lastErrors(), name)) {
        // Of the messages from a successful compile only this code is kept; the others are dropped
        // here.
        if (codeNumber(diagnostic.code) == kKeptWarning) {
            warnings.push_back(std::move(diagnostic));
        }
    }
    if (!m_adapter.lastStackNote().empty()) {
        warnings.emplace_back(Severity::Warning, kStackUnknown, "Script '" + name + "': " + m_adapter.lastStackNote(),
                              DiagnosticCategory::Pawn);
    }
    mapToOrigin(warnings, name, origin);
    return R::ok(std::move(compiled.value()));
}

void ScriptCompiler::mapToOrigin(Diagnostics& diagnostics, const std::string& name, const ScriptOrigin& origin) const {
    const std::string workingScript = m_adapter.mainScriptPath();
    for (Diagnostic& diagnostic : diagnostics) {
        for (Span& span : diagnostic.spans) {
            // Spans in other files, such as includes, keep the file and line the compiler
            // reported.
            if (span.file != workingScript) {
                continue;
            }
            span.file = origin.file.empty() ? name : origin.file;
            if (origin.line != 0) {
                span.startLine = span.endLine = origin.line;
                span.startCol = span.endCol = origin.column == 0 ? 1 : origin.column;
            }
        }
    }
}

void ScriptCompiler::dumpPreprocessed(const std::string& text, const std::string& name) const {
    if (m_dumpDirectory.empty()) {
        return;
    }
    std::filesystem::create_directories(m_dumpDirectory);
    std::ofstream file(std::filesystem::path(m_dumpDirectory) / (name + "_preprocessed.p"), std::ios::binary);
    // A dump file that cannot be opened is passed over without a message, and the compile goes on.
    if (!file) {
        return;
    }
    file << "// Preprocessed script: " << name << "\n"
         << "// Variables have been substituted with hex offsets\n\n"
         << text;
}

}  // namespace stvcc::adapters
