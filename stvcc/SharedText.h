// SharedText: an immutable text whose copies share one allocation.
#pragma once

#include <atomic>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

namespace stvcc {

// An immutable text that its copies share: one pointer each, and one copy of the text for all of
// them. It reads, compares and converts like the std::string it holds. Spans share their file name
// through it, and parameter maps their parameter names.
class SharedText {
public:
    SharedText() = default;
    SharedText(std::string text) : m_shared(text.empty() ? nullptr : new Shared{{1}, std::move(text)}) {}
    SharedText(const char* text) : SharedText(std::string(text)) {}
    SharedText(std::string_view text) : SharedText(std::string(text)) {}
    SharedText(const SharedText& other) noexcept : m_shared(other.m_shared) {
        if (m_shared != nullptr) m_shared->refs.fetch_add(1, std::memory_order_relaxed);
    }
    SharedText(SharedText&& other) noexcept : m_shared(std::exchange(other.m_shared, nullptr)) {}
    SharedText& operator=(SharedText other) noexcept {
        std::swap(m_shared, other.m_shared);
        return *this;
    }
    ~SharedText() {
        if (m_shared != nullptr && m_shared->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete m_shared;
    }

    const std::string& str() const { return m_shared ? m_shared->text : empty_(); }
    operator const std::string&() const { return str(); }
    operator std::string_view() const { return str(); }
    const char* c_str() const { return str().c_str(); }
    bool empty() const { return str().empty(); }
    std::size_t size() const { return str().size(); }

    friend bool operator==(const SharedText& a, const SharedText& b) { return a.m_shared == b.m_shared || a.str() == b.str(); }
    friend bool operator==(const SharedText& a, std::string_view b) { return a.str() == b; }
    friend bool operator==(const SharedText& a, const std::string& b) { return a.str() == b; }
    friend bool operator==(const SharedText& a, const char* b) { return a.str() == b; }
    friend std::string operator+(const SharedText& a, std::string_view b) { return a.str() + std::string(b); }
    friend std::string operator+(std::string_view a, const SharedText& b) { return std::string(a) + b.str(); }
    friend std::ostream& operator<<(std::ostream& out, const SharedText& text) { return out << text.str(); }

private:
    // The one copy of the text and the count of handles holding it: a single pointer each, half
    // of what a shared pointer takes.
    struct Shared {
        std::atomic<std::size_t> refs;
        const std::string text;
    };

    static const std::string& empty_() {
        static const std::string none;
        return none;
    }

    Shared* m_shared = nullptr;
};

}  // namespace stvcc
