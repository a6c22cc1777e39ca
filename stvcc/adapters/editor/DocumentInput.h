#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "stvcc/Diagnostic.h"

// How bad input of the editor documents becomes diagnostics instead of escaping exceptions.
namespace stvcc::adapters::editor {

// A value of an editor document with the wrong JSON type, or out of range, at `path`
// ("program.pages[0].name"). The readers throw it from deep inside and turn it into one
// diagnostic 511 at their boundary, so no such document escapes as an exception.
class DocumentShapeError : public std::invalid_argument {
public:
    DocumentShapeError(std::string path, const std::string& reason)
        : std::invalid_argument(reason), m_path(std::move(path)) {}

    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

inline constexpr int EDITOR_SHAPE_CODE = 511;

// "a.b" from "a" and "b"; a key alone at the root.
std::string memberPath(const std::string& path, std::string_view key);
// "a[3]".
std::string elementPath(const std::string& path, std::size_t index);

// The member `key` of an object; none when absent or when `object` is no object.
const nlohmann::json* findMember(const nlohmann::json& object, const char* key);
// Throws DocumentShapeError "must be an object" at `path` for any other value.
void requireObject(const nlohmann::json& value, const std::string& path);
// The string member `key` of the object at `path`: none when absent, DocumentShapeError when it
// is not a string; stringOr gives the empty string for an absent one.
std::optional<std::string> optionalString(const nlohmann::json& object, const char* key, const std::string& path);
std::string stringOr(const nlohmann::json& object, const char* key, const std::string& path);

// Error 511, category Editor: "Invalid <document> JSON: <path>: <reason>", with `path` set.
Diagnostic shapeDiagnostic(const DocumentShapeError& error, std::string_view document);

// A number as the JSON library's integer reading takes it: integers as they are, floats truncated
// toward zero, true and false 1 and 0; nothing for any other value. Range checks on the result
// come before any cast to an integer type.
std::optional<double> truncatedNumber(const nlohmann::json& value);

// The document's JSON value (strict: no comments, nothing after the value). Text that does not
// parse, is not UTF-8 or holds a number beyond a double's range appends error 511
// "Invalid <document> JSON: " + the parser's message and gives nothing.
std::optional<nlohmann::json> parseDocument(const std::string& text, std::string_view document,
                                            std::vector<Diagnostic>& diagnostics);

}  // namespace stvcc::adapters::editor
