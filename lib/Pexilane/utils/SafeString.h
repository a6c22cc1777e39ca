// A NUL-terminated byte string with explicit capacity whose operations never throw or overrun.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "lib/Pexilane/utils/Buf.h"

namespace Pexilane {

// Byte order for SafeString::appendHex: AsStored prints bytes first to last.
enum class Endianness : uint8_t { AsStored = 0, Reversed = 1 };

// A NUL-terminated byte string with an explicit capacity. It grows in steps of
// 32 bytes when allowed, otherwise refuses (or, for set and prepend, cuts) what
// does not fit. Nothing here throws or writes past the buffer; each operation
// records its outcome in wasLastOpSuccessful().
class SafeString {
public:
    SafeString() = default;
    SafeString(const char* text);  // NOLINT: implicit on purpose, texts convert freely
    SafeString(size_t capacity, bool canGrow);
    SafeString(size_t capacity, const char* text, bool canGrow);
    SafeString(size_t capacity, const SafeString& text, bool canGrow);
    // An external view of the caller's buffer; never freed or grown.
    SafeString(char* buffer, size_t length);
    SafeString(unsigned char* buffer, size_t length);

    SafeString(const SafeString& other);
    SafeString(SafeString&& other) noexcept;
    SafeString& operator=(const SafeString& other);
    SafeString& operator=(SafeString&& other) noexcept;
    ~SafeString();

    size_t length() const;
    size_t size() const;
    bool isEmpty() const;
    char* data(size_t position = 0) const;
    const char* raw() const { return begin_; }
    operator const char*() const { return begin_; }  // NOLINT
    bool canGrow() const { return canGrow_; }
    void setCanGrow(bool on);
    bool wasLastOpSuccessful() const { return lastOpOk_; }
    char* validate(bool force = false);

    bool operator==(const SafeString& other) const;
    bool operator!=(const SafeString& other) const { return !(*this == other); }
    bool isEqual(const char* text) const;
    bool operator<(const SafeString& other) const;
    bool operator>(const SafeString& other) const;
    bool operator<=(const SafeString& other) const;
    bool operator>=(const SafeString& other) const;
    bool startsWith(const char* text) const;
    bool endsWith(const char* text) const;

    SafeString& operator=(const char* text);
    bool set(const char* text, size_t n);
    SafeString& operator=(char ch);
    SafeString& operator=(bool value);
    SafeString& operator=(float value);
    void clear();

    bool append(const char* text);
    bool append(const SafeString& text) { return append(text.begin_); }
    bool append(const char* text, size_t n);
    bool appendArray(const void* data, size_t n);
    bool appendArray(tw::ConstBuf buffer) { return appendArray(buffer.data, buffer.length); }
    bool append(char ch);
    bool forceAppend(char ch);
    SafeString& operator<<(const char* text) { append(text); return *this; }
    SafeString& operator<<(const SafeString& text) { append(text); return *this; }
    SafeString& operator<<(char ch) { append(ch); return *this; }
    SafeString& operator<<(bool value) { append(value ? "true" : "false"); return *this; }
    SafeString& operator<<(float value) { appendFloat(value, 9); return *this; }
    bool appendQuoted(const char* text);
    bool appendNumber(int64_t value);
    bool appendNumber(uint64_t value);
    bool appendFloat(double value, unsigned decimals);
    bool appendHex(const void* data, size_t n, Endianness byteOrder = Endianness::AsStored);
    bool appendBin(uint8_t byte);
    bool format(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    bool vformat(const char* fmt, va_list args);
    bool aformat(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    bool vaformat(const char* fmt, va_list args);

    bool ensureCapacity(size_t n);
    bool validateAppend(const void* data, size_t n);
    bool resize(size_t capacity);
    bool prepend(const char* text);
    bool replace(const char* find, const char* with, size_t from = 0);
    bool replace(char a, char b);
    bool replace(const char* set, char c);
    bool fill(char ch);
    bool trimLeft();
    bool trimRight();
    bool trim();
    bool trimLeft(size_t n);
    bool trimRight(size_t n);
    bool cut(size_t n);
    bool toLower();
    bool toUpper();
    bool toLower(size_t position, size_t count);
    bool toUpper(size_t position, size_t count);
    bool firstWordToUpper();

private:
    // Makes room for `total` bytes (text plus NUL) by the growth rule.
    bool reserveTotal(size_t total);
    bool reallocate(size_t capacity);
    bool appendBytes(const char* bytes, size_t n);
    bool changeCase(size_t position, size_t count, char (*convert)(char));
    void freeOwned();
    bool done(bool ok) { lastOpOk_ = ok; return ok; }

    char* begin_ = nullptr;
    char* last_ = nullptr;
    char* end_ = nullptr;
    bool external_ = false;
    bool canGrow_ = true;
    bool lastOpOk_ = true;
};

} // namespace Pexilane
