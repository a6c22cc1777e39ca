#include "stvcc/schema/SchemaIndex.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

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
}

}  // namespace
}  // namespace stvcc::schema
