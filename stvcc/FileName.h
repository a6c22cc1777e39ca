#pragma once

#include <atomic>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

namespace stvcc {

// The file name a span points into. Every span of one file shares one copy of the text, so a
// program's thousands of spans cost no copy of the path each; it reads, compares and converts
// like the std::string it holds.
class FileName {
public:
    FileName() = default;
    FileName(std::string name) : m_shared(name.empty() ? nullptr : new Shared{{1}, std::move(name)}) {}
    FileName(const char* name) : FileName(std::string(name)) {}
    FileName(std::string_view name) : FileName(std::string(name)) {}
    FileName(const FileName& other) noexcept : m_shared(other.m_shared) {
        if (m_shared != nullptr) m_shared->refs.fetch_add(1, std::memory_order_relaxed);
    }
    FileName(FileName&& other) noexcept : m_shared(std::exchange(other.m_shared, nullptr)) {}
    FileName& operator=(FileName other) noexcept {
        std::swap(m_shared, other.m_shared);
        return *this;
    }
    ~FileName() {
        if (m_shared != nullptr && m_shared->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete m_shared;
    }

    const std::string& str() const { return m_shared ? m_shared->name : empty_(); }
    operator const std::string&() const { return str(); }
    const char* c_str() const { return str().c_str(); }
    bool empty() const { return str().empty(); }
    std::size_t size() const { return str().size(); }

    friend bool operator==(const FileName& a, const FileName& b) { return a.m_shared == b.m_shared || a.str() == b.str(); }
    friend bool operator==(const FileName& a, std::string_view b) { return a.str() == b; }
    friend bool operator==(const FileName& a, const std::string& b) { return a.str() == b; }
    friend bool operator==(const FileName& a, const char* b) { return a.str() == b; }
    friend std::string operator+(const FileName& a, std::string_view b) { return a.str() + std::string(b); }
    friend std::string operator+(std::string_view a, const FileName& b) { return std::string(a) + b.str(); }
    friend std::ostream& operator<<(std::ostream& out, const FileName& name) { return out << name.str(); }

private:
    // The one copy of the text and the count of names holding it: a single pointer per span, half
    // of what a shared pointer takes.
    struct Shared {
        std::atomic<std::size_t> refs;
        const std::string name;
    };

    static const std::string& empty_() {
        static const std::string none;
        return none;
    }

    Shared* m_shared = nullptr;
};

// Lets JSON values (nlohmann's to_json look-up) take a file name as its text.
template <typename Json>
void to_json(Json& json, const FileName& name) {
    json = name.str();
}

}  // namespace stvcc
