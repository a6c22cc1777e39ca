// Comparisons and searches over NUL-terminated texts, with and without letter case.
#include "lib/Pexilane/utils/TextCompare.h"

#include <cstdarg>
#include <cstring>
#include <strings.h>

namespace tw {

// Measures, compares and searches C strings byte by byte, accepting null pointers instead of
// crashing on them. The uncased loops fold each byte through toLower, while the unbounded uncased
// comparison relies on strcasecmp. The variadic prefix test tries its candidates in turn with the
// two-argument one.
size_t strnlen(const char* text, size_t max) {
    if (text == nullptr) {
        return 0;
    }
    const void* nul = std::memchr(text, 0, max);
    return nul == nullptr ? max : static_cast<size_t>(static_cast<const char*>(nul) - text);
}

} // namespace tw

namespace Pexilane {

// Converts ASCII letters alone, whatever the locale; other bytes pass unchanged.
char toLower(char ch) { return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch; }

char toUpper(char ch) { return (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : ch; }

bool isGreater(const char* a, const char* b) {
    if (a == nullptr || b == nullptr) {
        return false;
    }
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    // Bytes compare as signed, so 0xC3 counts as -61 and ranks below 'a' and even below the end of
    // a text.
    return static_cast<signed char>(*a) > static_cast<signed char>(*b);
}

bool isEqualUncased(const char* a, const char* b) {
    return a != nullptr && b != nullptr && ::strcasecmp(a, b) == 0;
}

bool isEqualUncased(const char* a, const char* b, size_t n) {
    // Comes before the null check, so zero characters are equal even for null texts.
    if (n == 0) {
        return true;
    }
    if (a == nullptr || b == nullptr) {
        return false;
    }
    for (size_t i = 0; i < n; ++i) {
        if (toLower(a[i]) != toLower(b[i])) {
            return false;
        }
        // Both texts end here, since the bytes just matched; reading on would pass their
        // terminators.
        if (a[i] == '\0') {
            return true;
        }
    }
    return true;
}

bool isPrefixUncased(const char* text, const char* prefix) {
    if (text == nullptr || prefix == nullptr) {
        return false;
    }
    for (; *prefix != '\0'; ++prefix, ++text) {
        if (*text == '\0' || toLower(*text) != toLower(*prefix)) {
            return false;
        }
    }
    return true;
}

bool isPrefixUncased(const char* text, int count, ...) {
    if (text == nullptr || count <= 0) {
        return false;
    }
    va_list args;
    va_start(args, count);
    bool found = false;
    for (int i = 0; i < count; ++i) {
        // The caller must pass at least count pointers of this type, as va_arg cannot detect a
        // shortage. Null entries are skipped.
        const char* prefix = va_arg(args, const char*);
        if (prefix != nullptr && isPrefixUncased(text, prefix)) {
            found = true;
            break;
        }
    }
    va_end(args);
    return found;
}

bool endsWith(const char* text, const char* suffix) {
    if (text == nullptr || suffix == nullptr) {
        return false;
    }
    const size_t t = std::strlen(text);
    const size_t s = std::strlen(suffix);
    // The length test comes first, so the subtraction cannot point before text. An empty suffix
    // matches.
    return s <= t && std::memcmp(text + t - s, suffix, s) == 0;
}

const char* strnstr(const char* big, const char* little, size_t n) {
    const size_t length = tw::strnlen(little, n);
    if (length == 0) {
        return big;
    }
    if (big == nullptr || length > n) {
        return nullptr;
    }
    // Every start leaves room for the whole pattern: n of 5 and length 2 give starts 0 to 3. A NUL
    // in big does not stop the search, so n bytes must be readable.
    for (size_t start = 0; start + length <= n; ++start) {
        if (std::memcmp(big + start, little, length) == 0) {
            return big + start;
        }
    }
    return nullptr;
}

} // namespace Pexilane
