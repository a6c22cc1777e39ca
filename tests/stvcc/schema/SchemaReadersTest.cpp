// Tests of the per-entry schema readers: defaults, lenient types, field order and refused fields.
#include "stvcc/schema/SchemaLoader.h"

#include <gtest/gtest.h>

#include "tests/stvcc/json/TextDocument.h"

namespace stvcc::adapters {
namespace {

using json::testing::documentOf;
using Strings = std::vector<std::string>;

// The check is the non-fatal kind because gtest's fatal assertions return without a value and
// can't be used in a function that returns one. On a refusal the caller gets a default record, so
// value() isn't called on a failed result and the test goes on.
schema::BlockDef block(const char* json) {
    // The document is a temporary that lives until the end of this statement, long enough for the
    // reader to finish with its root.
    auto result = SchemaLoader().parseBlockDef("b", documentOf(json).root());
    EXPECT_TRUE(result.isOk()) << json;
    return result.isOk() ? result.value() : schema::BlockDef{};
}

schema::TriggerDef trigger(const char* json) {
    auto result = SchemaLoader().parseTriggerDef("t", documentOf(json).root());
    EXPECT_TRUE(result.isOk()) << json;
    return result.isOk() ? result.value() : schema::TriggerDef{};
}

schema::ParamDef param(const char* json) {
    auto result = SchemaLoader().parseParamDef(documentOf(json).root());
    EXPECT_TRUE(result.isOk()) << json;
    return result.isOk() ? result.value() : schema::ParamDef{};
}

// A member of the wrong kind mostly reads as if it were absent. The first half fixes what absent
// means, the second gives wrong kinds and expects the same defaults.
TEST(BlockDefReader, DefaultsAndLenientTypes) {
    schema::BlockDef empty = block("{}");
    EXPECT_TRUE(empty.paletteVisible);
    EXPECT_EQ(empty.opcodeDomain, "program");
    EXPECT_EQ(empty.defaultProps, "{}");
    EXPECT_FALSE(empty.gateMode.has_value());

    // There is no conversion between kinds: the text "true" and the number 1 are not true, and the
    // number 31 is no id. An empty opcodeDomain is text and is kept, so the default "program"
    // stands in for an absent one only. In outputLabels the bad entry is dropped and the good one
    // stays.
    schema::BlockDef odd = block(R"({"id": 31, "hasElseBranch": "true", "paletteVisible": false, "opcodeDomain": "",
        "defaultProps": null, "introspection": {"flowControl": 5}, "outputLabels": {"then": "True", "else": 0},
        "skipInBinary": 1, "gateMode": 3})");
    EXPECT_EQ(odd.id, "");
    EXPECT_FALSE(odd.hasElseBranch);
    EXPECT_FALSE(odd.paletteVisible);
    EXPECT_EQ(odd.opcodeDomain, "");
    EXPECT_EQ(odd.defaultProps, "{}");
    EXPECT_EQ(odd.flowControl, "");
    EXPECT_EQ(odd.outputLabels, (std::map<std::string, std::string>{{"then", "True"}}));
    EXPECT_FALSE(odd.skipInBinary);
    EXPECT_FALSE(odd.gateMode.has_value());
}

// The properties are kept as JSON text, so their exact form matters: members sorted by name, no
// spaces, and characters beyond ASCII left as their UTF-8 bytes rather than escaped.
TEST(BlockDefReader, DefaultPropsIsCompactSortedUtf8) {
    EXPECT_EQ(block(R"({"defaultProps": {"right": 1, "left": "flag", "op": "EQ"}})").defaultProps,
              R"({"left":"flag","op":"EQ","right":1})");
    // This literal isn't raw because the hex escapes have to become bytes; the two together encode
    // a single character.
    EXPECT_EQ(block("{\"defaultProps\": {\"name\": \"\xd0\x96\"}}").defaultProps, "{\"name\":\"\xd0\x96\"}");
    EXPECT_EQ(block(R"({"introspection": {"flowControl": "goto", "editor": "generic"}})").flowControl, "goto");
}

// The flag tells an order that was given from one that was derived, which the list alone can't
// show.
TEST(BlockDefReader, FieldOrder) {
    struct Case {
        const char* json;
        Strings order;
        bool hasOrder;
    };
    // Entries that aren't text are skipped, so ["b", 7, "a"] gives b, a. An empty list falls back
    // to the field names in map order but still counts as given, while a text in place of the list
    // falls back and doesn't count. Names are not checked against the fields and duplicates stay,
    // as ["z", "z"] shows.
    const Case cases[] = {
        {R"({"fields": {"a": {}, "b": {}}, "fieldOrder": ["b", 7, "a"]})", {"b", "a"}, true},
        {R"({"fields": {"b": {}, "a": {}}, "fieldOrder": "a"})", {"a", "b"}, false},
        {R"({"fields": {"b": {}, "a": {}}, "fieldOrder": []})", {"a", "b"}, true},
        {R"({"fields": {"a": {}}, "fieldOrder": ["z", "z"]})", {"z", "z"}, true},
        {R"({"fieldOrder": []})", {}, true},
        {R"({})", {}, false},
    };
    // The same text goes through both readers, since blocks and triggers must follow the same
    // rules for field order.
    for (const Case& c : cases) {
        schema::BlockDef b = block(c.json);
        EXPECT_EQ(b.fieldOrder, c.order) << c.json;
        EXPECT_EQ(b.hasFieldOrder, c.hasOrder) << c.json;
        schema::TriggerDef t = trigger(c.json);
        EXPECT_EQ(t.fieldOrder, c.order) << c.json;
        EXPECT_EQ(t.hasFieldOrder, c.hasOrder) << c.json;
    }
}

// The reader returns one diagnostic, not a list, although both a and b have unusable tupleItems.
// Field c is a bare text, which on its own is read as a default parameter.
TEST(BlockDefReader, FirstRefusedFieldFailsTheBlock) {
    auto result = SchemaLoader().parseBlockDef(
        "b", documentOf(R"({"fields": {"b": {"tupleItems": []}, "a": {"tupleItems": {}}, "c": "int"}})").root());
    ASSERT_FALSE(result.isOk());
    EXPECT_EQ(codeNumber(result.error().code), 104);
    EXPECT_EQ(result.error().category, DiagnosticCategory::Validation);
    EXPECT_EQ(result.error().message, "tupleItems must be a nonempty array");
}

// One JSON object feeds two places: its "prefix" goes to the variadic record, and the same object
// is read again as an ordinary parameter.
TEST(TriggerDefReader, VariadicFieldAndImplicitConstants) {
    schema::TriggerDef sms = trigger(R"({"variadicField": {"prefix": "phone", "type": "ref", "refKind": ["global", "const"],
        "description": "d"}, "implicitLocalConst": ["A", 1, "B"], "category": "ignored"})");
    ASSERT_TRUE(sms.variadicField.has_value());
    EXPECT_EQ(sms.variadicField->prefix, "phone");
    EXPECT_EQ(sms.variadicField->param.type, "ref");
    EXPECT_EQ(sms.variadicField->param.refKind, (Strings{"global", "const"}));
    EXPECT_EQ(sms.implicitLocalConst, (Strings{"A", "B"}));

    // An array in place of the object means no variadic field, while an empty object means one
    // with an empty prefix and type. Callers can tell the two apart by whether the optional is
    // set.
    EXPECT_FALSE(trigger(R"({"variadicField": []})").variadicField.has_value());
    schema::TriggerDef bare = trigger(R"({"variadicField": {}})");
    ASSERT_TRUE(bare.variadicField.has_value());
    EXPECT_EQ(bare.variadicField->prefix, "");
    EXPECT_EQ(bare.variadicField->param.type, "");

    // The nested parameter is read under the same rules as any field, so its refusal fails the
    // whole trigger.
    auto refused = SchemaLoader().parseTriggerDef("t", documentOf(R"({"variadicField": {"type": "array", "tupleItems": []}})").root());
    ASSERT_FALSE(refused.isOk());
    EXPECT_EQ(codeNumber(refused.error().code), 104);
}

TEST(ParamDefReader, Members) {
    // Tuple items are parameters read by the same reader, and their order is kept, so index 1 is
    // the first "value" item and index 3 the enum.
    schema::ParamDef parseCan = param(R"({"type": "array", "required": true, "tupleItems": [
        {"type": "ref", "refKind": ["global"]}, {"type": "value", "accepts": ["int"], "min": 0, "max": 63},
        {"type": "value", "accepts": ["int"], "min": 0, "max": 63}, {"type": "enum", "enumType": "Endian"}]})");
    EXPECT_TRUE(parseCan.required);
    ASSERT_EQ(parseCan.tupleItems.size(), 4u);
    EXPECT_EQ(parseCan.tupleItems[1].max, 63);
    EXPECT_EQ(parseCan.tupleItems[3].enumType, "Endian");

    // Leaving tupleItems out is allowed even for an array; giving it as an empty list is refused.
    EXPECT_TRUE(param(R"({"type": "array"})").tupleItems.empty());
    // An item that isn't an object is kept as a default parameter rather than dropped, so later
    // items don't shift position.
    ASSERT_EQ(param(R"({"tupleItems": ["int"]})").tupleItems.size(), 1u);
    EXPECT_EQ(param(R"({"tupleItems": ["int"]})").tupleItems[0].type, "");

    // Limits are integers: 1.5 and the text "19" are left unset instead of being rounded or
    // converted.
    schema::ParamDef numbers = param(R"({"min": 1.5, "max": 10, "maxLength": "19"})");
    EXPECT_FALSE(numbers.min.has_value());
    EXPECT_EQ(numbers.max, 10);
    EXPECT_FALSE(numbers.maxLength.has_value());

    // A single text is taken as a list of one. The category member has no such short form, so a
    // text there gives an empty list.
    EXPECT_EQ(param(R"({"refKind": "global"})").refKind, Strings{"global"});
    EXPECT_EQ(param(R"({"refKind": ["global", 3, "const"]})").refKind, (Strings{"global", "const"}));
    EXPECT_TRUE(param(R"({"refKind": 3})").refKind.empty());
    // Three forms are taken: a text, an object whose values are used and whose keys are ignored,
    // and null for nothing. In {"x": "bus"} the result is therefore bus, not x.
    EXPECT_EQ(param(R"({"requires": "bus"})").requires_, Strings{"bus"});
    EXPECT_EQ(param(R"({"requires": {"x": "bus"}})").requires_, Strings{"bus"});
    EXPECT_TRUE(param(R"({"requires": null})").requires_.empty());
    EXPECT_FALSE(param(R"({"default": 5})").defaultValue.has_value());
    EXPECT_EQ(param(R"({"default": "5"})").defaultValue, "5");
    EXPECT_TRUE(param(R"({"category": "sensor"})").category.empty());
    EXPECT_EQ(param(R"("int")").type, "");
    EXPECT_EQ(param(R"({"format": "duration", "variadic": true, "nullable": true})").format, "duration");
}

TEST(ParamDefReader, TupleItemsRefusals) {
    // A member that is present must be an array with at least one item, and null counts as
    // present. In the last text the outer list is fine, and the refusal of the inner item is
    // passed up.
    for (const char* json : {R"({"type": "array", "tupleItems": []})", R"({"tupleItems": null})", R"({"tupleItems": {}})",
                             R"({"tupleItems": "x"})", R"({"tupleItems": [{"tupleItems": []}]})"}) {
        auto result = SchemaLoader().parseParamDef(documentOf(json).root());
        ASSERT_FALSE(result.isOk()) << json;
        EXPECT_EQ(codeNumber(result.error().code), 104) << json;
    }
    // Unlike tupleItems, this isn't returned as an error but thrown. The caller has to catch it,
    // as load does when it names the refused entry.
    EXPECT_THROW(SchemaLoader().parseParamDef(documentOf(R"({"requires": [7]})").root()), json::WrongKind);
}

TEST(StepFieldDefReader, Forms) {
    SchemaLoader loader;
    // The result is unwrapped without a check because none of these forms is refused, not even the
    // array further down, which yields a default record.
    auto shortForm = loader.parseStepFieldDef(documentOf(R"({"form": "short", "field": "label"})").root()).value();
    EXPECT_EQ(shortForm.form, "short");
    EXPECT_EQ(shortForm.field, "label");
    auto extended = loader.parseStepFieldDef(documentOf(R"({"form": "extended", "fields": ["left", 2, "op"],
        "required": true, "type": "x"})").root()).value();
    EXPECT_EQ(extended.fields, (Strings{"left", "op"}));
    EXPECT_TRUE(extended.required);
    EXPECT_EQ(extended.type, "x");
    auto notObject = loader.parseStepFieldDef(documentOf("[1]").root()).value();
    EXPECT_EQ(notObject.form, "");
    EXPECT_FALSE(notObject.field.has_value());
}

// An enum has two shapes. In the short one the members of the object are the enum values; in the
// long one they sit under "values" beside a "description".
TEST(EnumDefReader, LongAndShortForms) {
    SchemaLoader loader;
    auto shortForm = loader.parseEnumDef(documentOf(R"({"LITTLE": 0, "BIG": 1})").root()).value();
    EXPECT_EQ(shortForm.values.at("BIG").id, 1);
    EXPECT_FALSE(shortForm.values.at("BIG").token.has_value());

    auto longForm = loader.parseEnumDef(documentOf(R"({"description": "Bus", "values": {"CAN0": 0}})").root()).value();
    EXPECT_EQ(longForm.description, "Bus");
    EXPECT_EQ(longForm.values.size(), 1u);
    // Once both members are there the long form is chosen, so a list under "values" gives an enum
    // without values and not a refusal.
    auto noValues = loader.parseEnumDef(documentOf(R"({"description": "Bus", "values": [0, 1]})").root()).value();
    EXPECT_EQ(noValues.description, "Bus");
    EXPECT_TRUE(noValues.values.empty());

    // Without a description this is the short form, so "values" becomes an ordinary enum value.
    // Being an object without an id, it gets 0, and CAN0 is not read.
    auto valuesAsMember = loader.parseEnumDef(documentOf(R"({"values": {"CAN0": 0}})").root()).value();
    EXPECT_EQ(valuesAsMember.values.at("values").id, 0);

    // Inside an object a wrong id is lenient: the text "3" and the number 2.0 both give 0, as does
    // a missing id. Only numbers written as integers count, and they may be negative.
    auto objects = loader.parseEnumDef(documentOf(R"({"ADD": {"id": 3, "token": "+", "allowedTypes": ["int", 1, "float"],
        "description": "sum"}, "A": {"id": "3"}, "B": {"id": 2.0}, "C": -1, "D": {}})").root()).value();
    EXPECT_EQ(objects.values.at("ADD").token, "+");
    EXPECT_EQ(objects.values.at("ADD").allowedTypes, (Strings{"int", "float"}));
    EXPECT_EQ(objects.values.at("ADD").description, "sum");
    EXPECT_EQ(objects.values.at("A").id, 0);
    EXPECT_EQ(objects.values.at("B").id, 0);
    EXPECT_EQ(objects.values.at("C").id, -1);
    EXPECT_EQ(objects.values.at("D").id, 0);

    EXPECT_TRUE(loader.parseEnumDef(documentOf(R"(["A"])").root()).value().values.empty());
}

TEST(EnumDefReader, BadMembersFail) {
    // Directly under a name just an integer or an object will do. The text with "description" but
    // no "values" is the short form, so the description itself is the bad value. In the last text
    // the good A doesn't save the enum from the bad B.
    for (const char* json : {R"({"A": 1.5})", R"({"A": "1"})", R"({"A": true})", R"({"A": null})", R"({"A": [1]})",
                             R"({"description": "Bus", "CAN0": 0})", R"({"B": "x", "A": {"id": 1}})"}) {
        auto result = SchemaLoader().parseEnumDef(documentOf(json).root());
        ASSERT_FALSE(result.isOk()) << json;
        EXPECT_EQ(codeNumber(result.error().code), 1);
        EXPECT_EQ(result.error().category, DiagnosticCategory::Schema);
        EXPECT_EQ(result.error().message, "Enum value must be integer or object");
    }
}

TEST(TypeAndCategoryReaders, PresenceAndDefaults) {
    SchemaLoader loader;
    // The suffix with a text value is dropped and the others stay. An empty "oneOf" is present
    // with nothing in it, while the missing "kinds" is unset.
    auto withSuffixes = loader.parseTypeDef(documentOf(R"({"suffixes": {"ms": 1, "s": 1000, "x": "2"}, "oneOf": []})").root()).value();
    EXPECT_EQ(withSuffixes.suffixes, (std::map<std::string, std::int32_t>{{"ms", 1}, {"s", 1000}}));
    ASSERT_TRUE(withSuffixes.oneOf.has_value());
    EXPECT_TRUE(withSuffixes.oneOf->empty());
    EXPECT_FALSE(withSuffixes.kinds.has_value());
    // A list is the wrong kind and leaves the suffixes unset; an empty object sets them to an
    // empty map.
    EXPECT_FALSE(loader.parseTypeDef(documentOf(R"({"suffixes": []})").root()).value().suffixes.has_value());
    EXPECT_TRUE(loader.parseTypeDef(documentOf(R"({"suffixes": {}})").root()).value().suffixes.has_value());
    EXPECT_FALSE(loader.parseTypeDef(documentOf("{}").root()).value().oneOf.has_value());
    auto described = loader.parseTypeDef(documentOf(R"({"description": "d", "baseType": "int", "unit": "ms",
        "kinds": ["global", 2]})").root()).value();
    EXPECT_EQ(described.baseType, "int");
    EXPECT_EQ(described.unit, "ms");
    EXPECT_EQ(described.kinds, Strings{"global"});

    EXPECT_EQ(loader.parseCategoryDef(documentOf(R"({"order": "10"})").root()).value().order, 0);
    auto category = loader.parseCategoryDef(documentOf(R"({"order": 55, "color": "#4A90D9", "displayName": "Flow"})").root()).value();
    EXPECT_EQ(category.order, 55);
    EXPECT_EQ(category.color, "#4A90D9");
    EXPECT_EQ(category.displayName, "Flow");
}

TEST(BinaryFormatReader, LenientEntries) {
    SchemaLoader loader;
    // The same defaults result from an absent offset, a root that is no object, a number written
    // with a fraction and a number written as text.
    for (const char* json : {"{}", "[]", "5", R"({"userEventsOffset": 100.0})", R"({"userEventsOffset": "100"})"}) {
        auto format = loader.parseBinaryFormatDef(documentOf(json).root()).value();
        EXPECT_TRUE(format.varOffsets.empty()) << json;
        EXPECT_EQ(format.userEventsOffset, 0) << json;
        EXPECT_TRUE(format.protocolVersions.empty()) << json;
    }
    // Offsets under "varOffsets" are kept as text, so the plain number 49152 is dropped and
    // "0x8000" stays unconverted, whereas userEventsOffset has to be an integer.
    auto format = loader.parseBinaryFormatDef(documentOf(R"({"varOffsets": {"const": "0x8000", "global": 49152},
        "userEventsOffset": 100, "protocolVersions": {"2": "V2", "10": {"features": ["basic", 3, "float"]}}})").root()).value();
    EXPECT_EQ(format.varOffsets, (std::map<std::string, std::string>{{"const", "0x8000"}}));
    EXPECT_EQ(format.userEventsOffset, 100);
    ASSERT_EQ(format.protocolVersions.size(), 2u);
    // Versions are text keys, so "10" comes before "2"; code that walks this map doesn't see them
    // in numeric order.
    EXPECT_EQ(format.protocolVersions.begin()->first, "10");
    EXPECT_EQ(format.protocolVersions.at("10").features, (Strings{"basic", "float"}));
    EXPECT_EQ(format.protocolVersions.at("10").name, "");
    // A version given as a text still gets an entry, but the text isn't taken as its name.
    EXPECT_EQ(format.protocolVersions.at("2").name, "");
}

TEST(TwsCompatReader, TablesAndSorting) {
    SchemaLoader loader;
    // The list of constants keeps duplicates and drops the number; the alias table drops its entry
    // with a number.
    auto compat = loader.parseTwsCompatDef(documentOf(R"({"actionNameAliases": {"Math": "math", "X": 3},
        "triggerNameAliases": {"DeviceStart": "device_start"}, "mandatoryConsts": ["ANY_TEXT", 3, "ANY_TEXT"],
        "mandatoryStringDefaults": {"ANY_TEXT": "*"}, "variableSorting": {"globals": {}}})").root()).value();
    EXPECT_EQ(compat.actionNameAliases, (std::map<std::string, std::string>{{"Math", "math"}}));
    EXPECT_EQ(compat.triggerNameAliases.at("DeviceStart"), "device_start");
    EXPECT_EQ(compat.mandatoryConsts, (Strings{"ANY_TEXT", "ANY_TEXT"}));
    EXPECT_EQ(compat.mandatoryStringDefaults.at("ANY_TEXT"), "*");
    EXPECT_EQ(compat.globalsSortBy, "name");
    // An empty "globals" object turns case sensitivity on, while the next check shows it off when
    // "globals" is missing. The default thus depends on whether the object is there; for "consts"
    // it is off here, where the object is missing.
    EXPECT_TRUE(compat.globalsCaseSensitive);
    EXPECT_FALSE(compat.constsCaseSensitive);

    EXPECT_FALSE(loader.parseTwsCompatDef(documentOf(R"({"variableSorting": {}})").root()).value().globalsCaseSensitive);
    // With the object present but both members of the wrong kind, the constants still fall back to
    // "name" and to ignoring case.
    auto consts = loader.parseTwsCompatDef(documentOf(R"({"variableSorting": {"consts": {"by": 1, "caseSensitive": "yes"}}})").root()).value();
    EXPECT_EQ(consts.constsSortBy, "name");
    EXPECT_FALSE(consts.constsCaseSensitive);
    // The explicit values are the opposite of the defaults for both tables, so a reader that
    // ignored them would be noticed.
    auto explicitSort = loader.parseTwsCompatDef(documentOf(R"({"variableSorting": {"consts": {"by": "id", "caseSensitive": true},
        "globals": {"by": "type", "caseSensitive": false}}})").root()).value();
    EXPECT_EQ(explicitSort.constsSortBy, "id");
    EXPECT_TRUE(explicitSort.constsCaseSensitive);
    EXPECT_EQ(explicitSort.globalsSortBy, "type");
    EXPECT_FALSE(explicitSort.globalsCaseSensitive);
    // An array root isn't searched for an object inside it; it reads as an empty section.
    EXPECT_TRUE(loader.parseTwsCompatDef(documentOf(R"([{"mandatoryConsts": ["A"]}])").root()).value().mandatoryConsts.empty());
}

}  // namespace
}  // namespace stvcc::adapters
