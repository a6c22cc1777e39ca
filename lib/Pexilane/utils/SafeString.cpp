// The bounded, NUL-terminated SafeString: growth, appends and formatting, edits, case and comparisons.
#include "lib/Pexilane/utils/SafeString.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Pexilane {

namespace {

// Gives a multiple of 32, such as 64 for 33 and 32 for 32, so that a run of small appends does not
// reallocate each time.
size_t roundUp32(size_t n) { return (n + 31) / 32 * 32; }

// Changes only the letters A to Z, whatever the locale; the bytes of multi-byte characters pass
// through unchanged.
char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char asciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

} // namespace

SafeString::SafeString(const char* text) {
    if (text == nullptr) {
        return;
    }
    // The buffer fits the text exactly: "abc" takes 4 bytes, with end_ and last_ both on the
    // terminator. Appending characters therefore fails until growth is switched on or the string
    // is resized.
    const size_t capacity = std::strlen(text) + 1;
    begin_ = static_cast<char*>(std::malloc(capacity));
    if (begin_ == nullptr) {
        lastOpOk_ = false;
        return;
    }
    std::memcpy(begin_, text, capacity);
    last_ = begin_ + capacity - 1;
    end_ = last_;
    canGrow_ = false;
}

SafeString::SafeString(size_t capacity, bool canGrow) {
    if (capacity == 0) {
        return;
    }
    // The capacity includes the terminator, so 8 bytes hold 7 characters. The zeroed memory is
    // already an empty, terminated text.
    begin_ = static_cast<char*>(std::calloc(capacity, 1));
    if (begin_ == nullptr) {
        lastOpOk_ = false;
        return;
    }
    last_ = begin_ + capacity - 1;
    end_ = begin_;
    canGrow_ = canGrow;
}

SafeString::SafeString(size_t capacity, const char* text, bool canGrow) : SafeString(capacity, canGrow) {
    *this = text;
}

SafeString::SafeString(size_t capacity, const SafeString& text, bool canGrow) : SafeString(capacity, canGrow) {
    *this = text.begin_;
}

// Works in the caller's buffer, which must outlive this object. Such a string neither frees nor
// reallocates its memory, and both flags are set before the null check so that this also holds
// without a buffer.
SafeString::SafeString(char* buffer, size_t length) {
    external_ = true;
    canGrow_ = false;
    if (buffer == nullptr || length == 0) {
        return;
    }
    begin_ = buffer;
    last_ = buffer + length - 1;
    // The last byte is left out of the search because it is reserved for the terminator. If the
    // bytes before it hold no NUL, it is overwritten: a 4-byte buffer with "abcd" becomes "abc".
    auto* nul = static_cast<char*>(std::memchr(buffer, 0, length - 1));
    end_ = nul != nullptr ? nul : last_;
    *end_ = '\0';
}

SafeString::SafeString(unsigned char* buffer, size_t length) : SafeString(reinterpret_cast<char*>(buffer), length) {}

SafeString::SafeString(const SafeString& other) : canGrow_(other.canGrow_) {
    if (other.begin_ == nullptr) {
        return;
    }
    // The copy gets the full capacity of the source, not just its text, and lives in its own heap
    // block even if the source uses a caller's buffer.
    const size_t capacity = other.size();
    begin_ = static_cast<char*>(std::malloc(capacity));
    if (begin_ == nullptr) {
        lastOpOk_ = false;
        return;
    }
    std::memcpy(begin_, other.begin_, capacity);
    last_ = begin_ + capacity - 1;
    end_ = begin_ + (other.end_ - other.begin_);
}

SafeString::SafeString(SafeString&& other) noexcept
    : begin_(other.begin_), last_(other.last_), end_(other.end_), external_(other.external_),
      canGrow_(other.canGrow_), lastOpOk_(other.lastOpOk_) {
    // The source must let go of the buffer, or both destructors would free it. Marked external and
    // not growable, it cannot allocate again until another string is moved into it.
    other.begin_ = other.last_ = other.end_ = nullptr;
    other.external_ = true;
    other.canGrow_ = false;
    other.lastOpOk_ = false;
}

// Copies only the text. This string keeps its own buffer, capacity and growth setting, whereas a
// move takes all of them over.
SafeString& SafeString::operator=(const SafeString& other) {
    return *this = other.begin_;
}

SafeString& SafeString::operator=(SafeString&& other) noexcept {
    // Without this check, a move to itself would free the very buffer it is about to take.
    if (this == &other) {
        return *this;
    }
    freeOwned();
    begin_ = other.begin_;
    last_ = other.last_;
    end_ = other.end_;
    external_ = other.external_;
    canGrow_ = other.canGrow_;
    lastOpOk_ = other.lastOpOk_;
    other.begin_ = other.last_ = other.end_ = nullptr;
    other.external_ = true;
    other.canGrow_ = false;
    other.lastOpOk_ = false;
    return *this;
}

SafeString::~SafeString() { freeOwned(); }

// Clears the pointers but leaves external_ as it is, so a string that owned its memory can
// allocate again afterwards.
void SafeString::freeOwned() {
    if (!external_) {
        std::free(begin_);
    }
    begin_ = last_ = end_ = nullptr;
}

size_t SafeString::length() const { return begin_ == nullptr ? 0 : static_cast<size_t>(end_ - begin_); }

// Counts the terminator's byte, so the text can be at most size() - 1 characters long.
size_t SafeString::size() const { return begin_ == nullptr ? 0 : static_cast<size_t>(last_ - begin_) + 1; }

bool SafeString::isEmpty() const { return begin_ == nullptr || end_ == begin_; }

// Reaches any byte of the capacity, also behind the end of the text. Whoever writes through the
// pointer must call validate(true) afterwards, since end_ does not follow such writes.
char* SafeString::data(size_t position) const {
    if (begin_ == nullptr || position >= size()) {
        return nullptr;
    }
    return begin_ + position;
}

void SafeString::setCanGrow(bool on) {
    if (!external_) {
        canGrow_ = on;
    }
}

// Brings end_ back in line with the bytes. Without `force`, an end_ that still points at a NUL is
// accepted, so a NUL written earlier in the text goes unnoticed; `force` searches from the start.
char* SafeString::validate(bool force) {
    if (begin_ == nullptr) {
        end_ = nullptr;
        return nullptr;
    }
    if (!force && end_ != nullptr && *end_ == '\0') {
        return end_;
    }
    auto* nul = static_cast<char*>(std::memchr(begin_, 0, size()));
    // A buffer filled to the brim gives up its last byte for the terminator.
    if (nul == nullptr) {
        *last_ = '\0';
        nul = last_;
    }
    end_ = nul;
    return end_;
}

bool SafeString::reallocate(size_t capacity) {
    if (external_) {
        return false;
    }
    if (capacity == 0) {
        freeOwned();
        return true;
    }
    // Both sizes are taken before realloc, because they are computed from pointers that may no
    // longer be valid after it. Without a buffer both are 0, and realloc then acts like malloc.
    const size_t oldCapacity = size();
    const size_t textLength = length();
    auto* grown = static_cast<char*>(std::realloc(begin_, capacity));
    // A failed realloc leaves the old block in place, so the string is unchanged.
    if (grown == nullptr) {
        return false;
    }
    if (capacity > oldCapacity) {
        std::memset(grown + oldCapacity, 0, capacity - oldCapacity);
    }
    begin_ = grown;
    last_ = grown + capacity - 1;
    // Shrinking cuts the text to fit: 10 characters in a new capacity of 8 end at index 7.
    end_ = grown + (textLength < capacity ? textLength : capacity - 1);
    *end_ = '\0';
    return true;
}

// `total` includes the terminator. Room already present is enough even for fixed or external
// strings; growth is considered only beyond it. Growing may move the buffer, so pointers into it
// must be taken again after this call.
bool SafeString::reserveTotal(size_t total) {
    if (total <= size()) {
        return true;
    }
    if (!canGrow_ || external_) {
        return false;
    }
    return reallocate(roundUp32(total));
}

bool SafeString::appendBytes(const char* bytes, size_t n) {
    // Appending nothing still needs a buffer to exist, so that a successful append always leaves a
    // terminated text behind.
    if (n == 0) {
        return done(begin_ != nullptr || reserveTotal(1));
    }
    // Room for everything is secured before the first byte is written, so a failed append leaves
    // the text as it was.
    if (!reserveTotal(length() + n + 1)) {
        return done(false);
    }
    std::memmove(end_, bytes, n);
    end_ += n;
    *end_ = '\0';
    return done(true);
}

bool SafeString::operator==(const SafeString& other) const {
    // A string without a buffer equals nothing, not even another one without a buffer; an empty
    // text in a buffer is a different case.
    if (begin_ == nullptr || other.begin_ == nullptr) {
        return false;
    }
    return std::strcmp(begin_, other.begin_) == 0;
}

bool SafeString::isEqual(const char* text) const {
    return begin_ != nullptr && text != nullptr && std::strcmp(begin_, text) == 0;
}

// The order is that of strcmp, byte by byte. If either side has no buffer, all four ordering
// operators give false, so a false `<` does not imply `>=`.
bool SafeString::operator<(const SafeString& other) const {
    return begin_ != nullptr && other.begin_ != nullptr && std::strcmp(begin_, other.begin_) < 0;
}
bool SafeString::operator>(const SafeString& other) const {
    return begin_ != nullptr && other.begin_ != nullptr && std::strcmp(begin_, other.begin_) > 0;
}
bool SafeString::operator<=(const SafeString& other) const {
    return begin_ != nullptr && other.begin_ != nullptr && std::strcmp(begin_, other.begin_) <= 0;
}
bool SafeString::operator>=(const SafeString& other) const {
    return begin_ != nullptr && other.begin_ != nullptr && std::strcmp(begin_, other.begin_) >= 0;
}

bool SafeString::startsWith(const char* text) const {
    if (begin_ == nullptr || text == nullptr) {
        return false;
    }
    const size_t n = std::strlen(text);
    // The length test comes first and keeps memcmp within the text. An empty prefix matches any
    // string that has a buffer.
    return n <= length() && std::memcmp(begin_, text, n) == 0;
}

bool SafeString::endsWith(const char* text) const {
    if (begin_ == nullptr || text == nullptr) {
        return false;
    }
    const size_t n = std::strlen(text);
    // Without the length test, end_ - n could lie before the start of the buffer.
    return n <= length() && std::memcmp(end_ - n, text, n) == 0;
}

SafeString& SafeString::operator=(const char* text) {
    if (begin_ != nullptr && text == begin_) {
        done(true);
        return *this;
    }
    // Assigning null empties the text but keeps the buffer for later use.
    if (text == nullptr) {
        clear();
        done(true);
        return *this;
    }
    const size_t n = std::strlen(text);
    // Text that does not fit leaves the old content in place; it is not cut, as `set` would do.
    if (!reserveTotal(n + 1)) {
        done(false);
        return *this;
    }
    std::memmove(begin_, text, n);  // the text may lie inside this buffer
    end_ = begin_ + n;
    *end_ = '\0';
    done(true);
    return *this;
}

bool SafeString::set(const char* text, size_t n) {
    // Null leaves the content alone and counts as success, unlike assigning null, which clears it.
    if (text == nullptr) {
        return done(true);
    }
    size_t k = ::strnlen(text, n);
    if (!reserveTotal(k + 1)) {
        if (begin_ == nullptr) {
            return done(true);
        }
        // What does not fit is cut off rather than refused: a fixed string of 8 bytes takes the
        // first 7 characters.
        k = size() - 1;
    }
    std::memmove(begin_, text, k);
    end_ = begin_ + k;
    *end_ = '\0';
    return done(true);
}

SafeString& SafeString::operator=(char ch) {
    clear();
    append(ch);
    return *this;
}

// The old text is cleared before the append, so a word that does not fit leaves the string empty.
SafeString& SafeString::operator=(bool value) {
    clear();
    append(value ? "true" : "false");
    return *this;
}

SafeString& SafeString::operator=(float value) {
    clear();
    // Nine places show the value as float stores it: 0.1f becomes 0.100000001.
    appendFloat(value, 9);
    return *this;
}

void SafeString::clear() {
    if (begin_ != nullptr) {
        end_ = begin_;
        *end_ = '\0';
    }
}

bool SafeString::append(const char* text) {
    if (text == nullptr) {
        return done(false);
    }
    return appendBytes(text, std::strlen(text));
}

bool SafeString::append(const char* text, size_t n) {
    if (text == nullptr) {
        return done(false);
    }
    // Room is demanded for all n characters, even if the text ends earlier and fewer are copied.
    if (!reserveTotal(length() + n + 1)) {
        return done(false);
    }
    return appendBytes(text, ::strnlen(text, n));
}

bool SafeString::appendArray(const void* data, size_t n) {
    if (data == nullptr) {
        return done(false);
    }
    if (!appendBytes(static_cast<const char*>(data), n)) {
        return false;
    }
    // The raw bytes may contain a NUL, and the text must end at the first one: appending 'a', 0,
    // 'b' to "x" leaves "xa" with length 2.
    validate(true);
    return true;
}

bool SafeString::append(char ch) {
    // A NUL adds no character, as it would only end the text early; the call merely makes sure a
    // buffer exists.
    if (ch == '\0') {
        return done(begin_ != nullptr || reserveTotal(1));
    }
    return appendBytes(&ch, 1);
}

bool SafeString::forceAppend(char ch) {
    // Two bytes are the least that can hold a character and its terminator; with fewer, end_[-1]
    // below could lie before the buffer.
    if (begin_ == nullptr || size() < 2) {
        return done(false);
    }
    // A full string is not grown; its last character is replaced instead. In 4 bytes, "abc" with
    // 'd' becomes "abd".
    if (end_ == last_) {
        end_[-1] = ch;
        return done(true);
    }
    *end_++ = ch;
    *end_ = '\0';
    return done(true);
}

bool SafeString::appendQuoted(const char* text) {
    if (text == nullptr) {
        return done(false);
    }
    const size_t n = std::strlen(text);
    // The 3 stands for two quotes and the terminator. Reserving them together means no half-quoted
    // text is left behind, and the appends below find their room ready. Quotes inside the text are
    // not escaped.
    if (!reserveTotal(length() + n + 3)) {
        return done(false);
    }
    appendBytes("\"", 1);
    appendBytes(text, n);
    return appendBytes("\"", 1);
}

bool SafeString::appendNumber(int64_t value) {
    // The longest value, the lowest int64_t, takes 20 characters with its sign.
    char digits[24];
    const int n = std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(value));
    return appendBytes(digits, static_cast<size_t>(n));
}

bool SafeString::appendNumber(uint64_t value) {
    char digits[24];
    const int n = std::snprintf(digits, sizeof digits, "%llu", static_cast<unsigned long long>(value));
    return appendBytes(digits, static_cast<size_t>(n));
}

bool SafeString::appendFloat(double value, unsigned decimals) {
    if (std::isnan(value) || std::isinf(value)) {
        return append(std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf"));
    }
    // At most 9 decimals are written, which keeps the scale at or below 10^9.
    const unsigned places = decimals < 9 ? decimals : 9;
    uint64_t scale = 1;
    for (unsigned i = 0; i < places; ++i) {
        scale *= 10;
    }
    const double magnitude = std::fabs(value);
    // Rounding works on the magnitude, so halves move away from zero: 1.25 with one place gives
    // 12.5, then 13, printed as 1.3.
    const double scaledValue = std::floor(magnitude * static_cast<double>(scale) + 0.5);
    // Converting a double beyond the range of uint64_t is undefined, so values from 1.8e19, a
    // little below 2^64, are written as the largest integer.
    const uint64_t scaled = scaledValue >= 1.8e19 ? UINT64_MAX : static_cast<uint64_t>(scaledValue);
    char text[48];
    int n = 0;
    if (places == 0) {
        n = std::snprintf(text, sizeof text, "%s%llu", value < 0 ? "-" : "",
                          static_cast<unsigned long long>(scaled));
    } else {
        // The fraction keeps its leading zeros: 1.05 with 2 places is scaled to 105 and split into
        // 1 and 05.
        n = std::snprintf(text, sizeof text, "%s%llu.%0*llu", value < 0 ? "-" : "",
                          static_cast<unsigned long long>(scaled / scale), static_cast<int>(places),
                          static_cast<unsigned long long>(scaled % scale));
    }
    return appendBytes(text, static_cast<size_t>(n));
}

bool SafeString::appendHex(const void* data, size_t n, Endianness byteOrder) {
    // Unlike the text appends, zero bytes count as a failure here.
    if (data == nullptr || n == 0) {
        return done(false);
    }
    if (!reserveTotal(length() + 2 * n + 1)) {
        return done(false);
    }
    static const char digits[] = "0123456789ABCDEF";
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < n; ++i) {
        // Only the order of the bytes is reversed, never the two digits of a byte: 12 34 is
        // written as 1234 as stored, and as 3412 otherwise.
        const uint8_t b = byteOrder == Endianness::AsStored ? bytes[i] : bytes[n - 1 - i];
        *end_++ = digits[b >> 4];
        *end_++ = digits[b & 0x0F];
    }
    *end_ = '\0';
    return done(true);
}

bool SafeString::appendBin(uint8_t byte) {
    char bits[8];
    for (int i = 0; i < 8; ++i) {
        // The highest bit comes first: 0x05 gives 00000101.
        bits[i] = (byte & (0x80 >> i)) != 0 ? '1' : '0';
    }
    return appendBytes(bits, 8);
}

bool SafeString::format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    const bool ok = vformat(fmt, args);
    va_end(args);
    return ok;
}

bool SafeString::vformat(const char* fmt, va_list args) {
    if (fmt == nullptr) {
        return done(false);
    }
    va_list measure;
    // The first vsnprintf only measures and uses up its argument list, so it works on a copy and
    // leaves `args` for the real output.
    va_copy(measure, args);
    const int n = std::vsnprintf(nullptr, 0, fmt, measure);
    va_end(measure);
    if (n < 0 || !reserveTotal(static_cast<size_t>(n) + 1)) {
        return done(false);
    }
    // The output replaces the whole text, so neither the format nor its arguments may point into
    // this buffer. A failure above leaves the old text in place.
    std::vsnprintf(begin_, static_cast<size_t>(n) + 1, fmt, args);
    end_ = begin_ + n;
    return done(true);
}

bool SafeString::aformat(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    const bool ok = vaformat(fmt, args);
    va_end(args);
    return ok;
}

bool SafeString::vaformat(const char* fmt, va_list args) {
    if (fmt == nullptr) {
        return done(false);
    }
    va_list measure;
    va_copy(measure, args);
    const int n = std::vsnprintf(nullptr, 0, fmt, measure);
    va_end(measure);
    if (n < 0 || !reserveTotal(length() + static_cast<size_t>(n) + 1)) {
        return done(false);
    }
    // end_ is read only after the reservation, which may have moved the buffer. The terminator
    // already there is overwritten, and vsnprintf writes the new one.
    std::vsnprintf(end_, static_cast<size_t>(n) + 1, fmt, args);
    end_ += n;
    return done(true);
}

// Makes room for n more characters and their terminator without changing the text.
bool SafeString::ensureCapacity(size_t n) { return done(reserveTotal(length() + n + 1)); }

// Copies nothing: it rejects null data and then reserves room for n more characters.
bool SafeString::validateAppend(const void* data, size_t n) {
    if (data == nullptr) {
        return done(false);
    }
    return ensureCapacity(n);
}

bool SafeString::resize(size_t capacity) {
    if (external_) {
        return done(false);
    }
    // Works even when growth is switched off, since that setting only limits automatic growth. The
    // capacity includes the terminator, so "abcdef" resized to 4 becomes "abc"; 0 releases the
    // buffer.
    return done(reallocate(capacity));
}

bool SafeString::prepend(const char* text) {
    if (text == nullptr) {
        return done(false);
    }
    const size_t n = std::strlen(text);
    const size_t old = length();
    if (reserveTotal(old + n + 1)) {
        if (begin_ == nullptr) {
            return done(n == 0);
        }
        // The old text must be moved up before the new one is written over its place. The ranges
        // can overlap, hence memmove. `text` must not lie in this buffer, as its bytes would
        // shift.
        std::memmove(begin_ + n, begin_, old);
        std::memcpy(begin_, text, n);
        end_ = begin_ + old + n;
        *end_ = '\0';
        return done(true);
    }
    if (begin_ == nullptr) {
        return done(false);
    }
    // Without enough room, the new text takes precedence and the old one gets the rest: with 6
    // bytes, "abc" before "xyz" gives "abcxy". The call still counts as failed because text was
    // lost.
    const size_t room = size() - 1;
    const size_t fromText = n < room ? n : room;
    const size_t fromOld = old < room - fromText ? old : room - fromText;
    std::memmove(begin_ + fromText, begin_, fromOld);
    std::memcpy(begin_, text, fromText);
    end_ = begin_ + fromText + fromOld;
    *end_ = '\0';
    return done(false);
}

bool SafeString::replace(const char* find, const char* with, size_t from) {
    // An empty search text is refused because strstr would match it at every position without
    // moving on.
    if (find == nullptr || *find == '\0' || begin_ == nullptr || from > length()) {
        return done(false);
    }
    if (with == nullptr) {
        with = "";
    }
    const size_t findLength = std::strlen(find);
    const size_t withLength = std::strlen(with);
    size_t count = 0;
    // Counts matches that do not overlap, just as the copying loop below finds them: "aaa" holds
    // "aa" once.
    for (const char* p = std::strstr(begin_ + from, find); p != nullptr; p = std::strstr(p + findLength, find)) {
        ++count;
    }
    if (count == 0) {
        return done(true);
    }
    const size_t newLength = length() - count * findLength + count * withLength;
    // The result is built in a block of its own, so the text stays whole if there is no room for
    // it, and `find` and `with` may point into this string.
    char* result = static_cast<char*>(std::malloc(newLength + 1));
    if (result == nullptr) {
        return done(false);
    }
    char* out = result;
    std::memcpy(out, begin_, from);
    out += from;
    const char* in = begin_ + from;
    for (const char* p = std::strstr(in, find); p != nullptr; p = std::strstr(in, find)) {
        std::memcpy(out, in, static_cast<size_t>(p - in));
        out += p - in;
        std::memcpy(out, with, withLength);
        out += withLength;
        in = p + findLength;
    }
    // Copies what follows the last match together with the terminator, which the copy back then
    // includes.
    std::strcpy(out, in);
    const bool ok = reserveTotal(newLength + 1);
    if (ok) {
        std::memcpy(begin_, result, newLength + 1);
        end_ = begin_ + newLength;
    }
    std::free(result);
    return done(ok);
}

bool SafeString::replace(char a, char b) {
    if (begin_ == nullptr) {
        return done(false);
    }
    for (char* p = begin_; p < end_; ++p) {
        if (*p == a) {
            *p = b;
        }
    }
    // Replacing with NUL shortens the text to the first place it was written, so the end must be
    // searched for again.
    validate(true);
    return done(true);
}

// `set` is a list of single characters, not a substring: each character of the text that occurs in
// it becomes c.
bool SafeString::replace(const char* set, char c) {
    if (begin_ == nullptr || set == nullptr) {
        return done(false);
    }
    for (char* p = begin_; p < end_; ++p) {
        if (std::strchr(set, *p) != nullptr) {
            *p = c;
        }
    }
    validate(true);
    return done(true);
}

bool SafeString::fill(char ch) {
    if (begin_ == nullptr) {
        return done(false);
    }
    // Fills the whole capacity up to the terminator, not only the present length. Filling with NUL
    // gives an empty text, which the forced validate finds.
    std::memset(begin_, ch, size() - 1);
    end_ = last_;
    *end_ = '\0';
    validate(true);
    return done(true);
}

bool SafeString::trimLeft() {
    if (begin_ == nullptr) {
        return done(false);
    }
    size_t skip = 0;
    // isspace is defined only for unsigned char values and EOF, so a negative char has to be cast.
    while (begin_ + skip < end_ && std::isspace(static_cast<unsigned char>(begin_[skip]))) {
        ++skip;
    }
    return trimLeft(skip);
}

bool SafeString::trimRight() {
    if (begin_ == nullptr) {
        return done(false);
    }
    while (end_ > begin_ && std::isspace(static_cast<unsigned char>(end_[-1]))) {
        --end_;
    }
    *end_ = '\0';
    return done(true);
}

// Trimming the right end first leaves fewer bytes for the left trim to move.
bool SafeString::trim() { return trimRight() && trimLeft(); }

bool SafeString::trimLeft(size_t n) {
    if (begin_ == nullptr) {
        return done(false);
    }
    const size_t old = length();
    const size_t k = n < old ? n : old;
    // The extra byte carries the terminator along. An n beyond the length empties the text.
    std::memmove(begin_, begin_ + k, old - k + 1);
    end_ = begin_ + (old - k);
    return done(true);
}

bool SafeString::trimRight(size_t n) {
    if (begin_ == nullptr) {
        return done(false);
    }
    const size_t old = length();
    end_ = begin_ + (n < old ? old - n : 0);
    *end_ = '\0';
    return done(true);
}

// Here n is the length to keep, while trimRight(n) takes the number to remove. A length beyond the
// present one fails and changes nothing.
bool SafeString::cut(size_t n) {
    if (begin_ == nullptr || n > length()) {
        return done(false);
    }
    end_ = begin_ + n;
    *end_ = '\0';
    return done(true);
}

bool SafeString::toLower() { return toLower(0, length()); }
bool SafeString::toUpper() { return toUpper(0, length()); }

bool SafeString::toLower(size_t position, size_t count) { return changeCase(position, count, asciiLower); }

bool SafeString::toUpper(size_t position, size_t count) { return changeCase(position, count, asciiUpper); }

bool SafeString::changeCase(size_t position, size_t count, char (*convert)(char)) {
    if (begin_ == nullptr || position > length()) {
        return done(false);
    }
    // Stops at the end of the text if `count` reaches further. A position equal to the length is
    // accepted and changes nothing.
    for (char* p = begin_ + position; p < end_ && count > 0; ++p, --count) {
        *p = convert(*p);
    }
    return done(true);
}

bool SafeString::firstWordToUpper() {
    if (begin_ == nullptr) {
        return done(false);
    }
    for (char* p = begin_; p < end_; ++p) {
        *p = asciiUpper(*p);
        // Only a space ends the word, so a text that begins with one stays unchanged.
        if (*p == ' ') {
            break;
        }
    }
    return done(true);
}

} // namespace Pexilane
