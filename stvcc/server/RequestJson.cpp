#include "stvcc/server/RequestJson.h"

// Strings and white space are scanned sixteen bytes at a time where the processor can. Those
// aligned reads may pass the end of the line within its last sixteen-byte block, which cannot
// fault and decides nothing (the terminating NUL stops the scan first), but which the address
// checker reports: its builds scan a byte at a time.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define STV_CHECKED_ADDRESSES
#endif
#endif
#if defined(__SSE2__) && !defined(__SANITIZE_ADDRESS__) && !defined(STV_CHECKED_ADDRESSES)
#define RAPIDJSON_SSE2
#endif
// The parser's scratch stack adds to its null pointer before the first allocation, which the
// undefined-behaviour checker reports; nothing is read or written there.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((no_sanitize("pointer-overflow"))), apply_to = function)
#endif
#include <rapidjson/reader.h>
#if defined(__clang__)
#pragma clang attribute pop
#endif

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace stvcc::server {

namespace {

using Json = nlohmann::json;

// What the JSON library allocates for each part of a document (64-bit, with the allocator's own
// overhead): a value in an array takes its slot with room to grow, an object member a tree node
// with its key, a string and a container their own block, text beyond the short-string buffer
// its own.
constexpr std::size_t ARRAY_SLOT_BYTES = 32;
constexpr std::size_t MEMBER_BYTES = 96;
constexpr std::size_t STRING_BYTES = 48;
constexpr std::size_t ARRAY_BYTES = 32;
constexpr std::size_t OBJECT_BYTES = 64;
constexpr std::size_t SHORT_STRING = 15;

std::size_t textBytes(std::size_t length) { return length > SHORT_STRING ? length + 17 : 0; }

// Builds the request object from the parser's events while the line is an object within the memory
// allowance; after a refusal it only follows the nesting so that the parser can check the rest.
// Nesting past the limit stops the reading at once.
class BoundedRequestBuilder {
public:
    explicit BoundedRequestBuilder(const RequestLimits& limits) : m_limits(limits) {}

    bool null() { return place(nullptr, 0); }
    bool boolean(bool value) { return place(value, 0); }
    bool number_integer(Json::number_integer_t value) { return place(value, 0); }
    bool number_unsigned(Json::number_unsigned_t value) { return place(value, 0); }
    bool number_float(Json::number_float_t value, const Json::string_t&) { return place(value, 0); }
    bool string(Json::string_t& value) {
        const std::size_t cost = STRING_BYTES + textBytes(value.size());
        return place(std::move(value), cost);
    }
    bool binary(Json::binary_t&) { return place(nullptr, 0); }

    bool start_object(std::size_t) { return open(Json::object(), OBJECT_BYTES); }
    bool start_array(std::size_t) { return open(Json::array(), ARRAY_BYTES); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(Json::string_t& name) {
        if (building()) {
            m_key = std::move(name);
            charge(MEMBER_BYTES + textBytes(m_key.size()));
        }
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
        m_unreadable = error.what();
        return false;
    }

    RequestRead finish(bool parsed) {
        RequestRead read;
        if (!parsed) {
            read.outcome = RequestRead::Outcome::Malformed;
            read.problem = std::move(m_unreadable);
        } else if (!m_refusal.empty()) {
            read.outcome = RequestRead::Outcome::Refused;
            read.problem = std::move(m_refusal);
        } else {
            read.outcome = RequestRead::Outcome::Object;
            read.document = std::move(m_root);
        }
        return read;
    }

private:
    bool building() const { return m_refusal.empty(); }

    // Gives up the document: its memory is returned now, not after the rest of the line is read.
    void refuse(std::string why) {
        m_refusal = std::move(why);
        m_open.clear();
        m_open.shrink_to_fit();
        m_root = Json();
    }

    void charge(std::size_t bytes) {
        m_spent += bytes;
        if (m_spent > m_limits.maxDocumentBytes) {
            refuse("request needs more than " + std::to_string(m_limits.maxDocumentBytes >> 20) +
                   " MiB of memory to read");
        }
    }

    // Puts a value where the next one goes: the root, the end of the open array or the member
    // named last. Returns where it was put, or none when nothing is built.
    Json* put(Json&& value, std::size_t cost) {
        if (!building()) {
            return nullptr;
        }
        if (m_open.empty()) {
            if (!value.is_object()) {
                refuse("expected object");
                return nullptr;
            }
            m_root = std::move(value);
            return &m_root;
        }
        Json& parent = *m_open.back();
        charge(cost + (parent.is_array() ? ARRAY_SLOT_BYTES : 0));
        if (!building()) {
            return nullptr;
        }
        if (parent.is_array()) {
            parent.push_back(std::move(value));
            return &parent.back();
        }
        // A repeated name keeps its place and takes the later value; a new one takes the key
        // without a copy.
        auto& members = parent.get_ref<Json::object_t&>();
        return &members.insert_or_assign(std::move(m_key), std::move(value)).first->second;
    }

    bool place(Json&& value, std::size_t cost) {
        put(std::move(value), cost);
        return true;
    }

    bool open(Json&& container, std::size_t cost) {
        // Reading stops here: the parser's own record of the nesting, and its time, would grow
        // with every further level of a line of brackets.
        if (++m_depth > m_limits.maxDepth) {
            m_unreadable = "nested deeper than " + std::to_string(m_limits.maxDepth) + " levels";
            return false;
        }
        if (Json* placed = put(std::move(container), cost)) {
            m_open.push_back(placed);
        }
        return true;
    }

    bool close() {
        --m_depth;
        if (building()) {
            m_open.pop_back();
        }
        return true;
    }

    RequestLimits m_limits;
    std::size_t m_spent = 0;
    std::size_t m_depth = 0;
    Json m_root;
    std::vector<Json*> m_open;  // the containers being filled, innermost last
    Json::string_t m_key;
    std::string m_refusal;
    std::string m_unreadable;  // why the line was not read to its end
};

// The JSON library's own reading: every outcome and every description of a line that is no JSON
// is its.
RequestRead readWithLibrary(std::string_view line, const RequestLimits& limits) {
    BoundedRequestBuilder builder(limits);
    const bool parsed = Json::sax_parse(line, &builder);
    return builder.finish(parsed);
}

// Hands a faster parser's events to the builder as the JSON library would give them: numbers
// typed and converted by the library's rules from their text. Where the two parsers might part,
// it stops and says so, and the line is read again by the library.
class QuickEvents : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, QuickEvents> {
public:
    explicit QuickEvents(BoundedRequestBuilder& builder) : m_builder(builder) {}

    bool Null() { return m_builder.null(); }
    bool Bool(bool value) { return m_builder.boolean(value); }
    bool RawNumber(const char* text, rapidjson::SizeType length, bool) { return number({text, length}); }
    bool String(const char* text, rapidjson::SizeType length, bool) {
        Json::string_t value(text, length);
        return takes(value) && m_builder.string(value);
    }
    bool Key(const char* text, rapidjson::SizeType length, bool) {
        Json::string_t name(text, length);
        return takes(name) && m_builder.key(name);
    }
    bool StartObject() { return m_builder.start_object(std::size_t(-1)); }
    bool EndObject(rapidjson::SizeType) { return m_builder.end_object(); }
    bool StartArray() { return m_builder.start_array(std::size_t(-1)); }
    bool EndArray(rapidjson::SizeType) { return m_builder.end_array(); }
    // Every number comes as its text (RawNumber); anything else is a fault of ours: leave it to
    // the library.
    bool Default() { return false; }

private:
    // The library refuses an escaped lone low surrogate, which the faster parser writes as the
    // three bytes of its code point; a line of well-formed UTF-8 never holds those bytes otherwise.
    static bool takes(const Json::string_t& text) {
        for (std::size_t at = text.find('\xED'); at != Json::string_t::npos; at = text.find('\xED', at + 1)) {
            if (at + 1 < text.size() && (static_cast<unsigned char>(text[at + 1]) & 0xE0) == 0xA0) {
                return false;
            }
        }
        return true;
    }

    // Integers as the library types them: without sign unsigned, with sign signed, and either as
    // a float when it does not fit; floats by strtod with the locale's decimal point.
    bool number(std::string_view text) {
        const bool integral = text.find_first_of(".eE") == std::string_view::npos;
        const char* const end = text.data() + text.size();
        if (integral && text.front() != '-') {
            Json::number_unsigned_t value = 0;
            if (std::from_chars(text.data(), end, value).ec == std::errc()) {
                return m_builder.number_unsigned(value);
            }
        } else if (integral) {
            Json::number_integer_t value = 0;
            if (std::from_chars(text.data(), end, value).ec == std::errc()) {
                return m_builder.number_integer(value);
            }
        }
        Json::string_t written(text);
        const lconv* locale = std::localeconv();
        const char point = locale->decimal_point == nullptr ? '.' : *locale->decimal_point;
        if (point != '.') {
            std::replace(written.begin(), written.end(), '.', point);
        }
        const double value = std::strtod(written.c_str(), nullptr);
        // The library refuses a number past the float range with its own text.
        return std::isfinite(value) && m_builder.number_float(value, written);
    }

    BoundedRequestBuilder& m_builder;
};

// Whether `text` is well-formed UTF-8 (no overlong forms, surrogates or code points past
// U+10FFFF), as the JSON library demands of every string.
bool isUtf8(std::string_view text) {
    const auto* at = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = at + text.size();
    constexpr std::uint64_t HIGH_BITS = 0x8080808080808080u;
    while (at != end) {
        // Plain ASCII eight bytes at a time.
        std::uint64_t eight = 0;
        if (end - at >= 8 && (std::memcpy(&eight, at, 8), (eight & HIGH_BITS) == 0)) {
            at += 8;
            continue;
        }
        if (*at < 0x80) {
            ++at;
            continue;
        }
        const unsigned char lead = *at;
        std::size_t tail = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            tail = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            tail = 2;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            tail = 3;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        if (static_cast<std::size_t>(end - at) <= tail || at[1] < low || at[1] > high) {
            return false;
        }
        for (std::size_t next = 2; next <= tail; ++next) {
            if (at[next] < 0x80 || at[next] > 0xBF) {
                return false;
            }
        }
        at += tail + 1;
    }
    return true;
}

// The outcome of a line the faster parser reads to its end without doubt; none otherwise.
std::optional<RequestRead> readQuickly(const std::string& line, const RequestLimits& limits) {
    // The faster parser takes a NUL byte for the end of the text, and checks encodings slower
    // than one scan of the line does.
    if (std::memchr(line.data(), '\0', line.size()) != nullptr || !isUtf8(line)) {
        return std::nullopt;
    }
    BoundedRequestBuilder builder(limits);
    QuickEvents events(builder);
    rapidjson::StringStream input(line.c_str());
    rapidjson::Reader reader;
    constexpr unsigned FLAGS = rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag;
    if (reader.Parse<FLAGS>(input, events).IsError()) {
        return std::nullopt;
    }
    return builder.finish(true);
}

}  // namespace

RequestRead readRequestLine(const std::string& line, const RequestLimits& limits) {
    if (std::optional<RequestRead> read = readQuickly(line, limits)) {
        return std::move(*read);
    }
    return readWithLibrary(line, limits);
}

}  // namespace stvcc::server
