// How the editor documents are read from a request's document, and bad input made diagnostics.
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "stvcc/Diagnostic.h"
#include "stvcc/json/Document.h"

// How the editor documents are read (from a read JSON document, the request's own in the server)
// and how bad input becomes diagnostics instead of escaping exceptions.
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

// The member `key` of an object (the last one written when the name is repeated, as the JSON
// library keeps it); none when absent or when `object` is no object.
std::optional<json::Value> findMember(const json::Value& object, std::string_view key);
// Throws DocumentShapeError "must be an object" at `path` for any other value.
void requireObject(const json::Value& value, const std::string& path);
// The string member `key` of the object at `path`: none when absent, DocumentShapeError when it
// is not a string; stringOr gives the empty string for an absent one.
std::optional<std::string> optionalString(const json::Value& object, std::string_view key, const std::string& path);
std::string stringOr(const json::Value& object, std::string_view key, const std::string& path);
// As stringOr, a view into the document; `path()` makes the object's path, only for a refusal.
template <typename MakePath>
std::string_view stringViewOr(const json::Value& object, std::string_view key, const MakePath& path);

// Error 511, category Editor: "Invalid <document> JSON: <path>: <reason>", with `path` set.
Diagnostic shapeDiagnostic(const DocumentShapeError& error, std::string_view document);

// A number as a double, as the JSON library converts any of its numbers.
double numberValue(const json::Value& number);
// A double as a float32: a value between the largest float32 and where rounding overflows is
// held at the largest; none for one beyond that or for a value that is not finite.
std::optional<float> finiteFloat32(double value);
// A number as the JSON library's integer reading takes it: integers as they are, floats truncated
// toward zero, true and false 1 and 0; nothing for any other value. Range checks on the result
// come before any cast to an integer type.
std::optional<double> truncatedNumber(const json::Value& value);

// The document of JSON text as a graph reader takes it: strict, as deep as a request's graph may
// nest. Text that is not JSON appends error 511 "Invalid <document> JSON: " + why, and gives
// nothing.
std::optional<json::Document> readDocumentText(const std::string& text, std::string_view document,
                                               std::vector<Diagnostic>& diagnostics);

template <typename MakePath>
std::string_view stringViewOr(const json::Value& object, std::string_view key, const MakePath& path) {
    const std::optional<json::Value> member = findMember(object, key);
    if (!member) return {};
    if (!member->isString()) throw DocumentShapeError(memberPath(path(), key), "must be a string");
    return member->string();
}

}  // namespace stvcc::adapters::editor
