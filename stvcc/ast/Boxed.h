// Boxed: an optional value kept on the heap, for record fields most records leave empty.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace stvcc::ast {

template <typename T>
class Boxed;

template <typename T>
inline constexpr bool isBoxed = false;
template <typename T>
inline constexpr bool isBoxed<Boxed<T>> = true;

// An optional value kept on the heap, for record fields that most records leave empty: an empty
// field costs one pointer instead of the value's whole size. It reads, writes and compares like
// std::optional<T>, and copies deeply.
template <typename T>
class Boxed {
    // A U that builds the value itself, as std::optional's converting members take it; checked
    // in this order so that no other Boxed or optional is ever asked to build a T.
    template <typename U>
    static constexpr bool takesValue =
        std::conjunction_v<std::negation<std::bool_constant<isBoxed<std::decay_t<U>>>>,
                           std::negation<std::is_same<std::decay_t<U>, std::nullopt_t>>,
                           std::negation<std::is_same<std::decay_t<U>, std::optional<T>>>, std::is_constructible<T, U&&>>;

public:
    using value_type = T;

    Boxed() noexcept = default;
    Boxed(std::nullopt_t) noexcept {}
    Boxed(const Boxed& other) : m_value(other.m_value ? std::make_unique<T>(*other.m_value) : nullptr) {}
    Boxed(Boxed&&) noexcept = default;
    Boxed(const std::optional<T>& value) : m_value(value ? std::make_unique<T>(*value) : nullptr) {}
    Boxed(std::optional<T>&& value) : m_value(value ? std::make_unique<T>(std::move(*value)) : nullptr) {}
    template <typename U = T, typename = std::enable_if_t<takesValue<U>>>
    Boxed(U&& value) : m_value(std::make_unique<T>(std::forward<U>(value))) {}

    Boxed& operator=(const Boxed& other) {
        if (this != &other) *this = other.m_value ? Boxed(*other.m_value) : Boxed();
        return *this;
    }
    Boxed& operator=(Boxed&&) noexcept = default;
    Boxed& operator=(std::nullopt_t) noexcept {
        m_value.reset();
        return *this;
    }
    Boxed& operator=(const std::optional<T>& value) { return *this = Boxed(value); }
    Boxed& operator=(std::optional<T>&& value) { return *this = Boxed(std::move(value)); }
    template <typename U = T, typename = std::enable_if_t<takesValue<U>>>
    Boxed& operator=(U&& value) {
        if (m_value) {
            *m_value = std::forward<U>(value);
        } else {
            m_value = std::make_unique<T>(std::forward<U>(value));
        }
        return *this;
    }

    template <typename... Args>
    T& emplace(Args&&... args) {
        m_value = std::make_unique<T>(std::forward<Args>(args)...);
        return *m_value;
    }
    void reset() noexcept { m_value.reset(); }

    bool has_value() const noexcept { return m_value != nullptr; }
    explicit operator bool() const noexcept { return m_value != nullptr; }
    T& operator*() { return *m_value; }
    const T& operator*() const { return *m_value; }
    T* operator->() { return m_value.get(); }
    const T* operator->() const { return m_value.get(); }
    T& value() {
        if (!m_value) throw std::bad_optional_access();
        return *m_value;
    }
    const T& value() const {
        if (!m_value) throw std::bad_optional_access();
        return *m_value;
    }
    template <typename U>
    T value_or(U&& fallback) const {
        return m_value ? *m_value : static_cast<T>(std::forward<U>(fallback));
    }
    // Implicit where the copy allocates nothing (a span, say) or is a short text (a label); a copy
    // of nested steps is asked for.
    explicit(!std::is_nothrow_copy_constructible_v<T> && !std::is_same_v<T, std::string>)
    operator std::optional<T>() const {
        return m_value ? std::optional<T>(*m_value) : std::nullopt;
    }

    friend bool operator==(const Boxed& a, const Boxed& b) {
        if (!a.m_value || !b.m_value) return !a.m_value && !b.m_value;
        return *a.m_value == *b.m_value;
    }
    friend bool operator==(const Boxed& a, std::nullopt_t) noexcept { return !a.m_value; }
    friend bool operator==(const Boxed& a, const std::optional<T>& b) {
        if (!a.m_value || !b) return !a.m_value && !b;
        return *a.m_value == *b;
    }
    template <typename U, typename = std::enable_if_t<!isBoxed<U> && !std::is_same_v<U, std::nullopt_t> &&
                                                      !std::is_same_v<U, std::optional<T>>>>
    friend bool operator==(const Boxed& a, const U& b) {
        return a.m_value && *a.m_value == b;
    }

private:
    std::unique_ptr<T> m_value;
};

}  // namespace stvcc::ast
