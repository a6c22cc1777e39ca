// Tests that the schema index answers as the schema's own maps, for field traits and names of any length.
#include "stvcc/schema/SchemaIndex.h"

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace stvcc::schema {
namespace {

// The index must answer as the schema's own maps for every name, whichever block or trigger owns
// a field, and for fields of a map the schema does not hold.
TEST(SchemaIndex, AnswersAsTheSchemaMaps) {
    Schema schema;
    for (int b = 0; b < 60; ++b) {
        BlockDef& block = schema.blocks["block" + std::to_string(b)];
        for (int f = 0; f <= b % 12; ++f) block.fields["field" + std::to_string(f)].type = "b" + std::to_string(b);
    }
    schema.triggers["trigger"].fields["field0"].type = "t";
    schema.localConsts["LC_A"];
    const SchemaIndex index(schema);

    for (const auto& [name, block] : schema.blocks) {
        EXPECT_EQ(index.block(name), &block);
        for (int f = 0; f < 14; ++f) {
            const std::string field = "field" + std::to_string(f);
            const auto found = block.fields.find(field);
            EXPECT_EQ(index.field(block.fields, field), found == block.fields.end() ? nullptr : &found->second)
                << name << " " << field;
        }
    }
    const TriggerDef* trigger = index.trigger("trigger");
    ASSERT_EQ(trigger, &schema.triggers.at("trigger"));
    EXPECT_EQ(index.field(trigger->fields, "field0")->type, "t");
    EXPECT_EQ(index.field(trigger->fields, "field1"), nullptr);
    EXPECT_NE(index.localConst("LC_A"), nullptr);

    for (const char* unknown : {"", "block", "block60", "trigger ", "LC_B"}) {
        EXPECT_EQ(index.block(unknown), nullptr) << unknown;
        EXPECT_EQ(index.trigger(unknown), nullptr) << unknown;
        EXPECT_EQ(index.localConst(unknown), nullptr) << unknown;
    }
    const std::map<std::string, ParamDef> copy = schema.blocks.at("block5").fields;
    EXPECT_EQ(index.field(copy, "field3"), &copy.at("field3"));
    EXPECT_EQ(index.field(copy, "field9"), nullptr);
    EXPECT_EQ(index.fieldInfo(copy, "field3").def, &copy.at("field3"));
    EXPECT_EQ(index.fieldInfo(copy, "field9").def, nullptr);
}

// A field's traits say what its type text, accepted kinds and item type say, through the index as
// for a field on its own.
TEST(SchemaIndex, FieldTraitsFollowTheTypeText) {
    using Type = FieldTraits::Type;
    struct Row {
        const char* type;
        std::vector<std::string> accepts;
        std::optional<std::string> itemType;
        Type code;
        bool acceptsRef;
        bool onlyInt;
        Type refData;
    };
    const Row rows[] = {
        {"int", {}, {}, Type::Int, true, false, Type::Int},
        {"duration", {}, {}, Type::Duration, true, false, Type::Other},
        {"float", {}, {}, Type::Float, true, false, Type::Float},
        {"ref", {}, {}, Type::Ref, true, false, Type::Other},
        {"string", {}, {}, Type::String, false, false, Type::String},
        {"enum", {}, {}, Type::Enum, false, false, Type::Other},
        {"variable", {}, {}, Type::Variable, false, false, Type::Other},
        {"value", {}, {}, Type::Value, true, false, Type::Other},
        {"value", {"int"}, {}, Type::Value, false, true, Type::Int},
        {"value", {"int", "ref"}, {}, Type::Value, true, false, Type::Int},
        {"value", {"string", "ref"}, {}, Type::Value, true, false, Type::String},
        {"value", {"int", "float"}, {}, Type::Value, false, false, Type::Other},
        {"value", {"float"}, {}, Type::Value, false, false, Type::Other},
        {"array", {}, std::string("value"), Type::Other, true, false, Type::Other},
        {"array", {}, std::string("int"), Type::Other, false, false, Type::Other},
        {"Int", {}, {}, Type::Other, false, false, Type::Other},
    };
    Schema schema;
    BlockDef& block = schema.blocks["b"];
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        ParamDef& def = block.fields["f" + std::to_string(i)];
        def.type = rows[i].type;
        def.accepts = rows[i].accepts;
        def.itemType = rows[i].itemType;
    }
    const SchemaIndex index(schema);
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        const auto info = index.fieldInfo(block.fields, "f" + std::to_string(i));
        ASSERT_EQ(info.def, &block.fields.at("f" + std::to_string(i)));
        const ParamDef copy = *info.def;
        for (const FieldTraits& traits : {info.traits, FieldTraits::of(*info.def), index.traits(*info.def),
                                          index.traits(copy)}) {
            EXPECT_EQ(traits.type, row.code) << i;
            EXPECT_EQ(traits.acceptsRef, row.acceptsRef) << i;
            EXPECT_EQ(traits.acceptsRef, info.def->acceptsRef()) << i;
            EXPECT_EQ(traits.acceptsOnlyInt, row.onlyInt) << i;
            EXPECT_EQ(traits.refDataType, row.refData) << i;
        }
    }
}

// Names are told apart by their length and their bytes, whatever the length: short names whose
// bytes are a permutation of each other, names that share their first eight bytes or their last
// ones, the empty name, and the same names in another block.
TEST(SchemaIndex, FieldNamesOfEveryLength) {
    const std::vector<std::string> names = {"",          "a",          "b",         "ab",         "ba",
                                            "abc",       "acb",        "abcd",      "abdc",       "abcde",
                                            "aXcde",     "abcdefg",    "abcXefg",   "abcdefgh",   "abcdefgX",
                                            "abcdefghi", "abcdefghj",  "Xbcdefghi", "abcdefghij", "abcdefghijklmnopq",
                                            "abcdefghijklmnopr", "abcdefghXjklmnopq"};
    Schema schema;
    BlockDef& first = schema.blocks["first"];
    BlockDef& second = schema.blocks["second"];
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The first block holds every other name, the second all of them.
        if (i % 2 == 0) first.fields[names[i]].type = "first";
        second.fields[names[i]].type = "second";
    }
    const SchemaIndex index(schema);
    for (const BlockDef* block : {&first, &second}) {
        for (const std::string& name : names) {
            const auto found = block->fields.find(name);
            EXPECT_EQ(index.field(block->fields, name), found == block->fields.end() ? nullptr : &found->second)
                << "'" << name << "'";
        }
        // A text that is a longer or shorter cut of a held name.
        EXPECT_EQ(index.field(block->fields, "abcdefghijklmnop"), nullptr);
        EXPECT_EQ(index.field(block->fields, "abcdefghijklmnopqr"), nullptr);
    }
}

// The required-parameter check reads, per block, the fields that are required or require others,
// in name order; a map the schema does not hold has none listed.
TEST(SchemaIndex, ChecksFieldsThatAreRequiredOrRequireOthers) {
    Schema schema;
    BlockDef& block = schema.blocks["b"];
    block.fields["plain"];
    block.fields["zeta"].required = true;
    block.fields["alpha"].requires_ = {"plain"};
    block.fields["mid"].required = true;
    block.fields["mid"].requires_ = {"zeta"};
    schema.blocks["none"].fields["x"];
    schema.triggers["t"].fields["when"].required = true;
    schema.enums["Colour"].values["RED"];
    const SchemaIndex index(schema);

    const auto namesOf = [](const std::vector<SchemaIndex::CheckedField>* checked) {
        std::vector<std::string> names;
        for (const auto& field : *checked) names.push_back(*field.name);
        return names;
    };
    ASSERT_NE(index.checkedFields(block.fields), nullptr);
    EXPECT_EQ(namesOf(index.checkedFields(block.fields)), (std::vector<std::string>{"alpha", "mid", "zeta"}));
    EXPECT_EQ(index.checkedFields(block.fields)->front().def, &block.fields.at("alpha"));
    EXPECT_TRUE(index.checkedFields(schema.blocks.at("none").fields)->empty());
    EXPECT_EQ(namesOf(index.checkedFields(schema.triggers.at("t").fields)), (std::vector<std::string>{"when"}));
    const std::map<std::string, ParamDef> copy = block.fields;
    EXPECT_EQ(index.checkedFields(copy), nullptr);

    EXPECT_EQ(index.enumDef("Colour"), &schema.enums.at("Colour"));
    EXPECT_EQ(index.enumDef("Color"), nullptr);
}

}  // namespace
}  // namespace stvcc::schema
