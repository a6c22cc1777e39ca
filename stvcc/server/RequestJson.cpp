#include "stvcc/server/RequestJson.h"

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
        Json& member = parent[m_key];
        member = std::move(value);
        return &member;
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

}  // namespace

RequestRead readRequestLine(std::string_view line, const RequestLimits& limits) {
    BoundedRequestBuilder builder(limits);
    const bool parsed = Json::sax_parse(line, &builder);
    return builder.finish(parsed);
}

}  // namespace stvcc::server
