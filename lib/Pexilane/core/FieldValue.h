// A typed field value over a variant of scalars, texts, maps and lists, shared on copy.
#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>
#include <variant>

#include "lib/Pexilane/core/Container.h"
#include "lib/Pexilane/core/FieldType.h"
#include "lib/Pexilane/utils/SafeString.h"

namespace Pexilane {

class DataMap;

template <typename T>
using SharedList = std::shared_ptr<tw::container<T>>;

// The state of a value that holds nothing; only arises transiently.
struct Valueless {};

// Alternative i is kind i: the field type is kind % 13, kinds 13 and up are lists.
using FieldVariant = std::variant<
    int8_t, int16_t, int32_t, int64_t, uint8_t, uint16_t, uint32_t, uint64_t, float,
    std::shared_ptr<SafeString>, EnumType, bool, std::shared_ptr<DataMap>,
    SharedList<int8_t>, SharedList<int16_t>, SharedList<int32_t>, SharedList<int64_t>,
    SharedList<uint8_t>, SharedList<uint16_t>, SharedList<uint32_t>, SharedList<uint64_t>,
    SharedList<float>, SharedList<SafeString>, SharedList<EnumType>, SharedList<bool>,
    SharedList<DataMap>, Valueless>;

inline constexpr unsigned KIND_COUNT = 26;
inline constexpr unsigned VALUELESS_KIND = 26;

template <typename T, typename Variant>
struct IsAlternativeOf;
template <typename T, typename... Ts>
struct IsAlternativeOf<T, std::variant<Ts...>> : std::bool_constant<(std::is_same_v<T, Ts> || ...)> {};

template <typename T>
inline constexpr bool IS_FIELD_ALTERNATIVE = IsAlternativeOf<std::decay_t<T>, FieldVariant>::value;

// A typed field value. Texts, maps and lists are shared handles: copies share them.
class FieldValue {
public:
    FieldValue() = default;

    template <typename T, typename = std::enable_if_t<IS_FIELD_ALTERNATIVE<T>>>
    FieldValue(T&& value) : value_(std::in_place_type<std::decay_t<T>>, std::forward<T>(value)) {}  // NOLINT

    template <typename T, typename = std::enable_if_t<IS_FIELD_ALTERNATIVE<T>>>
    FieldValue& operator=(T&& value) {
        value_.template emplace<std::decay_t<T>>(std::forward<T>(value));
        return *this;
    }

    FieldValue& operator=(SafeString&& text);

    static FieldValue valueless() {
        FieldValue v;
        v.value_ = Valueless{};
        return v;
    }

    unsigned kind() const { return static_cast<unsigned>(value_.index()); }
    bool isValueless() const { return kind() == VALUELESS_KIND; }
    bool isRepeated() const { return kind() >= FIELD_TYPE_COUNT && kind() < VALUELESS_KIND; }

    template <typename T>
    T* get() { return std::get_if<T>(&value_); }
    template <typename T>
    const T* get() const { return std::get_if<T>(&value_); }

    const FieldVariant& variant() const { return value_; }

    // Throws std::logic_error for a valueless value.
    uint32_t crc() const;

private:
    FieldVariant value_;
};

// The field type of a value's kind; throws std::logic_error for a valueless value.
FieldType getFieldType(const FieldValue& value);

} // namespace Pexilane
