// CopySafeVariant: a std::variant whose copy unwinds cleanly when copying the held value throws.
#pragma once

#include <cstddef>
#include <utility>
#include <variant>

namespace stvcc {

// A std::variant whose copy constructor is exception-safe. The standard library we build with
// (libstdc++ 12) gives a variant whose alternatives it counts as never empty (strings, vectors,
// small trivially copyable types) a copy constructor that, when the copy of the held value throws,
// destroys that value once more on the way out: std::bad_alloc in the copy of a branch's steps
// freed the steps' array twice. This copy builds the value in place by its index instead, which
// unwinds like any constructor. Everything else is the std::variant's own (its copy assignment
// builds a changed alternative aside before it moves it in), and std::get, std::visit and the
// comparisons take this type as the variant it is.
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
        // Nothing is built for a variant left empty by an earlier failure, so its own copy is safe.
        if (other.valueless_by_exception()) return Base(other);
        using Copy = Base (*)(const Base&);
        static constexpr Copy copies[] = {
            [](const Base& from) { return Base(std::in_place_index<Index>, *std::get_if<Index>(&from)); }...};
        return copies[other.index()](other);
    }
};

}  // namespace stvcc
