#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include "stvcc/Diagnostic.h"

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

// Error 511, category Editor: "Invalid <document> JSON: <path>: <reason>", with `path` set.
Diagnostic shapeDiagnostic(const DocumentShapeError& error, std::string_view document);

}  // namespace stvcc::adapters::editor
