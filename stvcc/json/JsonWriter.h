// Writes compact JSON text as it goes, the members of every object in byte order of their names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "stvcc/json/Document.h"

namespace stvcc::json {

// Writes the bytes the JSON library's compact writer writes for the same value, without building
// the value first: no white space, strings in UTF-8 with only what JSON requires escaped (control
// characters as \u00xx), bytes that are not UTF-8 replaced by U+FFFD as the library replaces them,
// doubles in the library's shortest form. An object's members must come in ascending byte order
// of their names, which is the order the library keeps; a name out of order is a fault of the
// caller and throws std::logic_error.
class JsonWriter {
public:
    // What becomes of a text that is not UTF-8: replaced as the library replaces it, or refused
    // with NotUtf8Error (a document of a program has no JSON form for such text).
    enum class InvalidUtf8 { Replace, Refuse };

    // `expectedBytes`: the text's likely size, reserved at once so that a large document is not
    // copied as it grows; room reserved but never written takes no memory.
    explicit JsonWriter(std::size_t expectedBytes = 0, InvalidUtf8 invalidUtf8 = InvalidUtf8::Replace);

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    // The next value written is this member's.
    void key(std::string_view name);

    void string(std::string_view text);
    void boolean(bool value);
    void null();
    void integer(std::int64_t value);
    void unsignedInteger(std::uint64_t value);
    void number(double value);
    // A value some other writer wrote in this compact form (a document the converters wrote).
    void raw(std::string_view json);
    // The same, taking over the text's own storage when it has room for what was written before
    // and a few closing members after: a document of megabytes is then moved within its storage
    // rather than copied into another.
    void adoptRaw(std::string&& json);
    // A value of a read document, written as the JSON library writes what it reads: members in
    // byte order of their names with the last of a repeated name, numbers in its forms.
    void value(const Value& value);

    // The text written; the writer starts anew.
    std::string take();

private:
    struct Open {
        bool object;
        bool hasValues;
        // The previous member's name for the order check: the bytes already written at
        // [keyAt, keyAt + keyLength) when it was written as it is, else its copy in `copiedKey`
        // (a name with escapes or bytes past 0x7F, which are rare).
        bool keyCopied;
        std::size_t keyAt;
        std::size_t keyLength;
        std::string copiedKey;
    };
    // The comma before every value but the first of its container, and none after a key.
    void separate();
    // Writes `text` quoted; true when its bytes were written as they are, without escapes.
    bool quoted(std::string_view text);
    // The rest of a quoted text from `at`, the first byte not written as it is; the text's
    // quote is at `start`.
    void quotedWithEscapes(std::string_view text, std::size_t start, std::size_t at);
    // Room for `bytes` more past what is written; the pointer is valid until the next write.
    char* room(std::size_t bytes) {
        if (m_text.size() - m_size < bytes) grow(bytes);
        return m_text.data() + m_size;
    }
    void grow(std::size_t bytes);
    void put(char c) {
        *room(1) = c;
        ++m_size;
    }
    void put(std::string_view text);
    // The text holds exactly what is written, for the writes that go through std::string.
    void settle() { m_text.resize(m_size); }

    // What is written is m_text's first m_size bytes; past them, room already made (zeros), so
    // that a write copies straight into place without asking the string for each piece.
    std::string m_text;
    std::size_t m_size = 0;
    std::vector<Open> m_open;
    bool m_afterKey = false;
    InvalidUtf8 m_invalidUtf8;
};

// A text that is not UTF-8, refused by a writer that refuses such text. The message is the JSON
// library's own for the text, so a refusal reads as the library's writer words it.
class NotUtf8Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A document's likely size: `times` the size of the program text it is written from, or none
// when that would overflow.
inline std::size_t foreseenSize(std::size_t sourceBytes, std::size_t times) {
    return sourceBytes <= SIZE_MAX / times ? sourceBytes * times : 0;
}

}  // namespace stvcc::json
