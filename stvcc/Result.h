// Result: a success value or an error, as the value bad input travels in.
#pragma once

#include <utility>
#include <variant>

#include "stvcc/CopySafeVariant.h"

namespace stvcc {

// Value-or-error: alternative 0 is the success value, alternative 1 the error.
// Reading the alternative that is not held throws std::bad_variant_access.
template <typename T, typename E>
class Result {
public:
    static Result ok(T value) { return Result(std::in_place_index<0>, std::move(value)); }
    static Result fail(E error) { return Result(std::in_place_index<1>, std::move(error)); }

    Result(E error) : m_data(std::in_place_index<1>, std::move(error)) {}

    bool isOk() const { return m_data.index() == 0; }
    bool isError() const { return m_data.index() == 1; }
    std::size_t index() const { return m_data.index(); }

    T& value() & { return std::get<0>(m_data); }
    const T& value() const& { return std::get<0>(m_data); }
    T&& value() && { return std::get<0>(std::move(m_data)); }

    E& error() & { return std::get<1>(m_data); }
    const E& error() const& { return std::get<1>(m_data); }
    E&& error() && { return std::get<1>(std::move(m_data)); }

    const std::variant<T, E>& variant() const { return m_data; }

private:
    template <std::size_t I, typename V>
    Result(std::in_place_index_t<I> tag, V&& v) : m_data(tag, std::forward<V>(v)) {}

    CopySafeVariant<T, E> m_data;
};

}  // namespace stvcc
