// The document's store and the value handles' reading.
#include "stvcc/json/Document.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <system_error>

#include "stvcc/json/NumberText.h"

namespace stvcc::json {

namespace {

using detail::NodeKind;

// Integers as the library types them: without sign unsigned, with sign signed, and either as a
// double when it does not fit.
template <typename Integer>
bool readInteger(std::string_view text, Integer& value) {
    return std::from_chars(text.data(), text.data() + text.size(), value).ec == std::errc();
}

double readDouble(std::string_view text) {
    double value = 0;
    const auto read = std::from_chars(text.data(), text.data() + text.size(), value);
    if (read.ec == std::errc()) {
        return value;
    }
    // Out of range: past the doubles (infinite) or below the smallest (zero); strtod says which,
    // given the decimal point of the locale as the library gives it.
    std::string written(text);
    const lconv* locale = std::localeconv();
    const char point = locale->decimal_point == nullptr ? '.' : *locale->decimal_point;
    std::replace(written.begin(), written.end(), '.', point);
    return std::strtod(written.c_str(), nullptr);
}

}  // namespace

Number numberOfText(std::string_view text) {
    Number number;
    if (text.find_first_of(".eE") == std::string_view::npos) {
        if (text.front() != '-' && readInteger(text, number.unsignedValue)) {
            number.type = Number::Type::Unsigned;
            return number;
        }
        if (text.front() == '-' && readInteger(text, number.signedValue)) {
            number.type = Number::Type::Signed;
            return number;
        }
    }
    number.type = Number::Type::Float;
    number.floatValue = readDouble(text);
    return number;
}

Document::Document() : m_store(std::make_unique<detail::Store>()) {
    m_store->nodes.push_back(detail::makeNode(NodeKind::Null, 0, 0));
}

Document::~Document() = default;

Value emptyObject() {
    static const Document empty = [] {
        auto store = std::make_unique<detail::Store>();
        store->nodes.push_back(detail::makeNode(NodeKind::Object, 1, 0));
        return Document(std::move(store));
    }();
    return empty.root();
}

void Value::require(bool holds, const char* kind) const {
    if (!holds) {
        throw WrongKind(std::string("JSON value is not ") + kind);
    }
}

Value::Kind Value::kind() const {
    switch (detail::kindOf(node())) {
        case NodeKind::Null: return Kind::Null;
        case NodeKind::Boolean: return Kind::Boolean;
        case NodeKind::Integer: return Kind::Integer;
        case NodeKind::Fraction: return Kind::Fraction;
        case NodeKind::String:
        case NodeKind::DecodedString: return Kind::String;
        case NodeKind::Array: return Kind::Array;
        case NodeKind::Object: return Kind::Object;
    }
    return Kind::Null;
}

bool Value::boolean() const {
    require(isBoolean(), "a boolean");
    return detail::payloadOf(node()) != 0;
}

std::string_view Value::numberText() const {
    require(isNumber(), "a number");
    return std::string_view(m_store->text.data() + node().first, detail::payloadOf(node()));
}

Number Value::number() const { return numberOfText(numberText()); }

std::optional<Value> Value::find(std::string_view key) const {
    require(isObject(), "an object");
    // Straight over the records: a key's length is in its record, so most keys are passed over
    // without looking at their text.
    const std::vector<detail::Node>& nodes = m_store->nodes;
    const std::uint32_t end = nodes[m_index].first;
    std::uint32_t found = 0;
    for (std::uint32_t at = m_index + 1; at < end;) {
        if (detail::payloadOf(nodes[at]) == key.size() && stringAt(at) == key) {
            found = at + 1;
        }
        const detail::Node value = nodes[at + 1];
        const detail::NodeKind kind = detail::kindOf(value);
        at = kind == NodeKind::Array || kind == NodeKind::Object ? value.first : at + 2;
    }
    if (found == 0) return std::nullopt;
    return Value(m_store, found);
}

std::vector<Member> Value::sortedMembers() const {
    // Objects of a document are mostly a handful of members, which an insertion sort orders
    // without the merge sort's buffer; a large one takes the merge sort.
    constexpr std::size_t SMALL_OBJECT = 16;
    const auto byName = [](const Member& a, const Member& b) { return a.key < b.key; };
    std::vector<Member> sorted(members().begin(), members().end());
    // Stable: of a repeated name the last written stays last, and is the one kept.
    if (sorted.size() <= SMALL_OBJECT) {
        for (auto next = sorted.begin(); next != sorted.end(); ++next) {
            std::rotate(std::upper_bound(sorted.begin(), next, *next, byName), next, next + 1);
        }
    } else {
        std::stable_sort(sorted.begin(), sorted.end(), byName);
    }
    std::size_t kept = 0;
    for (std::size_t at = 0; at < sorted.size(); ++at) {
        if (at + 1 < sorted.size() && sorted[at + 1].key == sorted[at].key) continue;
        sorted[kept++] = sorted[at];
    }
    sorted.resize(kept);
    return sorted;
}

}  // namespace stvcc::json
