// Writes the script text that registers one field on a descriptor, and the number and literal texts.
#include "qorcc/infrastructure/FieldDescriptorWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "qorcc/infrastructure/IncludeText.h"

namespace qorcc::infrastructure {

using domain::ConfigField;
using domain::FieldType;

namespace {

// Used in two places: as the element count of a repeated field with neither arraySize nor default
// list, and as the length of a byte array without maxLength.
constexpr std::int32_t kDefaultRepeatedCount = 8;
constexpr std::int32_t kDefaultStringLength = 16;

// Beyond the signed 64-bit range the value saturates; NaN gives 0.
std::int64_t truncateToInt64(double value) {
    // NaN is false in both comparisons below and would reach the cast, whose result is undefined
    // for it.
    if (std::isnan(value)) return 0;
    // The constant is rounded to 2 to the power 63 as a double, the first value that no longer
    // fits, so the comparison has to include equality. Values that pass both bounds are cut toward
    // zero: -2.7 gives -2.
    if (value >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
    if (value <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

// Decides which types the default branch of emitFieldOnDesc registers as integers; a type that is
// neither listed here nor has a case there produces no text.
bool isIntegerType(FieldType type) {
    return type == FieldType::INT8 || type == FieldType::INT16 || type == FieldType::INT32 ||
           type == FieldType::UINT8 || type == FieldType::UINT16 || type == FieldType::UINT32;
}

// The default's numeric list, whichever of the two numeric alternatives holds it.
struct NumericList {
    // Both pointers borrow from the field's defaultValue, so the field must outlive the list. They
    // come from one variant, so at most one is set; with neither, size() is 0 and real() and
    // integer() must not be called.
    const std::vector<std::int64_t>* integers = nullptr;
    const std::vector<double>* reals = nullptr;

    std::size_t size() const { return integers ? integers->size() : reals ? reals->size() : 0; }
    double real(std::size_t i) const { return integers ? static_cast<double>((*integers)[i]) : (*reals)[i]; }
    std::int64_t integer(std::size_t i) const { return integers ? (*integers)[i] : truncateToInt64((*reals)[i]); }
};

NumericList numericList(const ConfigField& field) {
    NumericList list;
    list.integers = std::get_if<std::vector<std::int64_t>>(&field.defaultValue);
    list.reals = std::get_if<std::vector<double>>(&field.defaultValue);
    return list;
}

// Elements of a repeated field: 8, the length of a non-empty default list, or arraySize.
std::int32_t repeatedCount(const ConfigField& field, std::size_t defaultLength) {
    // arraySize wins even over a longer default: size 3 with five defaults writes the first three,
    // and size 5 with two defaults makes the callers fill up the other three with zeros.
    if (field.arraySize) return *field.arraySize;
    if (defaultLength > 0) return static_cast<std::int32_t>(defaultLength);
    return kDefaultRepeatedCount;
}

// Calls elementText for each index from 0 to count - 1, so the callback must supply filler text
// past the end of its default list. With defaults 4 and 7 and a count of 3 an integer field gives
// 4, 7, 0. A count of zero or less gives an empty text.
template <typename ElementText>
std::string valueList(std::int32_t count, ElementText elementText) {
    std::string list;
    for (std::int32_t i = 0; i < count; ++i) {
        if (i > 0) list += ", ";
        list += elementText(static_cast<std::size_t>(i));
    }
    return list;
}

// A scalar Float default: integral values stay integers, which the float include converts
// on assignment; a scientific form is made a valid real literal.
std::string realValueText(const ConfigField& field) {
    if (const auto* integer = std::get_if<std::int64_t>(&field.defaultValue)) return std::to_string(*integer);
    if (const auto* real = std::get_if<double>(&field.defaultValue)) {
        const std::string text = formatNumber(*real);
        // The finite test is needed beside the search for e, because "nan" and "inf" hold no e;
        // rationalLiteral turns them into 0.0. So 2.5 stays 2.5, 3.0 is written as 3, and 1e16
        // becomes 1.0e16.
        return std::isfinite(*real) && text.find('e') == std::string::npos ? text : rationalLiteral(*real);
    }
    return "0.0";
}

std::int64_t integerValue(const ConfigField& field) {
    if (const auto* integer = std::get_if<std::int64_t>(&field.defaultValue)) return *integer;
    // A real default on an integer field is cut toward zero, not rounded: 2.9 gives 2.
    if (const auto* real = std::get_if<double>(&field.defaultValue)) return truncateToInt64(*real);
    return 0;
}

std::int64_t enumDefaultCode(const ConfigField& field) {
    // Only a default stored as an integer counts; a real, a text or a list gives code 0.
    const auto* integer = std::get_if<std::int64_t>(&field.defaultValue);
    return integer ? *integer : 0;
}

std::string quotedText(std::string_view text) {
    return "\"" + escapeStr(text) + "\"";
}

std::string enumOptionList(const ConfigField& field) {
    // Without options of its own the field gets this fixed pair, so the call has name and code
    // arguments in any case.
    if (field.enumOptions.empty()) return "\"AUTO\", 0, \"MANUAL\", 1";
    std::string list;
    for (const auto& [key, value] : field.enumOptions) {
        if (!list.empty()) list += ", ";
        // Options go into the call as alternating name and code, so options OFF with 0 and ON with
        // 1 give "OFF", 0, "ON", 1.
        list += quotedText(key) + ", " + std::to_string(value);
    }
    return list;
}

// Declares `<name>Array[count] = { values };` and returns the call's tail for it.
std::string emitArrayLocal(std::ostringstream& out, const std::string& indent, const ConfigField& field,
                           std::string_view declaredType, std::int32_t count, const std::string& values) {
    // The declaration goes to the output at once while the tail is only returned, so the array
    // stands above the call that uses it. The field name is written unquoted as part of a variable
    // name and must be valid there.
    emit(out, indent + "new " + std::string(declaredType) + field.name + "Array[" + std::to_string(count) + "] = { " +
                  values + " };");
    return ", bool:true, " + field.name + "Array, " + std::to_string(count);
}

std::string floatTail(std::ostringstream& out, const std::string& indent, const ConfigField& field) {
    if (!field.repeated) {
        // The scalar goes through a Float: local, so that an integer text such as 3 is converted
        // on assignment before the call receives the variable.
        emit(out, indent + "new Float:" + field.name + "Val = " + realValueText(field) + ";");
        return ", FLOAT, bool:false, " + field.name + "Val";
    }
    const NumericList list = numericList(field);
    const std::int32_t count = repeatedCount(field, list.size());
    // Array elements always go through rationalLiteral, so a default of 3 is written as 3.0 here,
    // unlike in the scalar form.
    const std::string values = valueList(count, [&](std::size_t i) {
        return i < list.size() ? rationalLiteral(list.real(i)) : std::string("0.0");
    });
    return ", FLOAT" + emitArrayLocal(out, indent, field, "Float:", count, values);
}

std::string stringTail(std::ostringstream& out, const std::string& indent, const ConfigField& field) {
    const auto* texts = std::get_if<std::vector<std::string>>(&field.defaultValue);
    if (!field.repeated) {
        const auto* text = std::get_if<std::string>(&field.defaultValue);
        // A single string needs no local: the literal goes straight into the call. A default that
        // is not a text gives an empty literal, and maxLength plays no part in this form.
        return ", STRING, bool:false, " + quotedText(text ? *text : std::string());
    }
    // Does not use repeatedCount: with neither arraySize nor a default list a string array has one
    // element, not eight.
    const std::int32_t count = field.arraySize ? *field.arraySize
                               : texts && !texts->empty() ? static_cast<std::int32_t>(texts->size())
                                                          : 1;
    const std::int32_t length = field.maxLength.value_or(kDefaultStringLength);
    // Rounds the length up to whole cells of four characters: 16 gives 4 and 17 gives 5. The sum
    // is made in 64 bits, so adding 3 cannot overflow for the largest length.
    const std::int64_t cells = (std::int64_t{length} + 3) / 4;
    const std::string values = valueList(count, [&](std::size_t i) {
        return texts && i < texts->size() ? quotedText((*texts)[i]) : std::string("\"\"");
    });
    // The length stands in braces, Pawn's form for a packed dimension, and the values in square
    // brackets, so emitArrayLocal with its plain form does not fit here.
    emit(out, indent + "new " + field.name + "Array[" + std::to_string(count) + "]{" + std::to_string(length) +
                  "} = [ " + values + " ];");
    return ", STRING, bool:true, " + field.name + "Array, " + std::to_string(count) + ", " + std::to_string(cells);
}

std::string byteArrayTail(std::ostringstream& out, const std::string& indent, const ConfigField& field) {
    const NumericList list = numericList(field);
    // The size of a byte array comes from maxLength; arraySize and repeated are not consulted, and
    // the field is registered as an array in any case.
    const std::int32_t count = field.maxLength.value_or(kDefaultRepeatedCount);
    // A non-empty default is written at its own length, and only the zero filler follows count.
    // With maxLength 4 and no default the list is 0, 0, 0, 0.
    const std::string values =
        list.size() > 0 ? valueList(static_cast<std::int32_t>(list.size()), [&](std::size_t i) { return std::to_string(list.integer(i)); })
                        : valueList(count, [](std::size_t) { return std::string("0"); });
    return ", UINT8" + emitArrayLocal(out, indent, field, "", count, values);
}

std::string integerTail(std::ostringstream& out, const std::string& indent, const ConfigField& field) {
    const std::string define(deviceTypeDefine(field.type));
    // Integer scalars need no local, so this form writes nothing to the output and only returns
    // the rest of the call.
    if (!field.repeated) return ", " + define + ", bool:false, " + std::to_string(integerValue(field));
    const NumericList list = numericList(field);
    const std::int32_t count = repeatedCount(field, list.size());
    const std::string values = valueList(count, [&](std::size_t i) {
        return i < list.size() ? std::to_string(list.integer(i)) : std::string("0");
    });
    return ", " + define + emitArrayLocal(out, indent, field, "", count, values);
}

std::string boolTail(std::ostringstream& out, const std::string& indent, const ConfigField& field) {
    if (!field.repeated) {
        // The scalar form looks only at an integer default: any non-zero value gives 1, and a
        // default held in another form gives 0.
        const auto* integer = std::get_if<std::int64_t>(&field.defaultValue);
        return std::string(", BOOL, bool:false, ") + (integer && *integer != 0 ? "1" : "0");
    }
    const NumericList list = numericList(field);
    const std::int32_t count = repeatedCount(field, list.size());
    const std::string values = valueList(count, [&](std::size_t i) {
        // Compares as a real rather than through integer(), which would cut 0.5 to 0 and turn a
        // non-zero default into false.
        return std::string(i < list.size() && list.real(i) != 0 ? "1" : "0");
    });
    return ", BOOL" + emitArrayLocal(out, indent, field, "", count, values);
}

std::string dataMapTail(std::ostringstream& out, std::string_view callName, const std::string& indent,
                        const ConfigField& field) {
    const std::string nestedDesc = field.name + "Desc";
    // The nested descriptor is declared, created and filled completely before the parent's call is
    // written, because that call takes it as an argument. For a field named limits the variable is
    // limitsDesc.
    emit(out, indent + "new " + nestedDesc + ";");
    emit(out, indent + "DataMapNew(" + nestedDesc + ");");
    for (const ConfigField& nested : sortedByIdx(field.nestedFields)) {
        // Recursion through emitFieldOnDesc lets data maps nest to any depth. The same callName is
        // used on each level, and only the descriptor changes.
        emitFieldOnDesc(out, callName, nestedDesc, indent, nested);
    }
    if (!field.repeated) return ", DATAMAP, bool:false, " + nestedDesc;
    return ", DATAMAP, bool:true, " + nestedDesc + ", " + std::to_string(field.arraySize.value_or(1));
}

}  // namespace

void emitFieldOnDesc(std::ostringstream& out, std::string_view callName, const std::string& descName,
                     const std::string& indent, const ConfigField& field) {
    // The tail functions also write any locals to the output, so the switch must run before the
    // call line below is emitted; building the tail afterwards would put a declaration behind its
    // use.
    std::string tail;
    switch (field.type) {
    case FieldType::FLOAT:
    case FieldType::DOUBLE: tail = floatTail(out, indent, field); break;
    case FieldType::STRING: tail = stringTail(out, indent, field); break;
    case FieldType::ARRAY: tail = byteArrayTail(out, indent, field); break;
    case FieldType::ENUM:
        // The repeated flag is not consulted for enums: they are registered as a single value,
        // followed by the option list.
        tail = ", ENUM, bool:false, " + std::to_string(enumDefaultCode(field)) + ", " + enumOptionList(field);
        break;
    case FieldType::BOOL: tail = boolTail(out, indent, field); break;
    case FieldType::DATA_MAP: tail = dataMapTail(out, callName, indent, field); break;
    default:
        // Returns before anything was written, so a type without a device form leaves neither a
        // local nor a call behind.
        if (!isIntegerType(field.type)) return;
        tail = integerTail(out, indent, field);
        break;
    }
    // The tail starts with its own comma and follows the quoted name directly. An INT32 field
    // count with default 5 on metaDesc gives if (!MetaAddField(metaDesc, "count", INT32,
    // bool:false, 5)), and the next line leaves init when it fails.
    emit(out, indent + "if (!" + std::string(callName) + "(" + descName + ", " + quotedText(field.name) + tail + "))");
    emit(out, indent + "    return;");
}

std::string_view deviceTypeDefine(FieldType type) {
    switch (type) {
    case FieldType::INT8: return "INT8";
    case FieldType::INT16: return "INT16";
    case FieldType::INT32: return "INT32";
    case FieldType::UINT8: return "UINT8";
    case FieldType::UINT16: return "UINT16";
    case FieldType::UINT32: return "UINT32";
    case FieldType::FLOAT:
    case FieldType::DOUBLE: return "FLOAT";
    case FieldType::STRING: return "STRING";
    case FieldType::ENUM: return "ENUM";
    case FieldType::ARRAY: return "UINT8";
    case FieldType::BOOL: return "BOOL";
    case FieldType::DATA_MAP: return "DATAMAP";
    }
    // integerTail would write an empty type name into the call for such a code; isIntegerType
    // keeps it from getting there.
    return {};
}

std::string formatNumber(double value) {
    // The magnitude is tested before the cast in the branch, which is defined only for values that
    // fit 64 bits. So 3.0 gives 3, while 1e16 falls through and gives 1e+16.
    if (std::isfinite(value) && std::fabs(value) < 1e16 && value == std::trunc(value)) {
        return std::to_string(static_cast<std::int64_t>(value));
    }
    char buffer[64];
    // Fifteen significant digits with sign, point, leading zeros and exponent stay well below 64
    // characters. to_chars ignores the locale, which keeps the decimal point, and writes no
    // terminator, so the string is built from the end pointer.
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    return std::string(buffer, written.ptr);
}

std::string rationalLiteral(double value) {
    // Has to come first, because formatNumber would return a word such as "inf" and the code below
    // would make "inf.0" of it.
    if (!std::isfinite(value)) return "0.0";
    const std::string text = formatNumber(value);
    const std::size_t e = text.find('e');
    // Without an exponent e is npos, and substr then takes the whole text as mantissa.
    std::string mantissa = text.substr(0, e);
    if (mantissa.find('.') == std::string::npos) mantissa += ".0";
    if (e == std::string::npos) return mantissa;
    std::string exponent = text.substr(e + 1);
    // Only a plus sign is dropped; a minus sign and leading zeros stay, so 1e+16 ends as 1.0e16
    // and 2.5e-07 is unchanged.
    if (!exponent.empty() && exponent[0] == '+') exponent.erase(0, 1);
    return mantissa + "e" + exponent;
}

std::vector<ConfigField> sortedByIdx(const std::vector<ConfigField>& fields) {
    std::vector<ConfigField> sorted = fields;
    // Stability matters to keptConfigFields: of two fields with equal name and idx it keeps the
    // first, which must be the one listed first in the project.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const ConfigField& a, const ConfigField& b) { return a.idx < b.idx; });
    return sorted;
}

}  // namespace qorcc::infrastructure
