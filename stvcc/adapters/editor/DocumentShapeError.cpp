#include "stvcc/adapters/editor/DocumentShapeError.h"

namespace stvcc::adapters::editor {

std::string memberPath(const std::string& path, std::string_view key) {
    if (path.empty()) return std::string(key);
    std::string joined = path;
    joined += '.';
    joined += key;
    return joined;
}

std::string elementPath(const std::string& path, std::size_t index) {
    return path + "[" + std::to_string(index) + "]";
}

Diagnostic shapeDiagnostic(const DocumentShapeError& error, std::string_view document) {
    const std::string where = error.path().empty() ? std::string("(root)") : error.path();
    Diagnostic diagnostic(Severity::Error, EDITOR_SHAPE_CODE,
                          "Invalid " + std::string(document) + " JSON: " + where + ": " + error.what(),
                          DiagnosticCategory::Editor);
    diagnostic.path = error.path();
    return diagnostic;
}

}  // namespace stvcc::adapters::editor
