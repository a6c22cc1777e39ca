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

// Where a value stands in a document, spelled out only when a refusal names it: a place links
// to its container's place, so reading a value builds no string. A place made by member() or
// element() refers to the place it was made from, which must outlive it (a local of the caller,
// or a temporary used within one call).
class JsonPath {
public:
    // The root, or a place given as its whole path ("program.pages[0]").
    JsonPath() = default;
    JsonPath(const char* text) : m_text(text) {}
    JsonPath(const std::string& text) : m_text(text) {}
    JsonPath(std::string_view text) : m_text(text) {}

    // As memberPath and elementPath below.
    JsonPath member(std::string_view key) const { return JsonPath(this, key, 0, Kind::Member); }
    JsonPath element(std::size_t index) const { return JsonPath(this, {}, index, Kind::Element); }
    std::string text() const {
        std::string out;
        appendTo(out);
        return out;
    }

private:
    enum class Kind : unsigned char { Text, Member, Element };
    JsonPath(const JsonPath* parent, std::string_view key, std::size_t index, Kind kind)
        : m_parent(parent), m_text(key), m_index(index), m_kind(kind) {}
    void appendTo(std::string& out) const;

    const JsonPath* m_parent = nullptr;
    std::string_view m_text;  // the whole path, or the member's key
    std::size_t m_index = 0;
    Kind m_kind = Kind::Text;
};

// "a.b" from "a" and "b"; a key alone at the root.
std::string memberPath(const std::string& path, std::string_view key);
// "a[3]".
std::string elementPath(const std::string& path, std::size_t index);

// The member `key` of an object (the last one written when the name is repeated, as the JSON
// library keeps it); none when absent or when `object` is no object.
std::optional<json::Value> findMember(const json::Value& object, std::string_view key);
// Throws DocumentShapeError "must be an object" at `path` for any other value.
void requireObject(const json::Value& value, const JsonPath& path);
// The string member `key` of the object at `path`: none when absent, DocumentShapeError when it
// is not a string; stringOr gives the empty string for an absent one.
std::optional<std::string> optionalString(const json::Value& object, std::string_view key, const JsonPath& path);
std::string stringOr(const json::Value& object, std::string_view key, const JsonPath& path);
// As stringOr, a view into the document.
std::string_view stringViewOr(const json::Value& object, std::string_view key, const JsonPath& path);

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

}  // namespace stvcc::adapters::editor
