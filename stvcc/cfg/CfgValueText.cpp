// Writing program values as graph value texts, quoting and unquoting strings, reading leading integers.
#include "stvcc/cfg/CfgValueText.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <limits>

#include "stvcc/json/DocumentReader.h"
#include "stvcc/json/JsonWriter.h"

namespace stvcc::adapters {
namespace {

// Six decimals in plain notation, so 0.5 becomes 0.500000. The largest float has 39 digits before
// the point, so the buffer holds every float whole and the returned length can be used as it is.
void appendFixed(std::string& out, float value) {
    char buffer[512];
    const int length = std::snprintf(buffer, sizeof buffer, "%f", static_cast<double>(value));
    out.append(buffer, static_cast<std::size_t>(length));
}

// The longest int, -2147483648, takes 11 characters, so to_chars has room for every value and its
// error code needs no look.
void appendInt(std::string& out, int value) {
    char buffer[16];
    out.append(buffer, static_cast<std::size_t>(std::to_chars(buffer, buffer + sizeof buffer, value).ptr - buffer));
}

// Kinds outside the four cases get no sigil: their bare name is the whole text.
void appendRef(std::string& out, const ast::Ref& ref) {
    switch (ref.kind) {
        case ast::RefKind::Global:
        case ast::RefKind::Const:
        case ast::RefKind::LocalConst:
        case ast::RefKind::Script:
            out += ast::refKindSigil(ref.kind);
            break;
    }
    out += ref.name;
}

void appendScalar(std::string& out, const ast::ScalarValue& scalar) {
    // The cases follow the order of the variant's alternatives; reordering ScalarValue means
    // reordering them too.
    switch (scalar.index()) {
        case 0: appendInt(out, std::get<0>(scalar)); break;
        case 1: appendFixed(out, std::get<1>(scalar)); break;
        case 2: out += std::get<2>(scalar); break;  // tuple strings are never quoted
        default: appendRef(out, std::get<3>(scalar)); break;
    }
}

bool needsQuoting(const std::string& text) {
    // Must come first, since front() needs a non-empty string. Only the first byte counts: a$b
    // stays bare, $b is quoted.
    if (text.empty()) return false;
    switch (text.front()) {
        case '$': case '@': case '#': case '%': case '[': case '"': return true;
        default: return false;
    }
}

}  // namespace

// A text that already starts with a quote is quoted again, its own quotes escaped, so that
// unquoteCfgString gives back the original and not its inside.
std::string quoteCfgString(const std::string& text) {
    if (!needsQuoting(text)) return text;
    json::JsonWriter out(text.size() + 2, json::JsonWriter::InvalidUtf8::Refuse);
    out.string(text);
    return out.take();
}

std::optional<std::string> unquoteCfgString(const std::string& text) {
    // The size test keeps a lone quote from passing as both the opening and the closing one.
    // Matching ends are not enough: "a","b" has them too, so the JSON reader decides.
    if (text.size() < 2 || text.front() != '"' || text.back() != '"') return std::nullopt;
    const json::ReadResult read = json::readDocument(text);
    if (read.outcome != json::ReadResult::Outcome::Read || !read.document.root().isString()) return std::nullopt;
    return std::string(read.document.root().string());
}

void appendCfgValueText(std::string& out, const ast::Value& value, bool quoteStrings) {
    switch (value.index()) {
        case 0: appendInt(out, std::get<0>(value)); return;
        case 1: appendFixed(out, std::get<1>(value)); return;
        case 2: {
            const std::string& text = std::get<2>(value);
            out += quoteStrings && needsQuoting(text) ? quoteCfgString(text) : text;
            return;
        }
        case 3: appendRef(out, std::get<3>(value)); return;
        case 4: {
            out += '[';
            const auto& refs = std::get<4>(value);
            // Items are joined by commas without blanks, and an empty list gives [].
            for (std::size_t i = 0; i < refs.size(); ++i) {
                if (i) out += ',';
                appendRef(out, refs[i]);
            }
            out += ']';
            return;
        }
        // The tuple case: the items 1, 0.5 and the string a give [1,0.500000,a]. quoteStrings has
        // no effect here.
        default: {
            out += '[';
            const auto& items = std::get<5>(value);
            for (std::size_t i = 0; i < items.size(); ++i) {
                if (i) out += ',';
                appendScalar(out, items[i]);
            }
            out += ']';
            return;
        }
    }
}

std::string cfgValueText(const ast::Value& value, bool quoteStrings) {
    std::string text;
    appendCfgValueText(text, value, quoteStrings);
    return text;
}

std::string cfgInitText(const ast::Value& value) {
    if (value.index() == 1) {
        char buffer[64];
        // Nine significant digits are enough to tell any two floats apart, where six decimals
        // would turn 0.0000001 into 0.000000.
        std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(std::get<1>(value)));
        return buffer;
    }
    return cfgValueText(value, false);
}

std::optional<std::int64_t> readLeadingDecimal(std::string_view text, std::size_t* end) {
    std::size_t start = 0;
    while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start]))) ++start;
    bool negative = false;
    // At most one sign is consumed: in +-5 the minus is left over and fails the digit test below.
    if (start < text.size() && (text[start] == '+' || text[start] == '-')) negative = text[start++] == '-';
    const char* first = text.data() + start;
    const char* last = text.data() + text.size();
    // Returns before `end` is written, so without digits the caller's variable keeps its old
    // value.
    if (first == last || *first < '0' || *first > '9') return std::nullopt;
    std::uint64_t magnitude = 0;
    const auto read = std::from_chars(first, last, magnitude, 10);
    // Set before the range test: a number that is too large returns no value, yet `end` still
    // points past its digits. For -12ab it is 3.
    if (end != nullptr) *end = static_cast<std::size_t>(read.ptr - text.data());
    // The negative side reaches one further, to -9223372036854775808.
    const std::uint64_t limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + (negative ? 1 : 0);
    if (read.ec != std::errc() || magnitude > limit) return std::nullopt;
    // Negated while unsigned, because the magnitude of the lowest value does not fit a signed
    // 64-bit integer.
    return negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
}

}  // namespace stvcc::adapters
