// Tests of the embedded schema and catalogue: up to date with the generator, and loading as expected.
#include "stvcc/embedded/DefaultLocalConst.h"
#include "stvcc/schema/SchemaLoader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace stvcc {
namespace {

// Checks the built-in schema and local-constant catalogue in two ways: one test reruns the Python
// generator and compares its output with the committed sources, the others load the embedded data
// through SchemaLoader and compare counts and chosen entries. Every loading test takes its own
// Schema from loadDefaultSchema, so nothing one test changes reaches another. A failed load is
// recorded as a test failure and gives back an empty schema, so the counts that follow fail as
// well. The macros STV_SOURCE_DIR and STV_BINARY_DIR must be string literals, since one of them is
// joined to its neighbours by the preprocessor.
schema::Schema loadDefaultSchema() {
    adapters::SchemaLoader loader;
    auto result = loader.loadBuiltIn();
    if (!result.isOk()) {
        // ADD_FAILURE is used because the ASSERT macros return without a value and so cannot stand
        // in a function that returns a Schema.
        ADD_FAILURE() << "embedded schema: " << result.error().front().message;
        return {};
    }
    return result.value();
}

std::string readFile(const std::filesystem::path& path) {
    // Binary mode keeps line endings as they are, so the comparison is byte for byte. A file that
    // cannot be opened gives an empty string, not an error.
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

TEST(EmbeddedData, GeneratedSourcesMatchTheGenerator) {
    const std::filesystem::path out = std::filesystem::path(STV_BINARY_DIR) / "embedded-data-check";
    // Output of an earlier run is removed first, or a generator that no longer writes a file could
    // still pass on the stale copy.
    std::filesystem::remove_all(out);
    // Both paths are quoted for the shell, so directories with spaces stay one argument.
    const std::string command = "python3 \"" STV_SOURCE_DIR "/tools/gen_embedded_data.py\" \"" + out.string() + "\"";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    for (const char* name : {"DefaultSchemaData.cpp", "DefaultLocalConstData.cpp"}) {
        const std::string committed = readFile(std::filesystem::path(STV_SOURCE_DIR) / "stvcc" / "embedded" / name);
        // Without this check two unreadable files would compare equal, both being empty.
        EXPECT_FALSE(committed.empty()) << name;
        // EXPECT_TRUE on the comparison keeps a mismatch from printing both files in full, as
        // EXPECT_EQ would.
        EXPECT_TRUE(committed == readFile(out / name)) << name << " differs from tools/gen_embedded_data.py output";
    }
}

TEST(EmbeddedData, SchemaLoadsWithExpectedShape) {
    schema::Schema schema = loadDefaultSchema();
    EXPECT_EQ(schema.version, "2.2.0");
    EXPECT_EQ(schema.blocks.size(), 56u);
    EXPECT_EQ(schema.triggers.size(), 10u);
    EXPECT_EQ(schema.enums.size(), 15u);
    EXPECT_EQ(schema.types.size(), 2u);
    EXPECT_EQ(schema.categories.size(), 12u);
    // The alias table lists 57 actions.
    EXPECT_EQ(schema.twsCompat.actionNameAliases.size(), 57u);
    EXPECT_EQ(schema.twsCompat.triggerNameAliases.size(), 14u);
    // The misspelt and the correct name must both lead to the same action.
    EXPECT_EQ(schema.twsCompat.actionNameAliases.at("RecieveCanMessage"), "receive_can");
    EXPECT_EQ(schema.twsCompat.actionNameAliases.at("ReceiveCanMessage"), "receive_can");
    EXPECT_EQ(schema.twsCompat.mandatoryConsts, std::vector<std::string>{"ANY_TEXT"});
    EXPECT_FALSE(schema.twsCompat.constsCaseSensitive);
    EXPECT_TRUE(schema.twsCompat.globalsCaseSensitive);
    // The offset is kept as its hexadecimal text, not as a number.
    EXPECT_EQ(schema.binaryFormat.varOffsets.at("localConst"), "0x4000");
    EXPECT_EQ(schema.binaryFormat.userEventsOffset, 100);
    EXPECT_EQ(schema.binaryFormat.protocolVersions.at("5").features, (std::vector<std::string>{"basic", "float", "string"}));
    // The schema brings no constants of its own; they arrive only when a catalogue is applied, as
    // in the last test of this file.
    EXPECT_TRUE(schema.localConsts.empty());
}

TEST(EmbeddedData, ProgramOpcodesAndFlags) {
    schema::Schema schema = loadDefaultSchema();
    std::set<int> programOpcodes;
    std::vector<std::string> skipped;
    for (const auto& [name, block] : schema.blocks) {
        if (block.opcodeDomain == "program") {
            // Base 16 accepts the id with or without a 0x prefix. Being a set, programOpcodes
            // folds two blocks with the same opcode into one, so this test does not notice
            // duplicates.
            programOpcodes.insert(std::stoi(block.id, nullptr, 16));
        }
        if (block.skipInBinary) {
            skipped.push_back(name);
        }
    }
    std::set<int> expected;
    // The range 0x00 to 0x2F holds 48 values; leaving out 0x13 and 0x16 gives 46. Comparing whole
    // sets catches an opcode that is missing as well as one that is extra, so a new program block
    // needs a change here.
    for (int opcode = 0x00; opcode <= 0x2F; ++opcode) {
        if (opcode != 0x13 && opcode != 0x16) {
            expected.insert(opcode);
        }
    }
    EXPECT_EQ(programOpcodes, expected);
    EXPECT_EQ(skipped, std::vector<std::string>{"return"});

    const schema::BlockDef& ifBlock = schema.blocks.at("if");
    // Default properties are compared as JSON text, so key order and spacing count. The order
    // here, left, op, right, differs from fieldOrder below, which is left, right, op.
    EXPECT_EQ(ifBlock.defaultProps, R"({"left":"flag","op":"EQ","right":1})");
    EXPECT_EQ(ifBlock.editorNodeType(), "ifNode");
    EXPECT_EQ(ifBlock.fieldOrder, (std::vector<std::string>{"left", "right", "op"}));
    EXPECT_EQ(ifBlock.outputLabels.at("else"), "False");
    EXPECT_EQ(schema.blocks.at("math").defaultProps, R"({"left":"a","op":"ADD","result":"result","right":"b"})");
    EXPECT_EQ(schema.blocks.at("sms").defaultProps, "{}");
    EXPECT_EQ(schema.blocks.at("goto").editorNodeType(), "gotoNode");
    EXPECT_FALSE(schema.blocks.at("goto").hasFieldOrder);
    EXPECT_EQ(schema.blocks.at("return").editorNodeType(), "endNode");
    EXPECT_EQ(schema.blocks.at("set_wifi_network").fields.at("ssid").maxLength, 19);
    EXPECT_EQ(schema.blocks.at("parse_can").fields.at("fields").tupleItems.size(), 4u);
    EXPECT_EQ(schema.blocks.at("receive_can").fields.at("length").requires_, std::vector<std::string>{"bus"});
    EXPECT_EQ(schema.blocks.at("setFlagOfInvalidCoordinates").stepFields.count("setflagofinvalidcoordinates"), 1u);
    EXPECT_EQ(schema.blocks.at("math_filter").opcodeDomain, "filter");

    const schema::TriggerDef& sms = schema.triggers.at("incoming_sms");
    // ASSERT stops the test here, because the next line dereferences the optional.
    ASSERT_TRUE(sms.variadicField.has_value());
    EXPECT_EQ(sms.variadicField->prefix, "phone");
    EXPECT_EQ(sms.implicitLocalConst, (std::vector<std::string>{"PHONE_NUMBER", "SMS_MESSAGE"}));
    EXPECT_FALSE(schema.triggers.at("rs485_data").hasFieldOrder);
    EXPECT_EQ(schema.triggers.at("get_parameter").opcodeDomain, "filter");
    EXPECT_EQ(schema.enums.at("MathOp").values.at("MOD").allowedTypes, std::vector<std::string>{"int"});
    EXPECT_EQ(schema.enums.at("FuelType").values.at("DIESEL_SUMMER").id, 860);
}

TEST(EmbeddedData, CatalogueAppliesStrictlyAndLeniently) {
    const std::filesystem::path path = std::filesystem::path(STV_BINARY_DIR) / "embedded-localConst.json";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the loader opens it.
    std::ofstream(path, std::ios::binary) << embedded::DEFAULT_LOCAL_CONST;

    schema::Schema strict = loadDefaultSchema();
    auto applied = adapters::SchemaLoader().loadLocalConstsChecked(path.string(), strict);
    // The file is removed before the first assertion that can leave the test early.
    std::filesystem::remove(path);
    ASSERT_TRUE(applied.isOk()) << applied.error();
    EXPECT_EQ(applied.value(), 409u);
    EXPECT_EQ(strict.containerSkips, (std::vector<std::int32_t>{196, 197}));

    schema::Schema lenient = loadDefaultSchema();
    // An empty warning list means that no embedded id fell outside the accepted range.
    EXPECT_TRUE(adapters::SchemaLoader().loadLocalConstsFromString(std::string(embedded::DEFAULT_LOCAL_CONST), lenient).empty());
    ASSERT_EQ(lenient.localConsts.size(), 409u);
    // Both modes must give the same skips for faultless data; they may differ only in how they
    // treat faults.
    EXPECT_EQ(lenient.containerSkips, strict.containerSkips);

    struct Case {
        const char* name;
        std::int32_t id;
    };
    // The ids are pinned one by one because they don't simply follow the numbers in the names:
    // CAN8BITR0 to CAN8BITR30 goes from 133 to 163, a step of 30, but MODBUS_9 to MODBUS_10 jumps
    // from 267 to 335.
    const Case ids[] = {{"MILEAGE", 195}, {"LATITUDE", 198}, {"IRIDIUM_TIME", 408}, {"CAN8BITR0", 133},
                        {"CAN8BITR30", 163}, {"CAN16BITR14", 178}, {"CAN32BITR0", 179}, {"MODBUS_9", 267},
                        {"MODBUS_10", 335}, {"FRIDGE_COMP_2_DOOR", 104}, {"FRIDGE_COMP_3_EVAPORATOR", 116}};
    for (const Case& c : ids) {
        EXPECT_EQ(lenient.localConsts.at(c.name).id, c.id) << c.name;
    }
    // Aliases are compared in order. The non-ASCII bytes of the second one are written as escapes,
    // so the test doesn't depend on the source file's encoding.
    EXPECT_EQ(lenient.localConsts.at("GSM_UNIT_ENABLED").aliases,
              (std::vector<std::string>{"GSM-UNIT_ENABLED", "\xd0\x9c\xd0\x9e\xd0\x94\xd0\xa3\xd0\x9b\xd0\xac_GSM_"
                                        "\xd0\x92\xd0\x9a\xd0\x9b\xd0\xae\xd0\xa7\xd0\x95\xd0\x9d"}));
    EXPECT_EQ(lenient.localConsts.at("LONGITUDE").type, "float");
    EXPECT_EQ(lenient.localConsts.at("COMMAND_TEXT").type, "string");
}

}  // namespace
}  // namespace stvcc
