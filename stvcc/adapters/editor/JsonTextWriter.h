// A document's compact JSON text written as it goes, without building the document.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace stvcc::adapters::editor {

// A document's likely size: `times` the size of the program text it is written from, or none
// when that would overflow.
inline std::size_t foreseenSize(std::size_t sourceBytes, std::size_t times) {
    return sourceBytes <= SIZE_MAX / times ? sourceBytes * times : 0;
}

// Writes a document's compact text as it goes, byte for byte what dumpDocument writes for the same
// document, without building the document first. Every scalar goes through the JSON library's own
// writer, so numbers, escapes and the error on a text that is not valid UTF-8 stay the library's.
// The library keeps an object's members in byte order of their keys: callers write them in that
// order.
class JsonTextWriter {
public:
    // `expectedBytes`: the text's likely size, reserved at once so that a large document is not
    // copied as it grows; only the bytes written take memory.
    explicit JsonTextWriter(std::size_t expectedBytes = 0);
    JsonTextWriter(const JsonTextWriter&) = delete;
    JsonTextWriter& operator=(const JsonTextWriter&) = delete;

    void beginObject() { open('{'); }
    void endObject() { close('}'); }
    void beginArray() { open('['); }
    void endArray() { close(']'); }
    // The next value written is this member's.
    void key(std::string_view name);

    void string(std::string_view text);
    // Any value the library holds: numbers, booleans, null, or a small document built elsewhere.
    void value(const nlohmann::json& value);

    // The text written so far; the writer is done with it.
    std::string take() {
        m_text.resize(m_used);
        m_used = 0;
        return std::move(m_text);
    }

private:
    // The comma before every value but the first of its container and a member's own.
    void separate();
    void open(char bracket);
    void close(char bracket);
    // Appends a printable ASCII text quoted and followed by `closing`; false, with nothing
    // written, for any other text.
    bool appendPlain(std::string_view text, std::string_view closing);
    // Any text, through the library's writer.
    void dumpString(std::string_view text);
    // Moves what the library wrote to the text.
    void takeSerialized();

    // Raw bytes at the end of the text. The text grows in steps of room and is written in place:
    // appending to the string itself costs more than the short texts written.
    void put(char c) {
        if (m_used == m_text.size()) grow(1);
        m_text[m_used++] = c;
    }
    void put(std::string_view bytes) {
        if (m_text.size() - m_used < bytes.size()) grow(bytes.size());
        std::copy(bytes.begin(), bytes.end(), m_text.begin() + static_cast<std::ptrdiff_t>(m_used));
        m_used += bytes.size();
    }
    void grow(std::size_t more);

    // The text is the first m_used bytes; the rest is room.
    std::string m_text;
    std::size_t m_used = 0;
    std::string m_serialized;  // what the library's writer writes, before it joins the text
    nlohmann::detail::serializer<nlohmann::json> m_serializer;
    nlohmann::json m_scratch;       // a string value reused for every text written
    std::vector<char> m_hasValues;  // per open container, innermost last
    bool m_afterKey = false;
};

}  // namespace stvcc::adapters::editor
