// Reading helpers of the editor documents over a read JSON document.
#include "stvcc/adapters/editor/DocumentInput.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "stvcc/io/JsonParseFailure.h"
#include "stvcc/json/DocumentReader.h"

namespace stvcc::adapters::editor {

std::string memberPath(const std::string& path, std::string_view key) {
    if (path.empty()) return std::string(key);
    std::string joined;
    joined.reserve(path.size() + 1 + key.size());
    joined += path;
    joined += '.';
    joined += key;
    return joined;
}

std::string elementPath(const std::string& path, std::size_t index) {
    char digits[20];
    const std::size_t length = static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, index).ptr - digits);
    std::string joined;
    joined.reserve(path.size() + length + 2);
    joined += path;
    joined += '[';
    joined.append(digits, length);
    joined += ']';
    return joined;
}

void JsonPath::appendTo(std::string& out) const {
    if (m_parent != nullptr) m_parent->appendTo(out);
    switch (m_kind) {
        case Kind::Text: out += m_text; return;
        case Kind::Member:
            if (!out.empty()) out += '.';
            out += m_text;
            return;
        case Kind::Element: {
            char digits[20];
            const auto written = std::to_chars(digits, digits + sizeof digits, m_index);
            out += '[';
            out.append(digits, written.ptr);
            out += ']';
            return;
        }
    }
}

std::optional<json::Value> findMember(const json::Value& object, std::string_view key) {
    if (!object.isObject()) return std::nullopt;
    return object.find(key);
}

void requireObject(const json::Value& value, const JsonPath& path) {
    if (!value.isObject()) throw DocumentShapeError(path.text(), "must be an object");
}

std::optional<std::string> optionalString(const json::Value& object, std::string_view key, const JsonPath& path) {
    const std::optional<json::Value> member = findMember(object, key);
    if (!member) return std::nullopt;
    if (!member->isString()) throw DocumentShapeError(path.member(key).text(), "must be a string");
    return std::string(member->string());
}

std::string stringOr(const json::Value& object, std::string_view key, const JsonPath& path) {
    return std::string(stringViewOr(object, key, path));
}

std::string_view stringViewOr(const json::Value& object, std::string_view key, const JsonPath& path) {
    const std::optional<json::Value> member = findMember(object, key);
    if (!member) return {};
    if (!member->isString()) throw DocumentShapeError(path.member(key).text(), "must be a string");
    return member->string();
}

Diagnostic shapeDiagnostic(const DocumentShapeError& error, std::string_view document) {
    const std::string where = error.path().empty() ? std::string("(root)") : error.path();
    Diagnostic diagnostic(Severity::Error, EDITOR_SHAPE_CODE,
                          "Invalid " + std::string(document) + " JSON: " + where + ": " + error.what(),
                          DiagnosticCategory::Editor);
    diagnostic.path = error.path();
    return diagnostic;
}

double numberValue(const json::Value& number) { return number.number().toDouble(); }

std::optional<float> finiteFloat32(double value) {
    // From here on, rounding a double to float32 overflows: the largest float32 plus 2^103.
    constexpr double FLOAT32_OVERFLOW = 3.4028235677973366e38;
    constexpr float LARGEST = std::numeric_limits<float>::max();
    if (!std::isfinite(value) || std::fabs(value) >= FLOAT32_OVERFLOW) return std::nullopt;
    if (std::fabs(value) > LARGEST) return value < 0 ? -LARGEST : LARGEST;
    return static_cast<float>(value);
}

std::optional<double> truncatedNumber(const json::Value& value) {
    if (value.isNumber()) {
        const json::Number number = value.number();
        return number.isInteger() ? number.toDouble() : std::trunc(number.floatValue);
    }
    if (value.isBoolean()) return value.boolean() ? 1.0 : 0.0;
    return std::nullopt;
}

std::optional<json::Document> readDocumentText(const std::string& text, std::string_view document,
                                               std::vector<Diagnostic>& diagnostics) {
    json::ReadOptions options;
    // A value takes at least one byte of text and eight of the document, so no text is refused
    // for its size.
    options.limits.bytesPerTextByte = 8;
    json::ReadResult read = json::readDocument(text, options);
    if (read.outcome == json::ReadResult::Outcome::Read) return std::move(read.document);
    // Text that is no JSON is described in the JSON library's words, as it always was; the
    // reader's own where the library takes the text or the nesting ends the reading.
    std::string why = read.outcome == json::ReadResult::Outcome::Malformed ? io::jsonParseFailure(text) : std::string();
    if (why.empty()) why = read.problem.empty() ? "the text is longer than a document may be" : read.problem;
    diagnostics.emplace_back(Severity::Error, EDITOR_SHAPE_CODE, "Invalid " + std::string(document) + " JSON: " + why,
                             DiagnosticCategory::Editor);
    return std::nullopt;
}

}  // namespace stvcc::adapters::editor
