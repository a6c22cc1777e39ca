// ParamTexts: a node's or trigger's parameter texts by name, packed into one heap block.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace stvcc::cfg {

// A graph node's or trigger's parameter texts: a map from parameter name to value text, names
// unique and in byte-wise order. A program holds hundreds of thousands of these maps, nearly all
// a few short entries, so a map is one pointer to one heap block (none when empty): a header
// {entry count, text bytes}, two 32-bit offsets per entry (where its name starts, where its text
// starts; the text ends where the next name starts), then all names and texts back to back.
// Entries read as pairs of views into the block; any change rebuilds the block, so views and
// iterators do not survive a change of the map.
class ParamTexts {
public:
    using key_type = std::string_view;
    using mapped_type = std::string_view;
    using value_type = std::pair<std::string_view, std::string_view>;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;

    class const_iterator {
    public:
        using iterator_concept = std::random_access_iterator_tag;
        // Entries are made on reading, so to the older iterator categories this is an input iterator.
        using iterator_category = std::input_iterator_tag;
        using value_type = ParamTexts::value_type;
        using difference_type = std::ptrdiff_t;
        using reference = value_type;

        struct arrow_proxy {
            value_type entry;
            const value_type* operator->() const noexcept { return &entry; }
        };
        using pointer = arrow_proxy;

        const_iterator() noexcept = default;

        value_type operator*() const noexcept { return {nameAt(m_block, m_index), textAt(m_block, m_index)}; }
        arrow_proxy operator->() const noexcept { return {**this}; }
        value_type operator[](difference_type n) const noexcept { return *(*this + n); }

        const_iterator& operator++() noexcept {
            ++m_index;
            return *this;
        }
        const_iterator operator++(int) noexcept {
            const_iterator before = *this;
            ++m_index;
            return before;
        }
        const_iterator& operator--() noexcept {
            --m_index;
            return *this;
        }
        const_iterator operator--(int) noexcept {
            const_iterator before = *this;
            --m_index;
            return before;
        }
        const_iterator& operator+=(difference_type n) noexcept {
            m_index = static_cast<size_type>(static_cast<difference_type>(m_index) + n);
            return *this;
        }
        const_iterator& operator-=(difference_type n) noexcept { return *this += -n; }
        friend const_iterator operator+(const_iterator at, difference_type n) noexcept { return at += n; }
        friend const_iterator operator+(difference_type n, const_iterator at) noexcept { return at += n; }
        friend const_iterator operator-(const_iterator at, difference_type n) noexcept { return at -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) noexcept {
            return static_cast<difference_type>(a.m_index) - static_cast<difference_type>(b.m_index);
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) noexcept {
            return a.m_index == b.m_index;
        }
        friend std::strong_ordering operator<=>(const const_iterator& a, const const_iterator& b) noexcept {
            return a.m_index <=> b.m_index;
        }

    private:
        friend class ParamTexts;
        const_iterator(const std::uint32_t* block, size_type index) noexcept : m_block(block), m_index(index) {}

        const std::uint32_t* m_block = nullptr;
        size_type m_index = 0;
    };
    using iterator = const_iterator;

    // Collects entries and packs them into a map at once: entries given in name order are copied
    // as they are, others are sorted first; of entries with the same name the first is kept. The
    // builder may be reused after build().
    class Builder {
    public:
        void reserve(size_type entries, size_type textBytes);
        void add(std::string_view name, std::string_view text);
        ParamTexts build();

    private:
        std::vector<char> m_texts;  // names and texts back to back, as in a block
        std::vector<std::uint32_t> m_starts;  // name start, text start, per entry
        bool m_ordered = true;
    };

    ParamTexts() noexcept = default;
    ParamTexts(std::initializer_list<value_type> entries);
    ParamTexts(const ParamTexts& other);
    ParamTexts(ParamTexts&& other) noexcept : m_block(std::exchange(other.m_block, nullptr)) {}
    ParamTexts& operator=(const ParamTexts& other);
    ParamTexts& operator=(ParamTexts&& other) noexcept;
    ~ParamTexts();

    size_type size() const noexcept { return m_block == nullptr ? 0 : m_block[0]; }
    bool empty() const noexcept { return m_block == nullptr; }

    const_iterator begin() const noexcept { return {m_block, 0}; }
    const_iterator end() const noexcept { return {m_block, size()}; }
    const_iterator cbegin() const noexcept { return begin(); }
    const_iterator cend() const noexcept { return end(); }

    const_iterator find(std::string_view name) const noexcept {
        const size_type index = lowerIndex(name);
        return {m_block, index < size() && nameAt(m_block, index) == name ? index : size()};
    }
    bool contains(std::string_view name) const noexcept { return find(name) != end(); }
    size_type count(std::string_view name) const noexcept { return contains(name) ? 1 : 0; }
    // The text of `name`; std::out_of_range when there is none.
    std::string_view at(std::string_view name) const;

    // Adds the entry unless the name is there already; the iterator points at the name's entry.
    std::pair<iterator, bool> try_emplace(std::string_view name, std::string_view text);
    std::pair<iterator, bool> emplace(std::string_view name, std::string_view text) { return try_emplace(name, text); }
    // Adds the entry or replaces the text of the name's entry; `inserted` tells which.
    std::pair<iterator, bool> insert_or_assign(std::string_view name, std::string_view text);
    void clear() noexcept;

    void swap(ParamTexts& other) noexcept { std::swap(m_block, other.m_block); }
    friend void swap(ParamTexts& a, ParamTexts& b) noexcept { a.swap(b); }

    friend bool operator==(const ParamTexts& a, const ParamTexts& b) noexcept;
    friend bool operator!=(const ParamTexts& a, const ParamTexts& b) noexcept { return !(a == b); }

private:
    // Block layout in 32-bit words: [0] entry count, [1] text bytes, [2 + 2i] start of name i,
    // [3 + 2i] start of text i, then the characters (offsets count from the first character).
    static const char* chars(const std::uint32_t* block) noexcept {
        return reinterpret_cast<const char*>(block + 2 + 2 * std::size_t{block[0]});
    }
    static std::string_view nameAt(const std::uint32_t* block, size_type index) noexcept {
        const std::uint32_t start = block[2 + 2 * index];
        return {chars(block) + start, block[3 + 2 * index] - start};
    }
    static std::string_view textAt(const std::uint32_t* block, size_type index) noexcept {
        const std::uint32_t start = block[3 + 2 * index];
        const std::uint32_t stop = index + 1 < block[0] ? block[2 + 2 * (index + 1)] : block[1];
        return {chars(block) + start, stop - start};
    }
    // Position of the first name not below `name`: a scan for the usual handful, else a search.
    size_type lowerIndex(std::string_view name) const noexcept {
        size_type low = 0;
        size_type high = size();
        while (high - low > 8) {
            const size_type middle = low + (high - low) / 2;
            if (nameAt(m_block, middle) < name) {
                low = middle + 1;
            } else {
                high = middle;
            }
        }
        while (low < high && nameAt(m_block, low) < name) ++low;
        return low;
    }
    // Rebuilds the block with `removed` entries from `index` on taken out and `entry`, if any,
    // put in their place.
    void splice(size_type index, size_type removed, const value_type* entry);

    std::uint32_t* m_block = nullptr;
};

static_assert(sizeof(ParamTexts) == sizeof(void*));

}  // namespace stvcc::cfg
