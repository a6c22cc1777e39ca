// Packing, look-up and change of ParamTexts, the one-block map of parameter names to value texts.
#include "stvcc/cfg/ParamTexts.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <numeric>
#include <stdexcept>

namespace stvcc::cfg {
namespace {

// Keeps a map sorted by name in one array of 32-bit words: header, offsets, then characters. A
// change to single entries goes through splice, which fills a new block and then frees the old
// one, so a block in use is not edited in place. Builder gathers many entries and packs them at
// once, sorting only when the names did not arrive in order. The empty map is the null pointer,
// not a block with count zero, and empty() and the comparison rely on that. Offsets are 32 bits
// wide, hence this limit in allocateBlock and Builder::add.
constexpr std::uint64_t kMaxOffset = std::numeric_limits<std::uint32_t>::max();

// Two header words, two offsets per entry, then the characters rounded up to whole words. One
// entry a=bc has 3 characters, so 2 + 2 + (3 + 3) / 4 = 5 words.
std::size_t wordCount(std::uint64_t count, std::uint64_t textBytes) {
    return static_cast<std::size_t>(2 + 2 * count + (textBytes + 3) / 4);
}

// A block for `count` entries and `textBytes` characters with its header written; offsets count
// from the first character, so the texts may not pass what 32 bits address.
std::uint32_t* allocateBlock(std::uint64_t count, std::uint64_t textBytes) {
    // Tested before the narrowing casts below, which would cut larger counts to their low 32 bits.
    if (count > kMaxOffset || textBytes > kMaxOffset) throw std::length_error("ParamTexts: texts pass 4 GiB");
    const std::size_t words = wordCount(count, textBytes);
    auto* block = new std::uint32_t[words];
    // The padding after the last character is zero, so equal maps are equal blocks.
    block[words - 1] = 0;
    // charsOf finds the characters through this count, so it must be set before the caller fills
    // them in.
    block[0] = static_cast<std::uint32_t>(count);
    block[1] = static_cast<std::uint32_t>(textBytes);
    return block;
}

char* charsOf(std::uint32_t* block) { return reinterpret_cast<char*>(block + 2 + 2 * std::size_t{block[0]}); }

// memcpy needs valid pointers even for zero bytes, and an empty map or view may hand over null.
void copyBytes(char* to, const char* from, std::size_t count) {
    if (count != 0) std::memcpy(to, from, count);
}

}  // namespace

ParamTexts::ParamTexts(std::initializer_list<value_type> entries) {
    Builder builder;
    for (const auto& [name, text] : entries) builder.add(name, text);
    *this = builder.build();
}

ParamTexts::ParamTexts(const ParamTexts& other) {
    if (other.m_block == nullptr) return;
    const std::size_t words = wordCount(other.m_block[0], other.m_block[1]);
    m_block = new std::uint32_t[words];
    // Offsets count from the first character and are not addresses, so they hold unchanged in the
    // new block.
    std::memcpy(m_block, other.m_block, words * sizeof(std::uint32_t));
}

ParamTexts& ParamTexts::operator=(const ParamTexts& other) {
    if (this != &other) {
        // The allocation happens in the copy: if it throws, this map keeps its entries. After the
        // swap the old block goes away with `copy`.
        ParamTexts copy(other);
        swap(copy);
    }
    return *this;
}

ParamTexts& ParamTexts::operator=(ParamTexts&& other) noexcept {
    // Without this test a self-move would free the block and then take the dangling pointer back.
    if (this != &other) {
        delete[] m_block;
        m_block = std::exchange(other.m_block, nullptr);
    }
    return *this;
}

ParamTexts::~ParamTexts() { delete[] m_block; }

std::string_view ParamTexts::at(std::string_view name) const {
    const const_iterator found = find(name);
    if (found == end()) throw std::out_of_range("ParamTexts::at: no such parameter");
    return textAt(m_block, found.m_index);
}

std::pair<ParamTexts::iterator, bool> ParamTexts::try_emplace(std::string_view name, std::string_view text) {
    // The index is where the name stands or would have to stand, so one search serves both the
    // test and the insertion.
    const size_type index = lowerIndex(name);
    if (index < size() && nameAt(m_block, index) == name) return {{m_block, index}, false};
    const value_type entry{name, text};
    splice(index, 0, &entry);
    return {{m_block, index}, true};
}

std::pair<ParamTexts::iterator, bool> ParamTexts::insert_or_assign(std::string_view name, std::string_view text) {
    const size_type index = lowerIndex(name);
    const bool present = index < size() && nameAt(m_block, index) == name;
    // An equal text leaves the block alone, and with it the views and iterators into it.
    if (!present || textAt(m_block, index) != text) {
        const value_type entry{name, text};
        splice(index, present ? 1 : 0, &entry);
    }
    return {{m_block, index}, !present};
}

void ParamTexts::clear() noexcept {
    delete[] m_block;
    m_block = nullptr;
}

bool operator==(const ParamTexts& a, const ParamTexts& b) noexcept {
    if (a.m_block == b.m_block) return true;
    if (a.m_block == nullptr || b.m_block == nullptr) return false;
    if (a.m_block[0] != b.m_block[0] || a.m_block[1] != b.m_block[1]) return false;
    // Offsets are compared along with the characters, which keeps ab=c apart from a=bc although
    // both hold the characters abc.
    const std::size_t bytes = (2 + 2 * std::size_t{a.m_block[0]}) * sizeof(std::uint32_t) + a.m_block[1];
    return std::memcmp(a.m_block, b.m_block, bytes) == 0;
}

// Copies the entries before the cut, the new entry and the entries after it into a fresh block.
// `index` must be where the new name sorts, or lowerIndex no longer finds names. Adding b=22 at
// index 1 to a=1, c=3 gives cutBegin = cutEnd = 2 and added = 3: starts 0, 1, 2, 3 become 0, 1, 2,
// 3, 5, 6 and the characters a1b22c3.
void ParamTexts::splice(size_type index, size_type removed, const value_type* entry) {
    const std::uint32_t* old = m_block;
    const size_type oldCount = size();
    const std::uint64_t oldBytes = old == nullptr ? 0 : old[1];
    // Past the last entry this is the end of the texts, so appending needs no case of its own.
    const auto startOf = [&](size_type i) -> std::uint64_t { return i < oldCount ? old[2 + 2 * i] : oldBytes; };
    const std::uint64_t cutBegin = startOf(index);
    const std::uint64_t cutEnd = startOf(index + removed);
    const std::uint64_t added = entry == nullptr ? 0 : std::uint64_t{entry->first.size()} + entry->second.size();
    const size_type newCount = oldCount - removed + (entry == nullptr ? 0 : 1);
    if (newCount == 0) {
        clear();
        return;
    }

    std::uint32_t* block = allocateBlock(newCount, oldBytes - (cutEnd - cutBegin) + added);
    std::uint32_t* starts = block + 2;
    if (index != 0) std::copy(old + 2, old + 2 + 2 * index, starts);
    size_type out = 2 * index;
    if (entry != nullptr) {
        starts[out++] = static_cast<std::uint32_t>(cutBegin);
        starts[out++] = static_cast<std::uint32_t>(cutBegin + entry->first.size());
    }
    for (size_type word = 2 * (index + removed); word < 2 * oldCount; ++word) {
        // Later entries start at cutEnd or after it, so the subtraction does not wrap.
        starts[out++] = static_cast<std::uint32_t>(old[2 + word] - cutEnd + cutBegin + added);
    }

    char* text = charsOf(block);
    const char* oldText = old == nullptr ? nullptr : chars(old);
    copyBytes(text, oldText, cutBegin);
    if (entry != nullptr) {
        copyBytes(text + cutBegin, entry->first.data(), entry->first.size());
        copyBytes(text + cutBegin + entry->first.size(), entry->second.data(), entry->second.size());
    }
    copyBytes(text + cutBegin + added, oldText + cutEnd, oldBytes - cutEnd);

    // Freed last, because `entry` may hold views into the old block and a failed allocation must
    // leave the map as it was.
    delete[] m_block;
    m_block = block;
}

void ParamTexts::Builder::reserve(size_type entries, size_type textBytes) {
    m_starts.reserve(2 * entries);
    m_texts.reserve(textBytes);
}

void ParamTexts::Builder::add(std::string_view name, std::string_view text) {
    if (m_texts.size() + name.size() + text.size() > kMaxOffset) {
        throw std::length_error("ParamTexts: texts pass 4 GiB");
    }
    if (m_ordered && !m_starts.empty()) {
        const std::uint32_t lastStart = m_starts[m_starts.size() - 2];
        const std::string_view last(m_texts.data() + lastStart, m_starts.back() - lastStart);
        // Strictly less, so a repeated name also clears the flag and sends build() to the branch
        // that drops duplicates. Once cleared, the flag stays so until build() resets it.
        m_ordered = last < name;
    }
    m_starts.push_back(static_cast<std::uint32_t>(m_texts.size()));
    m_starts.push_back(static_cast<std::uint32_t>(m_texts.size() + name.size()));
    m_texts.insert(m_texts.end(), name.begin(), name.end());
    m_texts.insert(m_texts.end(), text.begin(), text.end());
}

ParamTexts ParamTexts::Builder::build() {
    ParamTexts built;
    const size_type count = m_starts.size() / 2;
    if (count != 0 && m_ordered) {
        // Already the block's layout: header, offsets, characters.
        built.m_block = allocateBlock(count, m_texts.size());
        std::copy(m_starts.begin(), m_starts.end(), built.m_block + 2);
        copyBytes(charsOf(built.m_block), m_texts.data(), m_texts.size());
    } else if (count != 0) {
        const auto nameOf = [&](size_type i) {
            return std::string_view(m_texts.data() + m_starts[2 * i], m_starts[2 * i + 1] - m_starts[2 * i]);
        };
        // Entries lie in the order they were added, so an entry ends where the next added one
        // starts, whatever the sorted order.
        const auto entryEnd = [&](size_type i) -> std::uint32_t {
            return i + 1 < count ? m_starts[2 * i + 2] : static_cast<std::uint32_t>(m_texts.size());
        };
        std::vector<size_type> order(count);
        std::iota(order.begin(), order.end(), size_type{0});
        // Stable, so of equal names the one added first leads and stays.
        std::stable_sort(order.begin(), order.end(), [&](size_type a, size_type b) { return nameOf(a) < nameOf(b); });
        order.erase(std::unique(order.begin(), order.end(),
                                [&](size_type a, size_type b) { return nameOf(a) == nameOf(b); }),
                    order.end());
        // Counted anew because dropped duplicates take their characters with them. Adding b=2,
        // a=1, b=3 sorts to 1, 0, 2, is cut to 1, 0 and needs 4 bytes: a1b2 with starts 0, 1, 2,
        // 3.
        std::uint64_t bytes = 0;
        for (const size_type i : order) bytes += entryEnd(i) - m_starts[2 * i];

        built.m_block = allocateBlock(order.size(), bytes);
        std::uint32_t* starts = built.m_block + 2;
        char* text = charsOf(built.m_block);
        std::uint32_t at = 0;
        for (const size_type i : order) {
            const std::uint32_t from = m_starts[2 * i];
            const std::uint32_t length = entryEnd(i) - from;
            *starts++ = at;
            *starts++ = at + (m_starts[2 * i + 1] - from);
            copyBytes(text + at, m_texts.data() + from, length);
            at += length;
        }
    }
    m_texts.clear();
    m_starts.clear();
    m_ordered = true;
    return built;
}

}  // namespace stvcc::cfg
