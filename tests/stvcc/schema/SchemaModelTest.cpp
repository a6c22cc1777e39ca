// Tests of the schema records: reference acceptance, editor node types, deep copies and map order.
#include "stvcc/schema/Schema.h"

#include <gtest/gtest.h>

namespace stvcc::schema {
namespace {

// The answer depends on three members together, so the rows vary the type, the accepted kinds and
// the item type.
TEST(ParamDefAcceptsRef, FollowsTypeAcceptsAndItemType) {
    struct Case {
        const char* type;
        std::vector<std::string> accepts;
        std::optional<std::string> itemType;
        bool expected;
    };
    // For "value", an empty accepts list puts no limit on the kinds, so a reference is taken; a
    // list with entries must name "ref" itself. An array follows its item type and refuses when it
    // has none. Type names are compared with case, so "REF" is unknown.
    const Case cases[] = {
        {"ref", {}, {}, true},
        {"int", {}, {}, true},
        {"float", {}, {}, true},
        {"duration", {}, {}, true},
        {"value", {}, {}, true},
        {"value", {"int", "ref"}, {}, true},
        {"value", {"int", "float"}, {}, false},
        {"array", {}, std::string("value"), true},
        {"array", {}, std::string("int"), false},
        {"array", {}, {}, false},
        {"string", {}, {}, false},
        {"enum", {}, {}, false},
        {"label-ref", {}, {}, false},
        {"", {}, {}, false},
        {"REF", {}, {}, false},
    };
    for (const Case& c : cases) {
        ParamDef param;
        param.type = c.type;
        param.accepts = c.accepts;
        param.itemType = c.itemType;
        EXPECT_EQ(param.acceptsRef(), c.expected) << "type '" << c.type << "'";
    }
}

TEST(BlockDefEditorNodeType, ElseBranchWinsOverFlowControl) {
    struct Case {
        bool hasElseBranch;
        const char* flowControl;
        const char* expected;
    };
    // The first two rows differ only in flowControl and agree in the result, which shows that the
    // else branch is tested first. Values without a node type of their own, the empty one
    // included, fall back to "stepNode".
    const Case cases[] = {
        {true, "terminal", "ifNode"},  {true, "", "ifNode"},
        {false, "terminal", "endNode"}, {false, "goto", "gotoNode"},
        {false, "branching", "stepNode"}, {false, "sequential", "stepNode"},
        {false, "", "stepNode"},
    };
    for (const Case& c : cases) {
        BlockDef block;
        block.hasElseBranch = c.hasElseBranch;
        block.flowControl = c.flowControl;
        EXPECT_EQ(block.editorNodeType(), c.expected) << c.flowControl << " else=" << c.hasElseBranch;
    }
}

// The tuple items are records nested inside a record, where a shared pointer would let an edit of
// the copy reach the source.
TEST(SchemaModel, CopyIsDeepAndIndependent) {
    Schema source;
    ParamDef item;
    item.type = "ref";
    ParamDef tuple;
    tuple.type = "array";
    tuple.tupleItems = {item};
    source.blocks["parse_can"].fields["target"] = tuple;
    // The list is present but empty, which differs from an absent one; the copy must keep that
    // difference.
    source.types["value"].oneOf = std::vector<std::string>{};

    Schema copy = source;
    copy.blocks["parse_can"].fields["target"].tupleItems[0].type = "int";
    copy.types["value"].oneOf->push_back("int");

    EXPECT_EQ(source.blocks["parse_can"].fields["target"].tupleItems[0].type, "ref");
    ASSERT_TRUE(source.types["value"].oneOf.has_value());
    EXPECT_TRUE(source.types["value"].oneOf->empty());
}

TEST(SchemaModel, MapsWalkInByteOrder) {
    Schema schema;
    for (const char* name : {"a2", "a10", "a", "Z"}) {
        schema.blocks[name];
    }
    std::vector<std::string> order;
    for (const auto& [name, block] : schema.blocks) {
        order.push_back(name);
    }
    // Upper case sorts before lower case in ASCII, a prefix comes before longer names, and "a10"
    // precedes "a2" because '1' is less than '2'.
    EXPECT_EQ(order, (std::vector<std::string>{"Z", "a", "a10", "a2"}));
}

}  // namespace
}  // namespace stvcc::schema
