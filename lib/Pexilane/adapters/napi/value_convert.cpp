// Converts between JavaScript values and field values, data maps and metas, and builds result envelopes.
#include "lib/Pexilane/adapters/napi/value_convert.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "lib/Pexilane/utils/Crc32.h"
#include "lib/Pexilane/utils/Uuid.h"

namespace pexilane_napi {

using Pexilane::DataMap;
using Pexilane::EnumType;
using Pexilane::FieldType;
using Pexilane::FieldValue;
using Pexilane::Meta;
using Pexilane::MetaField;
using Pexilane::SafeString;
using Pexilane::SharedList;

namespace {

// Carries values across the JavaScript boundary in both directions, steered by the field type, the
// repeated flag and, for datamaps, a nested meta. Inward, a value is converted into a temporary
// and handed over once it has fully succeeded; objects and nested datamaps recurse through the
// same merge. Outward, a value is written to the ValueTree first and a following set call attaches
// it to the enclosing object or array, so the order of these calls matters. Blocks read in place
// take a second outward path, a flat sequence of items without keys, where position alone tells
// what an item means.
constexpr const char* TYPE_NAMES[Pexilane::FIELD_TYPE_COUNT] = {
    "int8", "int16", "int32", "int64", "uint8", "uint16", "uint32",
    "uint64", "float", "string", "enum", "bool", "datamap",
};

// Both powers of two are exact as doubles, while INT64_MAX and UINT64_MAX are not and would round
// up to them. They therefore serve as exclusive upper bounds.
constexpr double TWO_POW_63 = 9223372036854775808.0;
constexpr double TWO_POW_64 = 18446744073709551616.0;

// Functions count too, since a JavaScript function can carry properties like an object.
bool isObjectLike(const Napi::Value& value) { return value.IsObject() || value.IsFunction(); }

// An integer of type T from a BigInt (exact) or an integral Number, within [min, max].
template <typename T>
bool readInteger(const Napi::Value& value, T min, T max, T& out) {
    T v = 0;
    if (value.IsBigInt()) {
        bool lossless = false;
        const auto big = value.As<Napi::BigInt>();
        v = std::is_signed_v<T> ? static_cast<T>(big.Int64Value(&lossless)) : static_cast<T>(big.Uint64Value(&lossless));
        // A BigInt that does not fit is refused instead of wrapped: -1n read as unsigned would
        // otherwise become 18446744073709551615.
        if (!lossless) {
            return false;
        }
    } else if (value.IsNumber()) {
        const double d = value.As<Napi::Number>().DoubleValue();
        const double low = std::is_signed_v<T> ? -TWO_POW_63 : 0.0;
        // For a signed T, -2^63 is accepted and 2^63 is refused, because the largest int64 is one
        // less.
        const double high = std::is_signed_v<T> ? TWO_POW_63 : TWO_POW_64;
        // Range first: converting a double outside the 64-bit range to an integer is undefined.
        if (!std::isfinite(d) || d != std::trunc(d) || d < low || d >= high) {
            return false;
        }
        v = static_cast<T>(d);
    } else {
        return false;
    }
    // The steps above guarantee just a 64-bit fit; the field's own range is applied here. For a
    // uint8 field, 300 gets this far and is refused against 255.
    if (v < min || v > max) {
        return false;
    }
    out = v;
    return true;
}

// Works at 64 bits whatever the field width; the caller passes the narrow limits and may then cast
// down without changing the value.
bool readSigned(const Napi::Value& value, int64_t min, int64_t max, int64_t& out) {
    return readInteger<int64_t>(value, min, max, out);
}

// The lower bound is fixed at 0, so negative Numbers and BigInts fail for all unsigned widths.
bool readUnsigned(const Napi::Value& value, uint64_t max, uint64_t& out) {
    return readInteger<uint64_t>(value, 0, max, out);
}

// The caller must have checked IsString first, as the cast to Napi::String does not convert other
// types.
SafeString textOf(const Napi::Value& value) {
    const std::string utf8 = value.As<Napi::String>().Utf8Value();
    return SafeString(utf8.c_str());  // a NUL inside ends the text
}

// Converts one value without JavaScript coercion: the string "5" is refused for a number field,
// and 1 for a bool field. `out` is assigned after the check has passed, so a refusal leaves it as
// it was.
bool napiToScalar(Napi::Env env, const Napi::Value& value, FieldType type, FieldValue& out, const Meta* nested) {
    int64_t s = 0;
    uint64_t u = 0;
    switch (type) {
    case FieldType::Int8:
        if (!readSigned(value, INT8_MIN, INT8_MAX, s)) return false;
        out = static_cast<int8_t>(s);
        return true;
    case FieldType::Int16:
        if (!readSigned(value, INT16_MIN, INT16_MAX, s)) return false;
        out = static_cast<int16_t>(s);
        return true;
    case FieldType::Int32:
        if (!readSigned(value, INT32_MIN, INT32_MAX, s)) return false;
        out = static_cast<int32_t>(s);
        return true;
    case FieldType::Int64:
        if (!readSigned(value, INT64_MIN, INT64_MAX, s)) return false;
        out = s;
        return true;
    case FieldType::UInt8:
        if (!readUnsigned(value, UINT8_MAX, u)) return false;
        out = static_cast<uint8_t>(u);
        return true;
    case FieldType::UInt16:
        if (!readUnsigned(value, UINT16_MAX, u)) return false;
        out = static_cast<uint16_t>(u);
        return true;
    case FieldType::UInt32:
        if (!readUnsigned(value, UINT32_MAX, u)) return false;
        out = static_cast<uint32_t>(u);
        return true;
    case FieldType::UInt64:
        if (!readUnsigned(value, UINT64_MAX, u)) return false;
        out = u;
        return true;
    case FieldType::Float:
        if (!value.IsNumber()) return false;
        // Narrowing to float can lose digits, so 0.1 comes back as roughly 0.10000000149. NaN and
        // the infinities pass, since just the JavaScript type is tested.
        out = static_cast<float>(value.As<Napi::Number>().DoubleValue());
        return true;
    case FieldType::String:
        if (!value.IsString()) return false;
        out = textOf(value);
        return true;
    case FieldType::Enum:
        // An enum arrives as its numeric code, 0 to 255; the field's declared entries are not
        // consulted here.
        if (!readUnsigned(value, UINT8_MAX, u)) return false;
        out = static_cast<EnumType>(u);
        return true;
    case FieldType::Bool:
        if (!value.IsBoolean()) return false;
        out = value.As<Napi::Boolean>().Value();
        return true;
    case FieldType::DataMap: {
        // Without the nested meta there is nothing to map property names to field types, so the
        // conversion has to fail.
        if (!isObjectLike(value) || nested == nullptr) return false;
        auto map = std::make_shared<DataMap>();
        if (!napiObjectToDataMap(env, value.As<Napi::Object>(), *nested, *map)) return false;
        out = std::move(map);
        return true;
    }
    }
    // Reached when `type` holds a number outside the enumerators.
    return false;
}

// A FieldValue holds strings and datamaps behind a shared_ptr, whereas a list stores them inline,
// hence the double dereference and the move. The scalar must have just been filled by napiToScalar
// for the matching type, because the pointers are not checked; its content is used up afterwards.
template <typename T>
T takeElement(FieldValue& scalar) {
    if constexpr (std::is_same_v<T, SafeString>) {
        return std::move(**scalar.get<std::shared_ptr<SafeString>>());
    } else if constexpr (std::is_same_v<T, DataMap>) {
        return std::move(**scalar.get<std::shared_ptr<DataMap>>());
    } else {
        return *scalar.get<T>();
    }
}

// Converts a whole array or nothing: the first element refused ends the call, and `out` receives
// the list after the last element. T must be the C++ type that napiToScalar stores for `type`.
template <typename T>
bool fillList(Napi::Env env, const Napi::Array& array, FieldType type, FieldValue& out, const Meta* nested) {
    const uint32_t length = array.Length();
    // Sized up front so elements can be assigned by index; an empty array yields a list of size 0,
    // not a null one.
    auto list = std::make_shared<tw::container<T>>(length);
    for (uint32_t i = 0; i < length; ++i) {
        FieldValue scalar;
        // A hole in the array reads as undefined, which napiToScalar refuses for every field type,
        // so sparse arrays fail.
        if (!napiToScalar(env, array.Get(i), type, scalar, nested)) {
            return false;
        }
        list->data[i] = takeElement<T>(scalar);
    }
    out = std::move(list);
    return true;
}

// Maps the runtime field type to the element type of the list. Typed arrays such as Uint8Array are
// refused, because IsArray holds just for real JavaScript arrays.
bool napiToRepeated(Napi::Env env, const Napi::Value& value, FieldType type, FieldValue& out, const Meta* nested) {
    if (!value.IsArray()) {
        return false;
    }
    const auto array = value.As<Napi::Array>();
    switch (type) {
    case FieldType::Int8: return fillList<int8_t>(env, array, type, out, nested);
    case FieldType::Int16: return fillList<int16_t>(env, array, type, out, nested);
    case FieldType::Int32: return fillList<int32_t>(env, array, type, out, nested);
    case FieldType::Int64: return fillList<int64_t>(env, array, type, out, nested);
    case FieldType::UInt8: return fillList<uint8_t>(env, array, type, out, nested);
    case FieldType::UInt16: return fillList<uint16_t>(env, array, type, out, nested);
    case FieldType::UInt32: return fillList<uint32_t>(env, array, type, out, nested);
    case FieldType::UInt64: return fillList<uint64_t>(env, array, type, out, nested);
    case FieldType::Float: return fillList<float>(env, array, type, out, nested);
    case FieldType::String: return fillList<SafeString>(env, array, type, out, nested);
    case FieldType::Enum: return fillList<EnumType>(env, array, type, out, nested);
    case FieldType::Bool: return fillList<bool>(env, array, type, out, nested);
    case FieldType::DataMap:
        // Tested before the loop so that an empty array fails as well; with no elements, the same
        // test in napiToScalar would never run.
        if (nested == nullptr) {
            return false;
        }
        return fillList<DataMap>(env, array, type, out, nested);
    }
    return false;
}

// Keeps a missing text apart from an empty one: a null pointer becomes null, a text of length 0
// becomes "".
void writeText(ValueTree& out, const SafeString& text) {
    if (text.raw() == nullptr) {
        out.null();
        return;
    }
    out.text(text.raw(), text.length());
}

// 64-bit integers go out as BigInt because a Number is exact only up to 2^53: 9007199254740993
// would arrive as 9007199254740992.
void writeBigInt(ValueTree& out, Napi::Env env, int64_t value) { out.value(Napi::BigInt::New(env, value)); }
void writeBigInt(ValueTree& out, Napi::Env env, uint64_t value) { out.value(Napi::BigInt::New(env, value)); }

// The getters are dereferenced unchecked, so the stored kind must match `type`. fieldValueToNapi
// compares the two before calling.
void writeScalar(ValueTree& out, Napi::Env env, const FieldValue& value, FieldType type, const Meta* nested) {
    switch (type) {
    case FieldType::Int8: out.number(*value.get<int8_t>()); return;
    case FieldType::Int16: out.number(*value.get<int16_t>()); return;
    case FieldType::Int32: out.number(*value.get<int32_t>()); return;
    case FieldType::Int64: writeBigInt(out, env, *value.get<int64_t>()); return;
    case FieldType::UInt8: out.number(*value.get<uint8_t>()); return;
    case FieldType::UInt16: out.number(*value.get<uint16_t>()); return;
    case FieldType::UInt32: out.number(*value.get<uint32_t>()); return;
    case FieldType::UInt64: writeBigInt(out, env, *value.get<uint64_t>()); return;
    case FieldType::Float: out.number(*value.get<float>()); return;
    case FieldType::String: {
        const auto& text = *value.get<std::shared_ptr<SafeString>>();
        // The kind can match while the shared pointer inside is still null, so it needs its own
        // test.
        if (text) {
            writeText(out, *text);
        } else {
            out.null();
        }
        return;
    }
    case FieldType::Enum: out.number(static_cast<uint8_t>(*value.get<EnumType>())); return;
    case FieldType::Bool: out.boolean(*value.get<bool>()); return;
    case FieldType::DataMap: {
        const auto& map = *value.get<std::shared_ptr<DataMap>>();
        // A datamap that is missing, or that has no meta to name its fields, becomes an empty
        // object rather than null.
        if (nested == nullptr || !map) {
            out.object();
            return;
        }
        dataMapToObject(out, env, *nested, *map);
        return;
    }
    }
    out.null();
}

// Numbers go over as one typed array; everything else element by element.
template <typename T>
void writeNumberList(ValueTree& out, const SharedList<T>& list) {
    if (!list) {
        out.emptyArray();
        return;
    }
    // Widening to double is exact for the element types sent here: integers of up to 32 bits,
    // floats and enum codes. The 64-bit lists must not take this route.
    std::vector<double> numbers(list->size);
    for (size_t i = 0; i < list->size; ++i) {
        // Going through uint8_t keeps enum codes unsigned, so 200 stays 200.
        if constexpr (std::is_same_v<T, EnumType>) {
            numbers[i] = static_cast<uint8_t>(list->data[i]);
        } else {
            numbers[i] = static_cast<double>(list->data[i]);
        }
    }
    out.numberList(numbers.data(), numbers.size());
}

// `write` must produce exactly one value per call, because the setElement that follows attaches
// that value to the array opened before the loop. A null list becomes an empty array.
template <typename T, typename Write>
void writeList(ValueTree& out, const SharedList<T>& list, Write write) {
    if (!list) {
        out.emptyArray();
        return;
    }
    out.array(list->size);
    for (size_t i = 0; i < list->size; ++i) {
        write(list->data[i]);
        out.setElement();
    }
}

// As in writeScalar, the stored kind must already match the type and the repeated flag. The 64-bit
// lists are written element by element so that they can be BigInts.
void writeRepeated(ValueTree& out, Napi::Env env, const FieldValue& value, FieldType type, const Meta* nested) {
    switch (type) {
    case FieldType::Int8: writeNumberList(out, *value.get<SharedList<int8_t>>()); return;
    case FieldType::Int16: writeNumberList(out, *value.get<SharedList<int16_t>>()); return;
    case FieldType::Int32: writeNumberList(out, *value.get<SharedList<int32_t>>()); return;
    case FieldType::UInt8: writeNumberList(out, *value.get<SharedList<uint8_t>>()); return;
    case FieldType::UInt16: writeNumberList(out, *value.get<SharedList<uint16_t>>()); return;
    case FieldType::UInt32: writeNumberList(out, *value.get<SharedList<uint32_t>>()); return;
    case FieldType::Float: writeNumberList(out, *value.get<SharedList<float>>()); return;
    case FieldType::Int64:
        writeList(out, *value.get<SharedList<int64_t>>(), [&](int64_t v) { writeBigInt(out, env, v); });
        return;
    case FieldType::UInt64:
        writeList(out, *value.get<SharedList<uint64_t>>(), [&](uint64_t v) { writeBigInt(out, env, v); });
        return;
    case FieldType::String:
        writeList(out, *value.get<SharedList<SafeString>>(), [&](const SafeString& t) { writeText(out, t); });
        return;
    case FieldType::Enum: writeNumberList(out, *value.get<SharedList<EnumType>>()); return;
    case FieldType::Bool: {
        const auto& list = *value.get<SharedList<bool>>();
        if (!list) {
            out.emptyArray();
            return;
        }
        // Bytes are used because std::vector<bool> packs its bits and has no data() pointer to
        // pass on.
        std::vector<uint8_t> flags(list->size);
        for (size_t i = 0; i < list->size; ++i) {
            flags[i] = list->data[i] ? 1 : 0;
        }
        out.booleanList(flags.data(), flags.size());
        return;
    }
    case FieldType::DataMap:
        writeList(out, *value.get<SharedList<DataMap>>(), [&](const DataMap& map) {
            // Without a nested meta each map still yields an empty object, so the array keeps the
            // length of the list.
            if (nested == nullptr) {
                out.object();
            } else {
                dataMapToObject(out, env, *nested, map);
            }
        });
        return;
    }
    out.null();
}

// One value of a block read in place, as an item of the compact description.
void writeFlatItem(ValueTree& out, Napi::Env env, FieldType type, const Pexilane::FlatValue& value) {
    switch (type) {
    // The value sits in the low bits, and the cast to the field's own width restores its sign: low
    // byte 0xFF becomes -1 here and 255 for uint8.
    case FieldType::Int8: out.integerItem(static_cast<int8_t>(value.bits)); return;
    case FieldType::Int16: out.integerItem(static_cast<int16_t>(value.bits)); return;
    case FieldType::Int32: out.integerItem(static_cast<int32_t>(value.bits)); return;
    case FieldType::Int64: out.valueItem(Napi::BigInt::New(env, static_cast<int64_t>(value.bits))); return;
    case FieldType::UInt8: out.countItem(static_cast<uint8_t>(value.bits)); return;
    case FieldType::UInt16: out.countItem(static_cast<uint16_t>(value.bits)); return;
    case FieldType::UInt32: out.countItem(static_cast<uint32_t>(value.bits)); return;
    case FieldType::UInt64: out.valueItem(Napi::BigInt::New(env, value.bits)); return;
    case FieldType::Float: {
        const auto bits = static_cast<uint32_t>(value.bits);
        float real = 0;
        // Reinterprets the bit pattern instead of converting the number: 0x3F800000 becomes 1.0,
        // where a cast would give 1065353216.
        std::memcpy(&real, &bits, sizeof real);
        out.numberItem(real);
        return;
    }
    case FieldType::String: out.textItem(value.text.data(), value.text.size()); return;
    case FieldType::Enum: out.countItem(static_cast<uint8_t>(value.bits)); return;
    case FieldType::Bool: out.booleanItem(value.bits != 0); return;
    case FieldType::DataMap: break;
    }
    // A datamap has neither a bit pattern nor a text to write, so blocks containing one must not
    // be described this way. Type codes outside the enumerators end here too.
    throw std::logic_error("no plain value of a datamap field");
}

} // namespace

// Success envelope; callers tell it from the one built by Err by the `ok` flag, then read `value`
// or `error`.
Napi::Object Ok(Napi::Env env, Napi::Value value) {
    Napi::Object result = Napi::Object::New(env);
    result.Set("ok", true);
    result.Set("value", value);
    return result;
}

// A negative blockIndex means that no block is concerned, since 0 is a valid index. An offset of 0
// counts as not given and is left out of the error object.
Napi::Object Err(Napi::Env env, const char* code, const std::string& message, int32_t blockIndex, size_t offset) {
    Napi::Object error = Napi::Object::New(env);
    error.Set("code", code);
    error.Set("message", message);
    if (blockIndex >= 0) {
        error.Set("blockIndex", blockIndex);
    }
    if (offset != 0) {
        error.Set("offset", static_cast<double>(offset));
    }
    Napi::Object result = Napi::Object::New(env);
    result.Set("ok", false);
    result.Set("error", error);
    return result;
}

// Copies the bytes, because the buffer's memory belongs to the JavaScript heap and may change or
// be collected later. `out` is replaced only on success.
bool bufferToByteArray(Napi::Value value, Pexilane::ByteArray& out) {
    if (!value.IsBuffer()) {
        return false;
    }
    void* data = nullptr;
    size_t length = 0;
    if (napi_get_buffer_info(value.Env(), value, &data, &length) != napi_ok) {
        return false;
    }
    Pexilane::ByteArray copy;
    // An empty buffer may report a null data pointer, which memcpy must not be given even for
    // length 0.
    if (length > 0) {
        copy.resize(length);
        std::memcpy(copy.data, data, length);
    }
    out = std::move(copy);
    return true;
}

// The JavaScript buffer gets its own copy, so `bytes` may be released as soon as this returns.
Napi::Buffer<uint8_t> byteArrayToBuffer(Napi::Env env, const Pexilane::ByteArray& bytes) {
    return Napi::Buffer<uint8_t>::Copy(env, bytes.data, bytes.size);
}

// Writes 36 characters without a terminator, so users must pass the size along. Dashes go in
// before bytes 4, 6, 8 and 10, which puts them at positions 8, 13, 18 and 23.
UuidText uuidCanonical(const uint8_t* bytes) {
    static const char digits[] = "0123456789abcdef";
    UuidText text{};
    size_t at = 0;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            text[at++] = '-';
        }
        // High half first: 0xA7 gives "a" and then "7".
        text[at++] = digits[bytes[i] >> 4];
        text[at++] = digits[bytes[i] & 0x0F];
    }
    return text;
}

// The numeric value of the type indexes TYPE_NAMES, so the table must keep the order of the
// enumerators.
const char* fieldTypeToString(FieldType type) {
    const auto code = static_cast<uint8_t>(type);
    return code < Pexilane::FIELD_TYPE_COUNT ? TYPE_NAMES[code] : "unknown";
}

// Inverse of fieldTypeToString by linear search. The match is exact and case-sensitive, and `out`
// stays untouched for an unknown name.
bool parseFieldType(const std::string& name, FieldType& out) {
    for (uint8_t code = 0; code < Pexilane::FIELD_TYPE_COUNT; ++code) {
        if (name == TYPE_NAMES[code]) {
            out = static_cast<FieldType>(code);
            return true;
        }
    }
    return false;
}

// Null and undefined are refused for all types, including repeated ones. The result is built in a
// temporary, so a failed conversion leaves `out` with its former value.
bool napiToFieldValue(Napi::Env env, Napi::Value value, FieldType type, bool repeated, FieldValue& out,
                      const Meta* nested) {
    if (value.IsNull() || value.IsUndefined()) {
        return false;
    }
    FieldValue converted;
    const bool ok = repeated ? napiToRepeated(env, value, type, converted, nested)
                             : napiToScalar(env, value, type, converted, nested);
    if (ok) {
        out = std::move(converted);
    }
    return ok;
}

// Copies the properties the meta knows into `out`, in the order of the object's property names.
// Unknown names and meta-held fields are passed over without an error. The first failure stops the
// loop and names the property in `failedField`; entries merged before it remain in `out`.
MergeFailure mergeObjectIntoDataMap(Napi::Env env, Napi::Object object, const Meta& meta, DataMap& out,
                                    std::string& failedField) {
    const Napi::Array names = object.GetPropertyNames();
    for (uint32_t i = 0; i < names.Length(); ++i) {
        const Napi::Value name = names.Get(i);
        if (!name.IsString()) {
            continue;
        }
        const std::string key = name.As<Napi::String>().Utf8Value();
        const MetaField* field = meta.field(key.c_str());
        if (field == nullptr || field->isMetaHeld()) {
            continue;
        }
        const Napi::Value value = object.Get(name);
        // Null and undefined mean "not given": a value already in `out` stays, so a merge cannot
        // clear a field.
        if (value.IsNull() || value.IsUndefined()) {
            continue;
        }
        FieldValue converted;
        if (!napiToFieldValue(env, value, field->type, field->isRepeated(), converted, field->meta.get())) {
            failedField = key;
            return MergeFailure::Conversion;
        }
        // Stored under the name held by the meta, the same one dataMapToObject later looks up.
        if (!out.insert_or_assign(field->name.raw(), converted)) {
            failedField = key;
            return MergeFailure::Insertion;
        }
    }
    return MergeFailure::None;
}

// Closes the recursion with napiToScalar for nested datamaps. The inner field name is dropped, so
// for {a: {b: bad}} the outer merge reports "a".
bool napiObjectToDataMap(Napi::Env env, Napi::Object object, const Meta& meta, DataMap& out) {
    std::string failedField;
    return mergeObjectIntoDataMap(env, object, meta, out, failedField) == MergeFailure::None;
}

void fieldValueToNapi(ValueTree& out, Napi::Env env, const FieldValue& value, FieldType type, bool repeated,
                      const Meta* nested) {
    // Checked before the kind is computed, because an out-of-range scalar type could match a list
    // kind: with 13 types, code 15 would pass for a repeated int32.
    const auto code = static_cast<unsigned>(type);
    if (code >= Pexilane::FIELD_TYPE_COUNT) {
        out.null();
        return;
    }
    // Kinds number the single values first and the lists after them in the same order: int32 is 2
    // and a repeated int32 is 2 + 13 = 15.
    const unsigned expectedKind = code + (repeated ? Pexilane::FIELD_TYPE_COUNT : 0);
    if (value.kind() != expectedKind) {
        const bool emptyArray = repeated && (type == FieldType::Int64 || type == FieldType::UInt64 ||
                                             type == FieldType::DataMap);
        if (emptyArray) {
            out.emptyArray();
        } else if (type == FieldType::DataMap) {
            out.object();
        } else {
            out.null();
        }
        return;
    }
    if (repeated) {
        writeRepeated(out, env, value, type, nested);
    } else {
        writeScalar(out, env, value, type, nested);
    }
}

// Follows the entries actually present, so fields without a value get no property. Entries whose
// key the meta does not know are left out.
void dataMapToObject(ValueTree& out, Napi::Env env, const Meta& meta, const DataMap& values) {
    out.object();
    for (const DataMap::Entry& entry : values) {
        const MetaField* field = meta.field(entry.key.raw());
        if (field == nullptr) {
            continue;
        }
        fieldValueToNapi(out, env, entry.value, field->type, field->isRepeated(), field->meta.get());
        // Attaches the value just written, so it has to come directly after fieldValueToNapi.
        out.setFieldName(field->name.raw());
    }
}

// Describes the meta as a name and a list of fields, calling itself for fields that carry a nested
// meta. Each value is written before the key that attaches it.
void metaToDTO(ValueTree& out, Napi::Env env, const Meta& meta) {
    out.object();
    out.text(meta.name().raw() != nullptr ? meta.name().raw() : "");
    out.set(Key::Name);
    out.array(meta.fields().size());
    for (const MetaField& field : meta.fields()) {
        out.object();
        // A missing name becomes an empty string, so the property holds a string in either case.
        if (field.name.raw() != nullptr) {
            out.fieldName(field.name.raw());
        } else {
            out.text("");
        }
        out.set(Key::Name);
        out.typeName(static_cast<uint8_t>(field.type));
        out.set(Key::Type);
        out.boolean(field.isRepeated());
        out.set(Key::Repeated);
        out.boolean(field.isMetaHeld());
        out.set(Key::IsMeta);
        // The mapping is left out for fields without entries; where present, it leads from option
        // name to numeric code.
        if (!field.entries.empty()) {
            out.object();
            for (const Pexilane::EnumEntry& option : field.entries) {
                out.number(option.code);
                out.set(option.name.raw() != nullptr ? option.name.raw() : "");
            }
            out.set(Key::EnumMapping);
        }
        if (field.meta) {
            metaToDTO(out, env, *field.meta);
            out.set(Key::Nested);
        }
        // Attaches the finished field object to the array opened before the loop, after all of its
        // own keys have been set.
        out.setElement();
    }
    out.set(Key::Fields);
}

// Builds the full description of one block from its decoded meta and values plus its raw bytes.
// UUID, instance and descriptor are optional: their keys are left out when the field is missing or
// has an unsuitable type.
void metaBlockToDTO(ValueTree& out, Napi::Env env, const Meta& meta, const DataMap& values, const uint8_t* block,
                    size_t length) {
    out.object();
    FieldValue held;
    if (meta.getMetaValue("__uuid", held)) {
        const auto* text = held.get<std::shared_ptr<SafeString>>();
        if (text != nullptr && *text && (*text)->raw() != nullptr) {
            const Pexilane::Uuid uuid((*text)->raw());
            // The text is written in canonical form rather than as stored, together with the 16
            // bytes it stands for. An unparsable UUID leaves out both keys.
            if (uuid.isValid()) {
                const UuidText canonical = uuidCanonical(uuid.data());
                out.text(canonical.data(), canonical.size());
                out.set(Key::Uuid);
                out.bytes(uuid.data(), 16);
                out.set(Key::UuidRawBytes);
            }
        }
    }
    if (meta.getMetaValue("__instance", held)) {
        // The stored width varies, so the three unsigned types are tried in turn; other types
        // leave the key out.
        if (const auto* v = held.get<uint8_t>()) {
            out.number(*v);
            out.set(Key::Instance);
        } else if (const auto* v16 = held.get<uint16_t>()) {
            out.number(*v16);
            out.set(Key::Instance);
        } else if (const auto* v32 = held.get<uint32_t>()) {
            out.number(*v32);
            out.set(Key::Instance);
        }
    }
    // The short circuit gives "__uuidDescr" precedence: "descriptor_uuid" is looked up only when
    // the first is absent, so it cannot overwrite `held`.
    const bool hasDescriptor = meta.getMetaValue("__uuidDescr", held) || meta.getMetaValue("descriptor_uuid", held);
    if (hasDescriptor) {
        const auto* text = held.get<std::shared_ptr<SafeString>>();
        if (text != nullptr && *text && (*text)->raw() != nullptr) {
            writeText(out, **text);
            out.set(Key::DescriptorUuid);
        }
    }
    metaToDTO(out, env, meta);
    out.set(Key::Meta);
    dataMapToObject(out, env, meta, values);
    out.set(Key::Values);
    out.object();
    for (const MetaField& field : meta.fields()) {
        // Only values kept in the meta itself belong here; a meta-held field without one gets no
        // property.
        if (field.isMetaHeld() && field.value) {
            fieldValueToNapi(out, env, *field.value, field.type, field.isRepeated(), field.meta.get());
            out.setFieldName(field.name.raw());
        }
    }
    out.set(Key::MetaValues);
    // Opens a small object for size and checksum. Setting Key::Raw closes it onto the block
    // description, so the raw bytes that follow become a property of the description, not of this
    // object.
    out.object();
    out.number(static_cast<double>(length));
    out.set(Key::Size);
    out.number(Pexilane::CRC32::crc(block, length));
    out.set(Key::Crc32);
    out.set(Key::Raw);
    out.bytes(block, length);
    out.set(Key::RawBytes);
    out.forgetFieldNames();   // the caller may free this meta and decode the next at the same address
}

} // namespace pexilane_napi

namespace pexilane_napi {

namespace {

// The value of each lower-case hex digit; 0xFF for every other character.
constexpr std::array<uint8_t, 256> LOWER_HEX_DIGITS = [] {
    std::array<uint8_t, 256> digits{};
    // Zero cannot mark an invalid character, because it is the value of the digit "0".
    digits.fill(0xFF);
    for (int i = 0; i < 16; ++i) {
        digits[static_cast<unsigned char>("0123456789abcdef"[i])] = static_cast<uint8_t>(i);
    }
    return digits;
}();

// The bytes of a UUID text that is already canonical (lower-case hex, dashes in their four
// places), as stored UUIDs nearly always are; false for any other text.
bool readCanonicalUuid(std::string_view text, uint8_t* bytes) {
    // The size is tested first, which keeps the fixed positions read here and in the loop inside
    // the text.
    if (text.size() != std::tuple_size_v<UuidText> || text[8] != '-' || text[13] != '-' || text[18] != '-' ||
        text[23] != '-') {
        return false;
    }
    // Position of the high digit of each byte, stepping over the dashes: byte 3 starts at 6, byte
    // 4 at 9, since 8 is a dash.
    static constexpr uint8_t FIRST_DIGITS[16] = {0, 2, 4, 6, 9, 11, 14, 16, 19, 21, 24, 26, 28, 30, 32, 34};
    unsigned invalid = 0;
    for (int i = 0; i < 16; ++i) {
        // The cast to unsigned char keeps characters above 0x7F from becoming negative indexes.
        const uint8_t high = LOWER_HEX_DIGITS[static_cast<unsigned char>(text[FIRST_DIGITS[i]])];
        const uint8_t low = LOWER_HEX_DIGITS[static_cast<unsigned char>(text[FIRST_DIGITS[i] + 1])];
        // Gathers all lookups so that one test after the loop is enough: digits are at most 15 and
        // cannot set a higher bit, while a single 0xFF lifts the result to 16 or more. `bytes` is
        // therefore filled even when the answer is false.
        invalid |= high | low;
        bytes[i] = static_cast<uint8_t>(high << 4 | low);
    }
    return invalid < 16;
}

// The meta-held fields a description names, found in one pass (the names of a block read in
// place are unique).
struct NamedMetaValues {
    // These point into the block's own field array, so the block must outlive this object. Null
    // means that no meta-held field has the name.
    const Pexilane::FlatField* uuid = nullptr;
    const Pexilane::FlatField* instance = nullptr;
    const Pexilane::FlatField* uuidDescr = nullptr;
    const Pexilane::FlatField* descriptorUuid = nullptr;

    explicit NamedMetaValues(const Pexilane::FlatBlock& block) {
        for (size_t i = 0; i < block.fieldCount; ++i) {
            const Pexilane::FlatField& field = block.fields[i];
            // An ordinary data field that happens to bear one of these names is not taken for the
            // meta value.
            if (!field.isMetaHeld()) {
                continue;
            }
            const std::string_view name = field.name;
            if (name == "__uuid") {
                uuid = &field;
            } else if (name == "__instance") {
                instance = &field;
            } else if (name == "__uuidDescr") {
                uuidDescr = &field;
            } else if (name == "descriptor_uuid") {
                descriptorUuid = &field;
            }
        }
    }
};

} // namespace

// Writes one block as a sequence of items without keys. A reader can follow it only because each
// optional part is announced by a flag and each run by a count, so an item added, dropped or moved
// here changes the meaning of everything after it.
void flatBlockToDTO(ValueTree& out, Napi::Env env, const Pexilane::FlatBlock& block) {
    using Pexilane::FlatField;
    constexpr uint8_t HAS_UUID = 1;
    constexpr uint8_t HAS_INSTANCE = 2;
    constexpr uint8_t HAS_DESCRIPTOR = 4;
    uint8_t present = 0;
    const NamedMetaValues named(block);

    const FlatField* uuidField = named.uuid;
    Pexilane::Uuid uuid;
    bool storedCanonical = false;
    // Only a text of 36 characters reads as a UUID.
    if (uuidField != nullptr && uuidField->type == FieldType::String &&
        uuidField->value.text.size() == std::tuple_size_v<UuidText>) {
        uint8_t bytes[16];
        storedCanonical = readCanonicalUuid(uuidField->value.text, bytes);
        if (storedCanonical) {
            // The bytes are already decoded, so the text need not be parsed again.
            uuid = Pexilane::Uuid(bytes);
        } else {
            // The stored text is a view without a terminator, so it is copied into a zero-filled
            // buffer one character longer before being parsed.
            char text[std::tuple_size_v<UuidText> + 1] = {};
            std::memcpy(text, uuidField->value.text.data(), uuidField->value.text.size());
            uuid = Pexilane::Uuid(text);
        }
        // A text of the right length can still fail to parse; the flag then stays clear and no
        // UUID items are written.
        present |= uuid.isValid() ? HAS_UUID : 0;
    }
    const FlatField* instance = named.instance;
    if (instance != nullptr && (instance->type == FieldType::UInt8 || instance->type == FieldType::UInt16 ||
                                instance->type == FieldType::UInt32)) {
        present |= HAS_INSTANCE;
    }
    // "__uuidDescr" wins over "descriptor_uuid" when both exist, as in metaBlockToDTO.
    const FlatField* descriptor = named.uuidDescr != nullptr ? named.uuidDescr : named.descriptorUuid;
    if (descriptor != nullptr && descriptor->type == FieldType::String) {
        present |= HAS_DESCRIPTOR;
    }

    // The flags come first because they tell the reader which of the next items to expect: UUID
    // text and bytes, then instance, then descriptor. With UUID and descriptor alone the value is
    // 1 + 4 = 5.
    out.block(present);
    // A stored UUID text that is already canonical is handed over once for both places.
    napi_value canonicalText = nullptr;
    if ((present & HAS_UUID) != 0) {
        if (storedCanonical) {
            canonicalText = out.string(uuidField->value.text.data(), uuidField->value.text.size());
            out.valueItem(canonicalText);
        } else {
            const UuidText canonical = uuidCanonical(uuid.data());
            out.valueItem(out.string(canonical.data(), canonical.size()));
        }
        out.bytesItem(uuid.data(), 16);
    }
    if ((present & HAS_INSTANCE) != 0) {
        writeFlatItem(out, env, instance->type, instance->value);
    }
    if ((present & HAS_DESCRIPTOR) != 0) {
        writeFlatItem(out, env, descriptor->type, descriptor->value);
    }

    out.textItem(block.name.data(), block.name.size());
    out.count(block.fieldCount);
    size_t metaValueCount = 0;
    for (size_t i = 0; i < block.fieldCount; ++i) {
        const FlatField& field = block.fields[i];
        out.nameItem(field.name.data(), field.name.size());
        out.code(static_cast<uint8_t>(field.type));
        // Bit 1 marks a repeated field, 2 a meta-held one and 4 one with enum entries: a repeated
        // field with entries gives 5. The entry count below is written only when bit 4 is set.
        out.code(((field.flags & Pexilane::FIELD_FLAG_REPEATED) != 0 ? 1 : 0) | (field.isMetaHeld() ? 2 : 0) |
                 (field.entryCount > 0 ? 4 : 0));
        if (field.entryCount > 0) {
            out.count(field.entryCount);
            block.forEachEntry(field, [&](std::string_view name, uint8_t code) {
                out.code(code);
                out.keyItem(name.data(), name.size());
            });
        }
        // Counted during this pass because the number has to be written ahead of the meta values
        // themselves.
        metaValueCount += field.isMetaHeld() ? 1 : 0;
    }

    out.count(block.valueCount);
    for (size_t i = 0; i < block.valueCount; ++i) {
        const uint16_t index = block.values[i].field;
        // Values refer to their field by its index in the list above, which saves repeating the
        // name and type.
        out.count(index);
        writeFlatItem(out, env, block.fields[index].type, block.values[i].value);
    }
    out.count(metaValueCount);
    for (size_t i = 0; i < block.fieldCount; ++i) {
        const FlatField& field = block.fields[i];
        if (field.isMetaHeld()) {
            out.count(i);
            // Comparing addresses works because `field` is a reference into the same array that
            // `uuidField` points into. The string made earlier is then reused instead of being
            // created twice.
            if (&field == uuidField && canonicalText != nullptr) {
                out.valueItem(canonicalText);
            } else {
                writeFlatItem(out, env, field.type, field.value);
            }
        }
    }
    // The tail has a fixed order: length, checksum over the same bytes, the bytes themselves, and
    // then the end of the block.
    out.countItem(block.length);
    out.countItem(Pexilane::CRC32::crc(block.bytes, block.length));
    out.bytesItem(block.bytes, block.length);
    out.endBlock();
}

} // namespace pexilane_napi
