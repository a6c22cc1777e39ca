// SortedNameMap: a small map from names to values kept as one array in byte-wise name order.
#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace stvcc::ast {

// A map from names to values in byte-wise name order, for the many small maps of a program (a
// step's parameters, a chain's action labels): one sorted array rather than a tree node per
// entry. It reads and writes like std::map (look-ups, insertion that keeps an existing entry,
// iteration and equality in key order); unlike a map's, its iterators and references do not
// survive an insertion or erasure. `Name` is any type that holds a text and converts to a
// string view (a string, or a handle to a shared name).
template <typename T, typename Name = std::string>
class SortedNameMap {
public:
    using key_type = Name;
    using mapped_type = T;
    using value_type = std::pair<Name, T>;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = value_type&;
    using const_reference = const value_type&;
    using iterator = typename std::vector<value_type>::iterator;
    using const_iterator = typename std::vector<value_type>::const_iterator;

    SortedNameMap() = default;
    SortedNameMap(std::initializer_list<value_type> entries) { insert(entries.begin(), entries.end()); }
    template <typename InputIt>
    SortedNameMap(InputIt first, InputIt last) {
        insert(first, last);
    }

    iterator begin() noexcept { return m_entries.begin(); }
    iterator end() noexcept { return m_entries.end(); }
    const_iterator begin() const noexcept { return m_entries.begin(); }
    const_iterator end() const noexcept { return m_entries.end(); }
    const_iterator cbegin() const noexcept { return m_entries.cbegin(); }
    const_iterator cend() const noexcept { return m_entries.cend(); }

    bool empty() const noexcept { return m_entries.empty(); }
    size_type size() const noexcept { return m_entries.size(); }
    void clear() noexcept { m_entries.clear(); }
    void reserve(size_type count) { m_entries.reserve(count); }

    iterator lower_bound(std::string_view key) { return m_entries.begin() + lowerIndex(key); }
    const_iterator lower_bound(std::string_view key) const { return m_entries.begin() + lowerIndex(key); }
    iterator find(std::string_view key) {
        const auto at = lower_bound(key);
        return at != end() && at->first == key ? at : end();
    }
    const_iterator find(std::string_view key) const {
        const auto at = lower_bound(key);
        return at != end() && at->first == key ? at : end();
    }
    size_type count(std::string_view key) const { return find(key) != end() ? 1 : 0; }
    bool contains(std::string_view key) const { return find(key) != end(); }

    T& at(std::string_view key) {
        const auto found = find(key);
        if (found == end()) throw std::out_of_range("SortedNameMap::at");
        return found->second;
    }
    const T& at(std::string_view key) const {
        const auto found = find(key);
        if (found == end()) throw std::out_of_range("SortedNameMap::at");
        return found->second;
    }

    T& operator[](const Name& key) { return try_emplace(key).first->second; }
    T& operator[](Name&& key) { return try_emplace(std::move(key)).first->second; }
    template <typename Key>
        requires(!std::is_same_v<std::remove_cvref_t<Key>, Name> && std::is_constructible_v<Name, Key &&>)
    T& operator[](Key&& key) {
        return try_emplace(std::forward<Key>(key)).first->second;
    }

    template <typename Key, typename... Args>
    std::pair<iterator, bool> try_emplace(Key&& key, Args&&... args) {
        const std::string_view wanted(key);
        const auto at = lower_bound(wanted);
        if (at != end() && at->first == wanted) return {at, false};
        const auto placed = m_entries.emplace(at, std::piecewise_construct,
                                              std::forward_as_tuple(std::forward<Key>(key)),
                                              std::forward_as_tuple(std::forward<Args>(args)...));
        return {placed, true};
    }
    template <typename... Args>
    std::pair<iterator, bool> emplace(Args&&... args) {
        return insert(value_type(std::forward<Args>(args)...));
    }
    // As std::map's: a hint at the end after the last key appends without a search, which makes
    // loading entries already in key order linear. A name and a value given apart are built in
    // their place at the end.
    template <typename Key, typename V>
        requires std::is_convertible_v<const Key&, std::string_view>
    iterator emplace_hint(const_iterator hint, Key&& key, V&& value) {
        if (hint == cend() && (m_entries.empty() || std::string_view(m_entries.back().first) < std::string_view(key))) {
            m_entries.emplace_back(std::piecewise_construct, std::forward_as_tuple(std::forward<Key>(key)),
                                   std::forward_as_tuple(std::forward<V>(value)));
            return m_entries.end() - 1;
        }
        return insert(value_type(std::forward<Key>(key), std::forward<V>(value))).first;
    }
    template <typename... Args>
    iterator emplace_hint(const_iterator hint, Args&&... args) {
        value_type entry(std::forward<Args>(args)...);
        if (hint == cend() && (m_entries.empty() || std::string_view(m_entries.back().first) < std::string_view(entry.first))) {
            m_entries.push_back(std::move(entry));
            return m_entries.end() - 1;
        }
        return insert(std::move(entry)).first;
    }
    std::pair<iterator, bool> insert(value_type entry) {
        const auto at = lower_bound(entry.first);
        if (at != end() && at->first == entry.first) return {at, false};
        return {m_entries.insert(at, std::move(entry)), true};
    }
    template <typename InputIt>
    void insert(InputIt first, InputIt last) {
        for (; first != last; ++first) insert(value_type(*first));
    }
    template <typename Key, typename V>
    std::pair<iterator, bool> insert_or_assign(Key&& key, V&& value) {
        auto placed = try_emplace(std::forward<Key>(key), std::forward<V>(value));
        if (!placed.second) placed.first->second = std::forward<V>(value);
        return placed;
    }

    iterator erase(const_iterator at) { return m_entries.erase(at); }
    iterator erase(iterator at) { return m_entries.erase(at); }
    size_type erase(std::string_view key) {
        const auto found = find(key);
        if (found == end()) return 0;
        m_entries.erase(found);
        return 1;
    }

    void swap(SortedNameMap& other) noexcept { m_entries.swap(other.m_entries); }

    friend bool operator==(const SortedNameMap& a, const SortedNameMap& b) { return a.m_entries == b.m_entries; }
    friend bool operator!=(const SortedNameMap& a, const SortedNameMap& b) { return !(a == b); }

private:
    size_type lowerIndex(std::string_view key) const {
        // Linear for the usual handful: it stops at the first name not below the key.
        size_type index = 0;
        const size_type count = m_entries.size();
        if (count > 8) {
            return static_cast<size_type>(
                std::lower_bound(m_entries.begin(), m_entries.end(), key,
                                 [](const value_type& entry, std::string_view wanted) { return std::string_view(entry.first) < wanted; }) -
                m_entries.begin());
        }
        while (index < count && std::string_view(m_entries[index].first) < key) ++index;
        return index;
    }

    std::vector<value_type> m_entries;
};

}  // namespace stvcc::ast
