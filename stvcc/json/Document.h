// A JSON document read whole into one compact, read-only store, and the handles that read it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace stvcc::json {

class Value;

namespace detail {

// One value of a document in eight bytes. The document lists its values in the order their text
// opens them (a container before its members), so a container's members follow it and `first`
// of a container is the index one past its last descendant.
//   null, booleans      first: 0                   second: kind, and 1 for true
//   numbers, strings    first: offset of the text  second: kind, length in bytes
//   arrays, objects     first: end index           second: kind, elements or members
// Object members are two values each: the key (a string), then its value.
struct Node {
    std::uint32_t first;
    std::uint32_t second;
};

enum class NodeKind : std::uint32_t {
    Null,
    Boolean,
    Integer,
    Fraction,
    String,         // the text between the quotes, without escapes, in the document's text
    DecodedString,  // a string written with escapes, decoded into the document's string store
    Array,
    Object,
};

inline constexpr unsigned KIND_SHIFT = 29;
inline constexpr std::uint32_t PAYLOAD_MASK = (std::uint32_t{1} << KIND_SHIFT) - 1;

inline NodeKind kindOf(Node node) { return static_cast<NodeKind>(node.second >> KIND_SHIFT); }
inline std::uint32_t payloadOf(Node node) { return node.second & PAYLOAD_MASK; }
inline Node makeNode(NodeKind kind, std::uint32_t first, std::uint32_t payload) {
    return Node{first, (static_cast<std::uint32_t>(kind) << KIND_SHIFT) | payload};
}

// What a document owns: its text as it was read, the strings that had escapes (decoded, one
// after another) and its values.
struct Store {
    std::string text;
    std::string decoded;
    std::vector<Node> nodes;
};

}  // namespace detail

// A value asked for as a kind it is not: a fault of the caller, who tests the kind first.
class WrongKind : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// A number as the JSON library types the same text: an integer written without a sign that fits
// 64 bits unsigned, an integer written with one that fits 64 bits signed, anything else (a
// fraction, an exponent, an integer past those ranges) a double.
struct Number {
    enum class Type { Unsigned, Signed, Float };
    Type type = Type::Unsigned;
    std::uint64_t unsignedValue = 0;
    std::int64_t signedValue = 0;
    double floatValue = 0;

    // The number as a double, as the library converts any of its numbers to one.
    double toDouble() const {
        switch (type) {
            case Type::Unsigned: return static_cast<double>(unsignedValue);
            case Type::Signed: return static_cast<double>(signedValue);
            case Type::Float: return floatValue;
        }
        return floatValue;
    }
    bool isInteger() const { return type != Type::Float; }
};

struct Member;

// A read-only handle on one value of a document: two words, cheap to copy, valid while its
// document lives (moving the document keeps it valid).
//
// How a reader uses it:
//   - Test the kind first (isObject(), isString(), ...); asking for a kind the value is not
//     throws WrongKind.
//   - Objects: find(key) gives the member of that name (the last one written when a name is
//     repeated, as the JSON library keeps it); members() walks them in the order written,
//     repeats included; sortedMembers() gives them in byte order of their names with repeats
//     dropped, the order in which the JSON library's objects hold them. find() walks the members,
//     so a reader that takes every member of a large object walks members() once instead.
//   - Arrays: elements() in order; size() counts them without walking.
//   - Strings: string() is the decoded UTF-8 text, a view into the document.
//   - Numbers: kind() tells Integer (written without fraction or exponent) from Fraction;
//     numberText() is the number as written; number() its value as the JSON library types it.
class Value {
public:
    enum class Kind { Null, Boolean, Integer, Fraction, String, Array, Object };

    Value() = default;

    Kind kind() const;
    bool isNull() const { return node().second >> detail::KIND_SHIFT == 0; }
    bool isBoolean() const { return detail::kindOf(node()) == detail::NodeKind::Boolean; }
    bool isNumber() const {
        const detail::NodeKind kind = detail::kindOf(node());
        return kind == detail::NodeKind::Integer || kind == detail::NodeKind::Fraction;
    }
    bool isString() const {
        const detail::NodeKind kind = detail::kindOf(node());
        return kind == detail::NodeKind::String || kind == detail::NodeKind::DecodedString;
    }
    bool isArray() const { return detail::kindOf(node()) == detail::NodeKind::Array; }
    bool isObject() const { return detail::kindOf(node()) == detail::NodeKind::Object; }
    bool isContainer() const { return isArray() || isObject(); }

    bool boolean() const;
    std::string_view string() const;
    std::string_view numberText() const;
    Number number() const;

    // Elements of an array or members of an object; 0 for any other value.
    std::size_t size() const { return isContainer() ? detail::payloadOf(node()) : 0; }

    class Elements;
    class Members;
    Elements elements() const;
    Members members() const;
    std::optional<Value> find(std::string_view key) const;
    std::vector<Member> sortedMembers() const;

private:
    friend class Document;
    Value(const detail::Store* store, std::uint32_t index) : m_store(store), m_index(index) {}

    detail::Node node() const { return m_store->nodes[m_index]; }
    // The index of the value after this one and its descendants.
    std::uint32_t next() const { return isContainer() ? node().first : m_index + 1; }
    std::string_view stringAt(std::uint32_t index) const;
    void require(bool holds, const char* kind) const;

    const detail::Store* m_store = nullptr;
    std::uint32_t m_index = 0;
};

struct Member {
    std::string_view key;
    Value value;
};

// Forward ranges over an array's elements and an object's members.
class Value::Elements {
public:
    class iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Value;
        using difference_type = std::ptrdiff_t;
        using pointer = const Value*;
        using reference = Value;

        iterator() = default;
        Value operator*() const { return Value(m_store, m_index); }
        iterator& operator++() {
            m_index = Value(m_store, m_index).next();
            return *this;
        }
        iterator operator++(int) {
            iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const iterator& other) const { return m_index == other.m_index; }

    private:
        friend class Elements;
        iterator(const detail::Store* store, std::uint32_t index) : m_store(store), m_index(index) {}
        const detail::Store* m_store = nullptr;
        std::uint32_t m_index = 0;
    };

    iterator begin() const { return {m_store, m_begin}; }
    iterator end() const { return {m_store, m_end}; }

private:
    friend class Value;
    Elements(const detail::Store* store, std::uint32_t begin, std::uint32_t end)
        : m_store(store), m_begin(begin), m_end(end) {}
    const detail::Store* m_store;
    std::uint32_t m_begin;
    std::uint32_t m_end;
};

class Value::Members {
public:
    class iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Member;
        using difference_type = std::ptrdiff_t;
        using pointer = const Member*;
        using reference = Member;

        iterator() = default;
        Member operator*() const {
            const Value key(m_store, m_index);
            return Member{key.stringAt(m_index), Value(m_store, m_index + 1)};
        }
        iterator& operator++() {
            m_index = Value(m_store, m_index + 1).next();
            return *this;
        }
        iterator operator++(int) {
            iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const iterator& other) const { return m_index == other.m_index; }

    private:
        friend class Members;
        iterator(const detail::Store* store, std::uint32_t index) : m_store(store), m_index(index) {}
        const detail::Store* m_store = nullptr;
        std::uint32_t m_index = 0;
    };

    iterator begin() const { return {m_store, m_begin}; }
    iterator end() const { return {m_store, m_end}; }

private:
    friend class Value;
    Members(const detail::Store* store, std::uint32_t begin, std::uint32_t end)
        : m_store(store), m_begin(begin), m_end(end) {}
    const detail::Store* m_store;
    std::uint32_t m_begin;
    std::uint32_t m_end;
};

inline std::string_view Value::stringAt(std::uint32_t index) const {
    const detail::Node at = m_store->nodes[index];
    const std::string& from =
        detail::kindOf(at) == detail::NodeKind::DecodedString ? m_store->decoded : m_store->text;
    return std::string_view(from.data() + at.first, detail::payloadOf(at));
}

inline std::string_view Value::string() const {
    require(isString(), "a string");
    return stringAt(m_index);
}

inline Value::Elements Value::elements() const {
    require(isArray(), "an array");
    return Elements(m_store, m_index + 1, node().first);
}

inline Value::Members Value::members() const {
    require(isObject(), "an object");
    return Members(m_store, m_index + 1, node().first);
}

// A JSON document: its text, the strings that needed decoding and one eight-byte record per
// value, in three allocations whatever the document holds. Read one with readDocument
// (DocumentReader.h); the default document is the value null.
class Document {
public:
    Document();
    Document(Document&&) noexcept = default;
    Document& operator=(Document&&) noexcept = default;
    ~Document();

    Value root() const { return Value(m_store.get(), 0); }
    // Bytes the document takes beside its text: its values and its decoded strings.
    std::size_t valueBytes() const {
        return m_store->nodes.size() * sizeof(detail::Node) + m_store->decoded.size();
    }

private:
    friend class DocumentReader;
    friend Value emptyObject();
    explicit Document(std::unique_ptr<detail::Store> store) : m_store(std::move(store)) {}

    std::unique_ptr<detail::Store> m_store;
};

// The value {}: what a reader takes for an object that is absent.
Value emptyObject();

}  // namespace stvcc::json
