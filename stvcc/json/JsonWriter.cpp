// The compact writer: the library's bytes for every scalar, names checked for their order.
#include "stvcc/json/JsonWriter.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace stvcc::json {

namespace {

// How one character below 0x80 is written: as it is, or escaped.
void appendAscii(std::string& out, unsigned char c) {
    switch (c) {
        case '"': out += "\\\""; return;
        case '\\': out += "\\\\"; return;
        case '\b': out += "\\b"; return;
        case '\t': out += "\\t"; return;
        case '\n': out += "\\n"; return;
        case '\f': out += "\\f"; return;
        case '\r': out += "\\r"; return;
        default: break;
    }
    if (c < 0x20) {
        char code[7];
        std::snprintf(code, sizeof code, "\\u%04x", static_cast<unsigned>(c));
        out += code;
        return;
    }
    out += static_cast<char>(c);
}

// Text with bytes past 0x7F goes to the library's own writer, with its replacement of bytes that
// are not UTF-8 (one U+FFFD per ill-formed sequence) or its refusal of them, so both write or
// refuse such text alike. The whole text goes, quotes included, so that a refusal names the
// offending byte's index in the text as the library does.
void appendUnicode(std::string& out, std::string_view text, JsonWriter::InvalidUtf8 invalidUtf8) {
    if (invalidUtf8 == JsonWriter::InvalidUtf8::Replace) {
        out += nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        return;
    }
    try {
        out += nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
    } catch (const nlohmann::json::type_error& error) {
        throw NotUtf8Error(error.what());
    }
}

template <typename Integer>
void appendInteger(std::string& out, Integer value) {
    char digits[24];
    const auto written = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, written.ptr);
}

}  // namespace

JsonWriter::JsonWriter(std::size_t expectedBytes, InvalidUtf8 invalidUtf8) : m_invalidUtf8(invalidUtf8) {
    m_text.reserve(expectedBytes);
}

void JsonWriter::separate() {
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (m_open.empty()) return;
    Open& open = m_open.back();
    if (open.object) {
        throw std::logic_error("JSON member written without its name");
    }
    if (open.hasValues) m_text += ',';
    open.hasValues = true;
}

void JsonWriter::beginObject() {
    separate();
    m_text += '{';
    m_open.push_back(Open{true, false, {}});
}

void JsonWriter::endObject() {
    m_open.pop_back();
    m_text += '}';
}

void JsonWriter::beginArray() {
    separate();
    m_text += '[';
    m_open.push_back(Open{false, false, {}});
}

void JsonWriter::endArray() {
    m_open.pop_back();
    m_text += ']';
}

void JsonWriter::key(std::string_view name) {
    Open& open = m_open.back();
    if (open.hasValues) {
        if (!(open.lastKey < name)) {
            throw std::logic_error("JSON member \"" + std::string(name) + "\" written after \"" + open.lastKey + "\"");
        }
        m_text += ',';
    }
    open.hasValues = true;
    open.lastKey.assign(name);
    quoted(name);
    m_text += ':';
    m_afterKey = true;
}

void JsonWriter::quoted(std::string_view text) {
    const std::size_t start = m_text.size();
    m_text += '"';
    std::size_t plain = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto c = static_cast<unsigned char>(text[at]);
        if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') continue;
        if (c >= 0x80) {
            m_text.resize(start);
            appendUnicode(m_text, text, m_invalidUtf8);
            return;
        }
        m_text.append(text, plain, at - plain);
        appendAscii(m_text, c);
        plain = at + 1;
    }
    m_text.append(text, plain);
    m_text += '"';
}

void JsonWriter::string(std::string_view text) {
    separate();
    quoted(text);
}

void JsonWriter::boolean(bool value) {
    separate();
    m_text += value ? "true" : "false";
}

void JsonWriter::null() {
    separate();
    m_text += "null";
}

void JsonWriter::integer(std::int64_t value) {
    separate();
    appendInteger(m_text, value);
}

void JsonWriter::unsignedInteger(std::uint64_t value) {
    separate();
    appendInteger(m_text, value);
}

void JsonWriter::number(double value) {
    separate();
    // The library's shortest form that reads back the same double, and null for what is no number.
    if (!std::isfinite(value)) {
        m_text += "null";
        return;
    }
    static_assert(std::numeric_limits<double>::is_iec559, "the library's shortest form is that of IEEE doubles");
    char digits[64];
    char* const end = nlohmann::detail::to_chars(digits, digits + sizeof digits, value);
    m_text.append(digits, static_cast<std::size_t>(end - digits));
}

namespace {

// A raw value is most often a whole document (megabytes) with only a few closing members after
// it: room for those keeps the text from doubling, old and new copies alive together, for the
// last few bytes of the answer.
constexpr std::size_t TAIL_ROOM = 256;

}  // namespace

void JsonWriter::raw(std::string_view json) {
    separate();
    m_text.reserve(m_text.size() + json.size() + TAIL_ROOM);
    m_text += json;
}

void JsonWriter::adoptRaw(std::string&& json) {
    if (json.capacity() - json.size() < m_text.size() + TAIL_ROOM) {
        raw(std::string_view(json));
        return;
    }
    separate();
    json.insert(0, m_text);
    m_text = std::move(json);
}

void JsonWriter::value(const Value& value) {
    switch (value.kind()) {
        case Value::Kind::Null: null(); return;
        case Value::Kind::Boolean: boolean(value.boolean()); return;
        case Value::Kind::Integer:
        case Value::Kind::Fraction: {
            const Number number = value.number();
            switch (number.type) {
                case Number::Type::Unsigned: unsignedInteger(number.unsignedValue); return;
                case Number::Type::Signed: integer(number.signedValue); return;
                case Number::Type::Float: this->number(number.floatValue); return;
            }
            return;
        }
        case Value::Kind::String: string(value.string()); return;
        case Value::Kind::Array:
            beginArray();
            for (const Value element : value.elements()) this->value(element);
            endArray();
            return;
        case Value::Kind::Object:
            beginObject();
            for (const Member& member : value.sortedMembers()) {
                key(member.key);
                this->value(member.value);
            }
            endObject();
            return;
    }
}

std::string JsonWriter::take() {
    m_open.clear();
    m_afterKey = false;
    std::string text = std::move(m_text);
    m_text.clear();
    return text;
}

}  // namespace stvcc::json
