#pragma once

#include <memory>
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
    FileName(std::string name) : m_name(name.empty() ? nullptr : std::make_shared<const std::string>(std::move(name))) {}
    FileName(const char* name) : FileName(std::string(name)) {}
    FileName(std::string_view name) : FileName(std::string(name)) {}

    const std::string& str() const { return m_name ? *m_name : empty_(); }
    operator const std::string&() const { return str(); }
    const char* c_str() const { return str().c_str(); }
    bool empty() const { return str().empty(); }
    std::size_t size() const { return str().size(); }

    friend bool operator==(const FileName& a, const FileName& b) { return a.m_name == b.m_name || a.str() == b.str(); }
    friend bool operator==(const FileName& a, std::string_view b) { return a.str() == b; }
    friend bool operator==(const FileName& a, const std::string& b) { return a.str() == b; }
    friend bool operator==(const FileName& a, const char* b) { return a.str() == b; }
    friend std::string operator+(const FileName& a, std::string_view b) { return a.str() + std::string(b); }
    friend std::string operator+(std::string_view a, const FileName& b) { return std::string(a) + b.str(); }
    friend std::ostream& operator<<(std::ostream& out, const FileName& name) { return out << name.str(); }

private:
    static const std::string& empty_() {
        static const std::string none;
        return none;
    }

    std::shared_ptr<const std::string> m_name;
};

// Lets JSON values (nlohmann's to_json look-up) take a file name as its text.
template <typename Json>
void to_json(Json& json, const FileName& name) {
    json = name.str();
}

}  // namespace stvcc
