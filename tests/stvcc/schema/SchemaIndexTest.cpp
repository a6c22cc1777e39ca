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
        for (const FieldTraits& traits : {info.traits, FieldTraits::of(*info.def)}) {
            EXPECT_EQ(traits.type, row.code) << i;
            EXPECT_EQ(traits.acceptsRef, row.acceptsRef) << i;
            EXPECT_EQ(traits.acceptsRef, info.def->acceptsRef()) << i;
            EXPECT_EQ(traits.acceptsOnlyInt, row.onlyInt) << i;
            EXPECT_EQ(traits.refDataType, row.refData) << i;
        }
    }
}

}  // namespace
}  // namespace stvcc::schema
