// The compact writer: the library's bytes for every scalar, names checked for their order.
#include "stvcc/json/JsonWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace stvcc::json {

namespace {

constexpr std::uint64_t ONES = 0x0101010101010101u;
constexpr std::uint64_t HIGHS = 0x8080808080808080u;

std::uint64_t zeroBytes(std::uint64_t word) { return (word - ONES) & ~word & HIGHS; }

// Not zero when any byte of the word is not written as it is: a quote, a backslash, a control
// character or a byte past 0x7F.
std::uint64_t stops(std::uint64_t word) {
    return zeroBytes(word ^ (ONES * '"')) | zeroBytes(word ^ (ONES * '\\')) | ((word - ONES * 0x20) & ~word & HIGHS) |
           (word & HIGHS);
}

bool plain(unsigned char c) { return c >= 0x20 && c < 0x80 && c != '"' && c != '\\'; }

// How a character below 0x80 that is not written as it is is escaped; `code` holds a \u00xx.
std::string_view escapeOf(unsigned char c, char (&code)[7]) {
    switch (c) {
        case '"': return "\\\"";
        case '\\': return "\\\\";
        case '\b': return "\\b";
        case '\t': return "\\t";
        case '\n': return "\\n";
        case '\f': return "\\f";
        case '\r': return "\\r";
        default: break;
    }
    std::snprintf(code, sizeof code, "\\u%04x", static_cast<unsigned>(c));
    return std::string_view(code, 6);
}

// Text with bytes past 0x7F goes to the library's own writer, with its replacement of bytes that
// are not UTF-8 (one U+FFFD per ill-formed sequence) or its refusal of them, so both write or
// refuse such text alike. The whole text goes, quotes included, so that a refusal names the
// offending byte's index in the text as the library does.
std::string unicodeText(std::string_view text, JsonWriter::InvalidUtf8 invalidUtf8) {
    if (invalidUtf8 == JsonWriter::InvalidUtf8::Replace) {
        return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    try {
        return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
    } catch (const nlohmann::json::type_error& error) {
        throw NotUtf8Error(error.what());
    }
}

// Room is made in steps of this much within what is reserved, so that reserved room nobody
// writes is never touched.
constexpr std::size_t ROOM_STEP = std::size_t{64} << 10;
// The longest integer, sign included.
constexpr std::size_t INTEGER_DIGITS = 24;

}  // namespace

JsonWriter::JsonWriter(std::size_t expectedBytes, InvalidUtf8 invalidUtf8) : m_invalidUtf8(invalidUtf8) {
    m_text.reserve(expectedBytes);
}

void JsonWriter::grow(std::size_t bytes) {
    const std::size_t need = m_size + bytes;
    std::size_t size = std::max(need, m_size + ROOM_STEP);
    if (size > m_text.capacity()) size = std::max(need, m_text.capacity());
    m_text.resize(size);
}

void JsonWriter::put(std::string_view text) {
    if (text.empty()) return;
    std::memcpy(room(text.size()), text.data(), text.size());
    m_size += text.size();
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
    if (open.hasValues) put(',');
    open.hasValues = true;
}

void JsonWriter::beginObject() {
    separate();
    put('{');
    m_open.push_back(Open{true, false, false, 0, 0, {}});
}

void JsonWriter::endObject() {
    m_open.pop_back();
    put('}');
}

void JsonWriter::beginArray() {
    separate();
    put('[');
    m_open.push_back(Open{false, false, false, 0, 0, {}});
}

void JsonWriter::endArray() {
    m_open.pop_back();
    put(']');
}

void JsonWriter::key(std::string_view name) {
    Open& open = m_open.back();
    if (open.hasValues) {
        const std::string_view last = open.keyCopied ? std::string_view(open.copiedKey)
                                                     : std::string_view(m_text.data() + open.keyAt, open.keyLength);
        if (!(last < name)) {
            throw std::logic_error("JSON member \"" + std::string(name) + "\" written after \"" + std::string(last) + "\"");
        }
        put(',');
    }
    open.hasValues = true;
    const std::size_t at = m_size + 1;
    // The name stays where it is written, for the next name's check; only one written with
    // escapes is kept aside.
    if (quoted(name)) {
        open.keyCopied = false;
        open.keyAt = at;
        open.keyLength = name.size();
    } else {
        open.keyCopied = true;
        open.copiedKey.assign(name);
    }
    put(':');
    m_afterKey = true;
}

bool JsonWriter::quoted(std::string_view text) {
    const std::size_t start = m_size;
    const std::size_t length = text.size();
    // Plain ASCII, nearly every name and text, is copied straight into place a word at a time,
    // its quotes with it; room for a word past the end takes the last word whole.
    char* const out = room(length + 2 + 8) + 1;
    out[-1] = '"';
    const char* const in = text.data();
    std::size_t at = 0;
    for (; at + 8 <= length; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, in + at, 8);
        if (stops(word) != 0) break;
        std::memcpy(out + at, &word, 8);
    }
    for (; at < length && plain(static_cast<unsigned char>(in[at])); ++at) out[at] = in[at];
    if (at == length) {
        out[length] = '"';
        m_size = start + length + 2;
        return true;
    }
    m_size = start + 1 + at;
    quotedWithEscapes(text, start, at);
    return false;
}

void JsonWriter::quotedWithEscapes(std::string_view text, std::size_t start, std::size_t at) {
    for (std::size_t next = at; next < text.size(); ++next) {
        if (static_cast<unsigned char>(text[next]) >= 0x80) {
            m_size = start;
            put(unicodeText(text, m_invalidUtf8));
            return;
        }
    }
    std::size_t plainFrom = at;
    for (; at < text.size(); ++at) {
        const auto c = static_cast<unsigned char>(text[at]);
        if (plain(c)) continue;
        put(text.substr(plainFrom, at - plainFrom));
        char code[7];
        put(escapeOf(c, code));
        plainFrom = at + 1;
    }
    put(text.substr(plainFrom));
    put('"');
}

void JsonWriter::string(std::string_view text) {
    separate();
    quoted(text);
}

void JsonWriter::boolean(bool value) {
    separate();
    put(value ? std::string_view("true") : std::string_view("false"));
}

void JsonWriter::null() {
    separate();
    put("null");
}

void JsonWriter::integer(std::int64_t value) {
    separate();
    char* const out = room(INTEGER_DIGITS);
    m_size += static_cast<std::size_t>(std::to_chars(out, out + INTEGER_DIGITS, value).ptr - out);
}

void JsonWriter::unsignedInteger(std::uint64_t value) {
    separate();
    char* const out = room(INTEGER_DIGITS);
    m_size += static_cast<std::size_t>(std::to_chars(out, out + INTEGER_DIGITS, value).ptr - out);
}

void JsonWriter::number(double value) {
    separate();
    // The library's shortest form that reads back the same double, and null for what is no number.
    if (!std::isfinite(value)) {
        put("null");
        return;
    }
    static_assert(std::numeric_limits<double>::is_iec559, "the library's shortest form is that of IEEE doubles");
    char digits[64];
    char* const end = nlohmann::detail::to_chars(digits, digits + sizeof digits, value);
    put(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

namespace {

// A raw value is most often a whole document (megabytes) with only a few closing members after
// it: room for those keeps the text from doubling, old and new copies alive together, for the
// last few bytes of the answer.
constexpr std::size_t TAIL_ROOM = 256;

}  // namespace

void JsonWriter::raw(std::string_view json) {
    separate();
    settle();
    m_text.reserve(m_size + json.size() + TAIL_ROOM);
    m_text += json;
    m_size = m_text.size();
}

void JsonWriter::adoptRaw(std::string&& json) {
    if (json.capacity() - json.size() < m_size + TAIL_ROOM) {
        raw(std::string_view(json));
        return;
    }
    separate();
    settle();
    json.insert(0, m_text);
    m_text = std::move(json);
    m_size = m_text.size();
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
    settle();
    std::string text = std::move(m_text);
    m_text.clear();
    m_size = 0;
    return text;
}

}  // namespace stvcc::json
