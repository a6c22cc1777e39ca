// The script text of one field on a descriptor, form by form, and the number texts.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "qorcc/infrastructure/FieldDescriptorWriter.h"

namespace {

using namespace qorcc::domain;
using namespace qorcc::infrastructure;

// A ConfigField is built for each case, written() passes it to emitFieldOnDesc, and the whole
// script text is compared, with its indentation and line breaks. The form depends on the type, on
// whether the field is repeated and on the kind of its default value. Nested data maps go through
// the same function, so one call can write a whole tree of descriptors. The number tests check the
// two helpers for number texts directly.
ConfigField field(const std::string& name, FieldType type, DefaultValue value = {}, bool repeated = false) {
    ConfigField f;
    f.name = name;
    f.type = type;
    f.defaultValue = std::move(value);
    f.repeated = repeated;
    return f;
}

// The function name, the descriptor and the indent are arguments of the writer, fixed here to one
// set. For a nested field the writer puts the map's own descriptor in place of "metaDesc".
std::string written(const ConfigField& f) {
    std::ostringstream out;
    emitFieldOnDesc(out, "MetaAddField", "metaDesc", "    ", f);
    return out.str();
}

using Ints = std::vector<std::int64_t>;
using Texts = std::vector<std::string>;
using Reals = std::vector<double>;

// A repeated field takes its size from arraySize if that is set, and otherwise from the number of
// defaults: 1, 2, 3 gives 3 elements. With arraySize 5 the list is padded to 1, 2, 3, 0, 0, and
// with 2 it is cut. A repeated float without either gets 8 elements. The size stands twice in the
// script, in the array's declaration and in the MetaAddField call, and both must agree.
TEST(FieldDescriptorWriter, Forms) {
    // The field is taken by value, changed and returned, so a row can set a member that field()
    // has no parameter for without leaving the table's initializer.
    const auto with = [](ConfigField f, const std::function<void(ConfigField&)>& change) {
        change(f);
        return f;
    };
    // Integer defaults are cut towards zero, so -7.9 gives -7, and 1e300 stops at the largest
    // signed 64-bit number. A default of a kind that the form does not read is not converted: the
    // number 5 on a string field gives an empty string. For repeated strings the last argument is
    // the length in groups of four, rounded up: 16 gives 4 and 10 gives 3. A type outside the enum
    // writes nothing at all.
    const struct {
        const char* name;
        ConfigField field;
        const char* expected;
    } rows[] = {
        {"float scalar", field("temp", FieldType::FLOAT, 21.5),
         "    new Float:tempVal = 21.5;\n"
         "    if (!MetaAddField(metaDesc, \"temp\", FLOAT, bool:false, tempVal))\n        return;\n"},
        {"integral double", field("t", FieldType::DOUBLE, 20.0),
         "    new Float:tVal = 20;\n    if (!MetaAddField(metaDesc, \"t\", FLOAT, bool:false, tVal))\n        return;\n"},
        {"no default", field("t", FieldType::FLOAT),
         "    new Float:tVal = 0.0;\n    if (!MetaAddField(metaDesc, \"t\", FLOAT, bool:false, tVal))\n        return;\n"},
        // Beyond 1e15 the text is scientific; it must still be a real literal of the script.
        {"large double", field("t", FieldType::FLOAT, 1e16 + 0.0),
         "    new Float:tVal = 1.0e16;\n    if (!MetaAddField(metaDesc, \"t\", FLOAT, bool:false, tVal))\n        return;\n"},
        {"repeated float", field("g", FieldType::FLOAT, {}, true),
         "    new Float:gArray[8] = { 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0 };\n"
         "    if (!MetaAddField(metaDesc, \"g\", FLOAT, bool:true, gArray, 8))\n        return;\n"},
        // Integral values in a Float array get their point: a bare 1 would be the cell 1, not 1.0.
        {"repeated float integers", with(field("g", FieldType::FLOAT, Ints{1, -2}, true), [](ConfigField& f) { f.arraySize = 3; }),
         "    new Float:gArray[3] = { 1.0, -2.0, 0.0 };\n"
         "    if (!MetaAddField(metaDesc, \"g\", FLOAT, bool:true, gArray, 3))\n        return;\n"},
        {"repeated float reals", field("g", FieldType::DOUBLE, Reals{1.0, 2.5, 3.0, 1e20}, true),
         "    new Float:gArray[4] = { 1.0, 2.5, 3.0, 1.0e20 };\n"
         "    if (!MetaAddField(metaDesc, \"g\", FLOAT, bool:true, gArray, 4))\n        return;\n"},
        {"repeated int16", field("v", FieldType::INT16, Ints{1, 2, 3}, true),
         "    new vArray[3] = { 1, 2, 3 };\n    if (!MetaAddField(metaDesc, \"v\", INT16, bool:true, vArray, 3))\n        return;\n"},
        {"array size pads", with(field("v", FieldType::INT16, Ints{1, 2, 3}, true), [](ConfigField& f) { f.arraySize = 5; }),
         "    new vArray[5] = { 1, 2, 3, 0, 0 };\n    if (!MetaAddField(metaDesc, \"v\", INT16, bool:true, vArray, 5))\n        return;\n"},
        {"array size cuts", with(field("v", FieldType::UINT8, Reals{1.9, -2.9, 3}, true), [](ConfigField& f) { f.arraySize = 2; }),
         "    new vArray[2] = { 1, -2 };\n    if (!MetaAddField(metaDesc, \"v\", UINT8, bool:true, vArray, 2))\n        return;\n"},
        {"array size zero", with(field("v", FieldType::INT32, {}, true), [](ConfigField& f) { f.arraySize = 0; }),
         "    new vArray[0] = {  };\n    if (!MetaAddField(metaDesc, \"v\", INT32, bool:true, vArray, 0))\n        return;\n"},
        {"integer scalars", field("n", FieldType::INT8, -7.9),
         "    if (!MetaAddField(metaDesc, \"n\", INT8, bool:false, -7))\n        return;\n"},
        {"integer beyond range", field("n", FieldType::UINT32, 1e300),
         "    if (!MetaAddField(metaDesc, \"n\", UINT32, bool:false, 9223372036854775807))\n        return;\n"},
        {"string", field("s", FieldType::STRING, std::string("say \"hi\"\\")),
         "    if (!MetaAddField(metaDesc, \"s\", STRING, bool:false, \"say \\\"hi\\\"\\\\\"))\n        return;\n"},
        {"string without default", field("s", FieldType::STRING, std::int64_t{5}),
         "    if (!MetaAddField(metaDesc, \"s\", STRING, bool:false, \"\"))\n        return;\n"},
        {"repeated string", field("s", FieldType::STRING, {}, true),
         "    new sArray[1]{16} = [ \"\" ];\n    if (!MetaAddField(metaDesc, \"s\", STRING, bool:true, sArray, 1, 4))\n        return;\n"},
        {"repeated strings", with(field("s", FieldType::STRING, Texts{"a", "b\n"}, true), [](ConfigField& f) { f.maxLength = 10; }),
         "    new sArray[2]{10} = [ \"a\", \"b\\10;\" ];\n"
         "    if (!MetaAddField(metaDesc, \"s\", STRING, bool:true, sArray, 2, 3))\n        return;\n"},
        {"enum without options", field("m", FieldType::ENUM, 1.0, true),
         "    if (!MetaAddField(metaDesc, \"m\", ENUM, bool:false, 0, \"AUTO\", 0, \"MANUAL\", 1))\n        return;\n"},
        {"enum", with(field("m", FieldType::ENUM, std::int64_t{2}), [](ConfigField& f) { f.enumOptions = {{"x\"", 2}, {"y", -1}}; }),
         "    if (!MetaAddField(metaDesc, \"m\", ENUM, bool:false, 2, \"x\\\"\", 2, \"y\", -1))\n        return;\n"},
        {"byte array", with(field("k", FieldType::ARRAY, Ints{1, 2, 3, 4, 5, 6}, true), [](ConfigField& f) { f.maxLength = 4; }),
         "    new kArray[4] = { 1, 2, 3, 4, 5, 6 };\n    if (!MetaAddField(metaDesc, \"k\", UINT8, bool:true, kArray, 4))\n        return;\n"},
        {"byte array without default", field("k", FieldType::ARRAY),
         "    new kArray[8] = { 0, 0, 0, 0, 0, 0, 0, 0 };\n"
         "    if (!MetaAddField(metaDesc, \"k\", UINT8, bool:true, kArray, 8))\n        return;\n"},
        {"bool", field("b", FieldType::BOOL, std::int64_t{-3}),
         "    if (!MetaAddField(metaDesc, \"b\", BOOL, bool:false, 1))\n        return;\n"},
        {"bool from a double", field("b", FieldType::BOOL, 1.0),
         "    if (!MetaAddField(metaDesc, \"b\", BOOL, bool:false, 0))\n        return;\n"},
        {"repeated bool", field("b", FieldType::BOOL, Ints{1, 0, 7}, true),
         "    new bArray[3] = { 1, 0, 1 };\n    if (!MetaAddField(metaDesc, \"b\", BOOL, bool:true, bArray, 3))\n        return;\n"},
        // The quoted name is escaped; the local's name is the field's own.
        {"quote in a name", field("a\"b", FieldType::FLOAT),
         "    new Float:a\"bVal = 0.0;\n    if (!MetaAddField(metaDesc, \"a\\\"b\", FLOAT, bool:false, a\"bVal))\n        return;\n"},
        {"unknown type", field("x", static_cast<FieldType>(13)), ""},
    };
    // The row's name is added to a failure because the texts of neighbouring rows look much alike.
    for (const auto& row : rows) EXPECT_EQ(written(row.field), row.expected) << row.name;
}

// A map's descriptor must be complete before the parent's MetaAddField receives it. The writer
// therefore creates the descriptor, adds the nested fields to it and registers the map itself
// last, and it repeats this at each level.
TEST(FieldDescriptorWriter, DataMapsRegisterTheirNestedFieldsFirst) {
    ConfigField map = field("gps", FieldType::DATA_MAP, {}, true);
    ConfigField inner = field("fix", FieldType::DATA_MAP);
    // The inner map comes first in the list but has index 3, so "lon" with index 1 is written
    // before it: nested fields are ordered by index as well.
    inner.idx = 3;
    inner.nestedFields = {field("sats", FieldType::UINT8)};
    ConfigField lon = field("lon", FieldType::INT32);
    lon.idx = 1;
    map.nestedFields = {inner, lon};
    // Each map gets a local named after its field, gpsDesc and fixDesc. "sats" goes to fixDesc,
    // which then goes to gpsDesc. The repeated outer map has a size of 1 as an extra last
    // argument, and the single inner map has none.
    EXPECT_EQ(written(map),
              "    new gpsDesc;\n"
              "    DataMapNew(gpsDesc);\n"
              "    if (!MetaAddField(gpsDesc, \"lon\", INT32, bool:false, 0))\n        return;\n"
              "    new fixDesc;\n"
              "    DataMapNew(fixDesc);\n"
              "    if (!MetaAddField(fixDesc, \"sats\", UINT8, bool:false, 0))\n        return;\n"
              "    if (!MetaAddField(gpsDesc, \"fix\", DATAMAP, bool:false, fixDesc))\n        return;\n"
              "    if (!MetaAddField(metaDesc, \"gps\", DATAMAP, bool:true, gpsDesc, 1))\n        return;\n");
}

// formatNumber gives the shortest usual text with up to 15 significant digits, so
// 123456789.123456789 ends in .123457. rationalLiteral starts from the same value but makes sure
// that the script reads a real number: it adds ".0" where there is no point.
TEST(FieldDescriptorWriter, NumberTexts) {
    const struct {
        double value;
        const char* number;
        // 1e16 becomes 1.0e16, with the point added and the plus sign gone, while 1.5e-07 already
        // has its point and stays. Infinity has no literal, so it is written as 0.0.
        const char* rational;
    } rows[] = {
        {5.0, "5", "5.0"},
        {-3.0, "-3", "-3.0"},
        {-0.0, "0", "0.0"},
        {0.1, "0.1", "0.1"},
        {21.5, "21.5", "21.5"},
        {1e16, "1e+16", "1.0e16"},
        {0.00000015, "1.5e-07", "1.5e-07"},
        {123456789.123456789, "123456789.123457", "123456789.123457"},
        {-2.5e-300, "-2.5e-300", "-2.5e-300"},
        {std::numeric_limits<double>::infinity(), "inf", "0.0"},
    };
    // Both texts are checked for the same value, which keeps the difference between them visible
    // in one row. Negative zero loses its sign in both.
    for (const auto& row : rows) {
        EXPECT_EQ(formatNumber(row.value), row.number) << row.value;
        EXPECT_EQ(rationalLiteral(row.value), row.rational) << row.value;
    }
}

}  // namespace
