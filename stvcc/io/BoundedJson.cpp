// Reading a JSON document from outside within limits of nesting and size.
#include "stvcc/io/BoundedJson.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <new>
#include <utility>
#include <vector>

#include "stvcc/json/DocumentReader.h"

namespace stvcc::io {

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

// Builds the document from the parser's events; gives up at the first level past the limit or the
// first byte past the allowance, and the parser stops there.
class BoundedBuilder {
public:
    BoundedBuilder(const JsonReadLimits& limits, std::size_t allowance) : m_limits(limits), m_allowance(allowance) {
        m_open.reserve(limits.maxDepth);
    }

    bool null() { return put(nullptr, 0) != nullptr; }
    bool boolean(bool value) { return put(value, 0) != nullptr; }
    bool number_integer(Json::number_integer_t value) { return put(value, 0) != nullptr; }
    bool number_unsigned(Json::number_unsigned_t value) { return put(value, 0) != nullptr; }
    bool number_float(Json::number_float_t value, const Json::string_t&) { return put(value, 0) != nullptr; }
    bool string(Json::string_t& value) {
        const std::size_t cost = STRING_BYTES + textBytes(value.size());
        return put(std::move(value), cost) != nullptr;
    }
    bool binary(Json::binary_t&) { return put(nullptr, 0) != nullptr; }

    bool start_object(std::size_t) { return open(Json::object(), OBJECT_BYTES); }
    bool start_array(std::size_t) { return open(Json::array(), ARRAY_BYTES); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(Json::string_t& name) {
        m_key = std::move(name);
        return charge(MEMBER_BYTES + textBytes(m_key.size()));
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
        m_outcome = JsonRead::Outcome::Malformed;
        return false;
    }

    // Memory ran out while reading: what was built goes without asking for more.
    void giveUp() noexcept {
        m_open.clear();
        releaseJson(m_root);
    }

    JsonRead finish(bool parsed) {
        JsonRead read;
        if (parsed) {
            read.outcome = JsonRead::Outcome::Read;
            read.value = std::move(m_root);
            return read;
        }
        read.outcome = m_outcome;
        switch (m_outcome) {
            case JsonRead::Outcome::TooDeep:
                read.problem = "nested deeper than " + std::to_string(m_limits.maxDepth) + " levels";
                break;
            case JsonRead::Outcome::TooLarge:
                read.problem = "needs more than " + std::to_string(m_allowance >> 20) + " MiB of memory to read";
                break;
            // The text was checked before: the parser refuses nothing the check took.
            default: read.problem = "not JSON"; break;
        }
        return read;
    }

private:
    // Gives up the document: its memory is returned now, not when the caller is done.
    bool refuse(JsonRead::Outcome why) {
        m_outcome = why;
        m_open.clear();
        releaseJson(m_root);
        return false;
    }

    bool charge(std::size_t bytes) {
        m_spent += bytes;
        return m_spent <= m_allowance || refuse(JsonRead::Outcome::TooLarge);
    }

    // Puts a value where the next one goes: the root, the end of the open array or the member
    // named last. Returns where it was put, or none when the document was given up.
    Json* put(Json&& value, std::size_t cost) {
        if (m_open.empty()) {
            m_root = std::move(value);
            return &m_root;
        }
        Json& parent = *m_open.back();
        if (!charge(cost + (parent.is_array() ? ARRAY_SLOT_BYTES : 0))) {
            return nullptr;
        }
        if (parent.is_array()) {
            parent.push_back(std::move(value));
            return &parent.back();
        }
        // A repeated name keeps its place and takes the later value, as the library's own reading does.
        auto& members = parent.get_ref<Json::object_t&>();
        return &members.insert_or_assign(std::move(m_key), std::move(value)).first->second;
    }

    bool open(Json&& container, std::size_t cost) {
        if (m_open.size() >= m_limits.maxDepth) {
            return refuse(JsonRead::Outcome::TooDeep);
        }
        Json* placed = put(std::move(container), cost);
        if (placed == nullptr) {
            return false;
        }
        m_open.push_back(placed);
        return true;
    }

    bool close() {
        m_open.pop_back();
        return true;
    }

    JsonReadLimits m_limits;
    std::size_t m_allowance;
    std::size_t m_spent = 0;
    Json m_root;
    std::vector<Json*> m_open;  // the containers being filled, innermost last
    Json::string_t m_key;
    JsonRead::Outcome m_outcome = JsonRead::Outcome::Malformed;
};

}  // namespace

JsonRead readBoundedJson(std::string_view text, const JsonReadLimits& limits) {
    // The grammar is checked first, by the reader of request lines and with its words, building
    // nothing: the library's parser takes a NUL byte for the end of its input and would accept
    // whatever follows one.
    json::ReadLimits check;
    check.maxDepth = limits.maxDepth;
    json::ReadResult checked = json::checkDocument(text, check);
    if (checked.outcome == json::ReadResult::Outcome::Malformed || checked.outcome == json::ReadResult::Outcome::TooDeep) {
        JsonRead refused;
        refused.outcome = checked.outcome == json::ReadResult::Outcome::Malformed ? JsonRead::Outcome::Malformed
                                                                                  : JsonRead::Outcome::TooDeep;
        refused.problem = std::move(checked.problem);
        return refused;
    }
    checked = json::ReadResult();
    const std::size_t allowance = std::max(limits.minimumMemory, limits.memoryPerTextByte * text.size());
    BoundedBuilder builder(limits, allowance);
    bool parsed = false;
    try {
        parsed = Json::sax_parse(text, &builder, Json::input_format_t::json, /*strict=*/true,
                                 /*ignore_comments=*/false);
    } catch (const std::bad_alloc&) {
        builder.giveUp();
        throw;
    }
    return builder.finish(parsed);
}

DocumentRead readBoundedDocument(std::string text, const JsonReadLimits& limits) {
    const auto allowance = std::max(limits.minimumMemory,
                                    static_cast<std::size_t>(static_cast<double>(text.size()) * limits.documentBytesPerTextByte));
    json::ReadOptions options;
    options.limits.maxDepth = limits.maxDepth;
    options.limits.bytesPerTextByte = limits.documentBytesPerTextByte;
    options.limits.minBytes = limits.minimumMemory;
    json::ReadResult read = json::readDocument(std::move(text), options);
    DocumentRead result;
    using Outcome = json::ReadResult::Outcome;
    switch (read.outcome) {
        case Outcome::Read:
            result.outcome = JsonRead::Outcome::Read;
            result.document = std::move(read.document);
            break;
        case Outcome::Malformed:
        case Outcome::TooDeep:
            result.outcome = read.outcome == Outcome::Malformed ? JsonRead::Outcome::Malformed : JsonRead::Outcome::TooDeep;
            result.problem = std::move(read.problem);
            break;
        case Outcome::OutOfMemory: throw std::bad_alloc();
        case Outcome::TooLarge:
        case Outcome::NotAnObject:
            result.outcome = JsonRead::Outcome::TooLarge;
            result.problem = "needs more than " + std::to_string(allowance >> 20) + " MiB of memory to read";
            break;
    }
    return result;
}

void releaseJson(nlohmann::json& value) noexcept {
    using Json = nlohmann::json;
    // The innermost containers are emptied first, from their last element: each element then goes
    // when it is a scalar or an empty container, whose destruction needs nothing.
    constexpr std::size_t MAX_PATH = 512;
    std::array<Json*, MAX_PATH> path{};
    std::size_t depth = 0;
    path[0] = &value;
    const auto nested = [](const Json& element) { return element.is_structured() && !element.empty(); };
    for (;;) {
        Json& node = *path[depth];
        Json* next = nullptr;
        if (node.is_array()) {
            auto& elements = node.get_ref<Json::array_t&>();
            while (!elements.empty() && !nested(elements.back())) elements.pop_back();
            if (!elements.empty()) next = &elements.back();
        } else if (node.is_object()) {
            auto& members = node.get_ref<Json::object_t&>();
            while (!members.empty() && !nested(std::prev(members.end())->second)) members.erase(std::prev(members.end()));
            if (!members.empty()) next = &std::prev(members.end())->second;
        }
        if (next != nullptr && depth + 1 < MAX_PATH) {
            path[++depth] = next;
        } else if (next != nullptr || depth == 0) {
            return;
        } else {
            --depth;
        }
    }
}

}  // namespace stvcc::io
