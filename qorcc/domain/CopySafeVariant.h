// CopySafeVariant: a std::variant whose copy unwinds cleanly when copying the held value throws.
#pragma once

#include <cstddef>
#include <utility>
#include <variant>

namespace qorcc::domain {

// libstdc++ 12 gives a variant whose alternatives it counts as never empty (strings, vectors,
// small trivially copyable types) a copy constructor that destroys the half-copied value once more
// when that copy throws: std::bad_alloc while copying a field's list default freed its array twice.
// This copy builds the value in place by its index, which unwinds like any constructor; the rest
// is the std::variant's own, so std::get, std::get_if and std::visit take it as it is.
template <typename... Types>
class CopySafeVariant : public std::variant<Types...> {
    using Base = std::variant<Types...>;

public:
    using Base::Base;
    using Base::operator=;

    CopySafeVariant() = default;
    CopySafeVariant(const CopySafeVariant& other) : Base(copyOf(other, std::index_sequence_for<Types...>{})) {}
    CopySafeVariant(CopySafeVariant&&) = default;
    CopySafeVariant& operator=(const CopySafeVariant&) = default;
    CopySafeVariant& operator=(CopySafeVariant&&) = default;
    ~CopySafeVariant() = default;

private:
    template <std::size_t... Index>
    static Base copyOf(const Base& other, std::index_sequence<Index...>) {
        if (other.valueless_by_exception()) return Base(other);
        using Copy = Base (*)(const Base&);
        static constexpr Copy copies[] = {
            [](const Base& from) { return Base(std::in_place_index<Index>, *std::get_if<Index>(&from)); }...};
        return copies[other.index()](other);
    }
};

}  // namespace qorcc::domain
