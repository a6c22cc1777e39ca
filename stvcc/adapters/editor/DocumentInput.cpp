#include "stvcc/adapters/editor/DocumentInput.h"

#include <cmath>

#include "stvcc/io/JsonParseFailure.h"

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

const nlohmann::json* findMember(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

void requireObject(const nlohmann::json& value, const std::string& path) {
    if (!value.is_object()) throw DocumentShapeError(path, "must be an object");
}

std::optional<std::string> optionalString(const nlohmann::json& object, const char* key, const std::string& path) {
    const nlohmann::json* member = findMember(object, key);
    if (member == nullptr) return std::nullopt;
    if (!member->is_string()) throw DocumentShapeError(memberPath(path, key), "must be a string");
    return member->get<std::string>();
}

std::string stringOr(const nlohmann::json& object, const char* key, const std::string& path) {
    return optionalString(object, key, path).value_or(std::string());
}

Diagnostic shapeDiagnostic(const DocumentShapeError& error, std::string_view document) {
    const std::string where = error.path().empty() ? std::string("(root)") : error.path();
    Diagnostic diagnostic(Severity::Error, EDITOR_SHAPE_CODE,
                          "Invalid " + std::string(document) + " JSON: " + where + ": " + error.what(),
                          DiagnosticCategory::Editor);
    diagnostic.path = error.path();
    return diagnostic;
}

std::optional<double> truncatedNumber(const nlohmann::json& value) {
    if (value.is_number_integer()) return value.get<double>();
    if (value.is_number_float()) return std::trunc(value.get<double>());
    if (value.is_boolean()) return value.get<bool>() ? 1.0 : 0.0;
    return std::nullopt;
}

std::optional<nlohmann::json> parseDocument(const std::string& text, std::string_view document,
                                            std::vector<Diagnostic>& diagnostics) {
    try {
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception&) {
        // A parse error, or the out-of-range error of a number too large for a double.
        diagnostics.emplace_back(Severity::Error, EDITOR_SHAPE_CODE,
                                 "Invalid " + std::string(document) + " JSON: " + io::jsonParseFailure(text),
                                 DiagnosticCategory::Editor);
        return std::nullopt;
    }
}

}  // namespace stvcc::adapters::editor
