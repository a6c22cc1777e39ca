// The field arrays of tw_project.json: lenient reading, the three messages, defaults by the
// kind of the JSON value, enum options, presentation and the nesting bound.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "qorcc/infrastructure/ProjectFieldDecoding.h"

namespace {

using namespace qorcc::domain;
using namespace qorcc::infrastructure;
using nlohmann::json;

// The tests parse JSON literals, hand them to decodeFields or decodeDefault, and compare the
// filled fields with expected values. decode keeps both outputs of one call together, so a test
// can check what was read as well as what was reported. messages flattens the diagnostics into one
// string, which lets a single comparison cover their order, number, severity and wording.
// defaultOf bypasses the field array to exercise one value by itself.
struct Decoded {
    std::vector<ConfigField> fields;
    std::vector<Diagnostic> diagnostics;
};

// The path is the prefix under which diagnostics locate a field. json::parse throws on malformed
// text, so the literals must be valid JSON even where their shape is wrong.
Decoded decode(const std::string& text, const std::string& path = "configFields") {
    Decoded decoded;
    decodeFields(json::parse(text), decoded.fields, decoded.diagnostics, path);
    return decoded;
}

std::string messages(const Decoded& decoded) {
    std::string text;
    for (const Diagnostic& d : decoded.diagnostics) {
        text += std::string(severityText(d.severity)) + " " + d.code + ": " + d.message + "\n";
    }
    return text;
}

// Starts from a fresh field, so a value that sets no default comes back as std::monostate.
DefaultValue defaultOf(const std::string& value) {
    ConfigField field;
    decodeDefault(json::parse(value), field);
    return field.defaultValue;
}

TEST(ProjectFieldDecoding, ElementsAndMessages) {
    for (const char* notAnArray : {"null", "\"x\"", "{}"}) {
        const Decoded d = decode(notAnArray);
        EXPECT_TRUE(d.fields.empty() && d.diagnostics.empty()) << notAnArray;
    }
    // The bad element still takes a slot, as a default field, so decoded indexes keep matching the
    // JSON positions.
    Decoded d = decode(R"([5, {"name": "a"}])");
    ASSERT_EQ(d.fields.size(), 2u);
    EXPECT_EQ(d.fields[0], ConfigField{});
    EXPECT_EQ(d.fields[1].name, "a");
    EXPECT_EQ(d.fields[1].type, FieldType::INT32);
    EXPECT_EQ(messages(d), "error PROJECT_BAD_FIELD: field at configFields[0] is not an object\n");

    // Type names match in lower and mixed case. A type that is not a string falls back to INT32
    // silently, while an unknown string, even an empty one, is also reported.
    d = decode(R"([{"type": "uint16"}, {"type": 3}, {"type": "INT64"}, {"type": ""},
                  {"nestedFields": [{}, {"itemType": "Float"}]},
                  {"nestedFields": [{}, {"itemType": "x"}], "type": "data_map"}])");
    EXPECT_EQ(d.fields[0].type, FieldType::UINT16);
    EXPECT_EQ(d.fields[1].type, FieldType::INT32);
    EXPECT_EQ(d.fields[2].type, FieldType::INT32);
    EXPECT_EQ(d.fields[4].nestedFields[1].itemType, FieldType::FLOAT);
    EXPECT_EQ(d.fields[5].type, FieldType::DATA_MAP);
    EXPECT_EQ(d.fields[5].nestedFields.size(), 2u);
    // Unlike an unknown type, an unknown itemType has no fallback and stays unset.
    EXPECT_EQ(d.fields[5].nestedFields[1].itemType, std::nullopt);
    EXPECT_EQ(messages(d),
              "error PROJECT_BAD_FIELD_TYPE: unknown field type 'INT64' at configFields[2]\n"
              "error PROJECT_BAD_FIELD_TYPE: unknown field type '' at configFields[3]\n"
              "error PROJECT_BAD_FIELD_TYPE: unknown itemType 'x' at configFields[5].nestedFields[1].itemType\n");
}

TEST(ProjectFieldDecoding, ScalarKeys) {
    const Decoded d = decode(R"([
        {"idx": 4294967297, "maxLength": 32.5, "min": 1, "max": 2.5, "arraySize": -1,
         "groupParam": true, "overridden": 1, "repeated": true},
        {"idx": 1.0, "min": "1", "maxLength": 7, "repeated": "yes"},
        {"name": "a", "idx": 3}, {"name": "a", "idx": 3}])");
    const ConfigField& first = d.fields[0];
    // 4294967297 is 2^32 + 1, and only its low 32 bits are kept, which gives 1.
    EXPECT_EQ(first.idx, 1);
    // Integer keys ignore a number written as a real: 32.5 leaves maxLength unset, and the 1.0 in
    // the next field leaves idx at 0.
    EXPECT_EQ(first.maxLength, std::nullopt);
    EXPECT_EQ(first.min, 1.0);
    EXPECT_EQ(first.max, 2.5);
    EXPECT_EQ(first.arraySize, -1);
    EXPECT_TRUE(first.groupParam);
    // Flags accept only JSON booleans; the number 1 does not count as true.
    EXPECT_FALSE(first.overridden);
    EXPECT_TRUE(first.repeated);
    EXPECT_EQ(d.fields[1].idx, 0);
    EXPECT_EQ(d.fields[1].min, std::nullopt);
    EXPECT_EQ(d.fields[1].maxLength, 7);
    EXPECT_FALSE(d.fields[1].repeated);
    // Equal names and indexes are both kept, without a message.
    EXPECT_EQ(d.fields[2], d.fields[3]);
    EXPECT_TRUE(d.diagnostics.empty());
}

TEST(ProjectFieldDecoding, DefaultsFollowTheJsonValue) {
    using Ints = std::vector<std::int64_t>;
    using Texts = std::vector<std::string>;
    using Reals = std::vector<double>;
    // 18446744073709551615 is 2^64 - 1 and wraps to -1 as a signed value. One string turns the
    // whole list into texts, with "" in place of the numbers; otherwise null, objects and nested
    // arrays become 0.
    const struct {
        const char* json;
        DefaultValue expected;
    } rows[] = {
        {"null", std::monostate{}},
        {"{}", std::monostate{}},
        {"true", std::int64_t{1}},
        {"false", std::int64_t{0}},
        {"-7", std::int64_t{-7}},
        {"18446744073709551615", std::int64_t{-1}},
        {"2.0", 2.0},
        {"\"x\"", std::string("x")},
        {"[1, 2.5, \"x\"]", Texts{"", "", "x"}},
        {"[]", Ints{}},
        {"[1, 2, 3]", Ints{1, 2, 3}},
        // Every element keeps its position: booleans are 1 and 0, one real makes the list real.
        {"[true, false, true]", Ints{1, 0, 1}},
        {"[1, 2.5, 3]", Reals{1.0, 2.5, 3.0}},
        {"[0.5, true, null, -2]", Reals{0.5, 1.0, 0.0, -2.0}},
        {"[1, null, {}, [2]]", Ints{1, 0, 0, 0}},
    };
    for (const auto& row : rows) EXPECT_EQ(defaultOf(row.json), row.expected) << row.json;

    // "defaultValue" wins whenever it is present, even as null.
    EXPECT_EQ(decode(R"([{"defaultValue": null, "default": 5}])").fields[0].defaultValue, DefaultValue{});
    // The "default" key is consulted only when "defaultValue" is absent.
    EXPECT_EQ(decode(R"([{"default": 5}])").fields[0].defaultValue, DefaultValue{std::int64_t{5}});
}

TEST(ProjectFieldDecoding, EnumOptionsCountOnFromTheLastValue) {
    const Decoded d = decode(R"([{"enumOptions": ["a", {"name": "b", "value": 10}, "c", {"key": "d"}, 7,
                                                   {"value": 20}, "e", {"name": 1, "key": "y"},
                                                   {"name": "x", "key": "y"}, ""]}])");
    // The bare 7 is skipped and uses up no number. The nameless {"value": 20} adds no option but
    // still moves the count, so "e" gets 21. A name that is not a string gives way to the key,
    // hence "y" at 22, while a proper name wins over the key.
    EXPECT_EQ(d.fields[0].enumOptions, (std::vector<EnumOption>{
                                           {"a", 0}, {"b", 10}, {"c", 11}, {"d", 12}, {"e", 21}, {"y", 22}, {"x", 23}, {"", 24}}));
    // Values wrap at 32 bits instead of overflowing.
    const Decoded wrap = decode(R"([{"enumOptions": [{"name": "m", "value": 2147483647}, "n"]}])");
    // 2147483647 + 1 wraps to -2147483648.
    EXPECT_EQ(wrap.fields[0].enumOptions, (std::vector<EnumOption>{{"m", 2147483647}, {"n", -2147483648}}));
}

TEST(ProjectFieldDecoding, Presentation) {
    Decoded d = decode(R"([{"ui": null}, {"ui": "x"},
        {"ui": {"category": "c", "widget": 5, "name": "Speed", "hint": {"en": "h", "ru": 1}, "dimension": 3,
                "labels": {"en": {"a": "A", "b": 2}, "fr": "x", "ru": {}}}}])");
    // A "ui" key that is present but not an object still yields empty metadata; only a missing key
    // leaves the optional unset.
    EXPECT_EQ(d.fields[0].ui, UiMetadata{});
    EXPECT_EQ(d.fields[1].ui, UiMetadata{});
    const UiMetadata& ui = *d.fields[2].ui;
    EXPECT_EQ(ui.category, "c");
    EXPECT_EQ(ui.widget, "");
    // A plain string is stored as the "en" text.
    EXPECT_EQ(ui.name, (LocalizedText{{"en", "Speed"}}));
    EXPECT_EQ(ui.hint, (LocalizedText{{"en", "h"}}));
    EXPECT_TRUE(ui.dimension.empty());
    // Entries of the wrong kind are dropped one by one, but an empty language object keeps its
    // empty map.
    EXPECT_EQ(ui.labels, (std::map<std::string, std::map<std::string, std::string>>{{"en", {{"a", "A"}}}, {"ru", {}}}));
    EXPECT_EQ(decode("[{}]").fields[0].ui, std::nullopt);
}

TEST(ProjectFieldDecoding, NestingIsBounded) {
    // One level more than the decoder reads.
    std::string text = "[{\"name\": \"leaf\"}]";
    // The leaf array plus kMaxFieldNesting wrappers; with a limit of 3 that would be 4 nested
    // arrays.
    for (int level = 0; level < kMaxFieldNesting; ++level) text = "[{\"name\": \"n\", \"nestedFields\": " + text + "}]";
    const Decoded d = decode(text, "liveData.fields");
    int depth = 0;
    // Counts steps between fields, not fields: 3 readable levels would give a depth of 2.
    for (const ConfigField* f = &d.fields.at(0); !f->nestedFields.empty(); f = &f->nestedFields[0]) ++depth;
    EXPECT_EQ(depth, kMaxFieldNesting - 1);
    ASSERT_EQ(d.diagnostics.size(), 1u);
    EXPECT_EQ(d.diagnostics[0].code, "PROJECT_FIELDS_TOO_DEEP");
    // Checks just the start of the path, so the test holds without spelling out the full nesting.
    EXPECT_NE(d.diagnostics[0].message.find("liveData.fields[0].nestedFields[0]"), std::string::npos);
}

}  // namespace
