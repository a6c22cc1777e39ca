// Tests of the configuration descriptor: groups, escaping, parameter lines, ROM keys and the archive.
#include <gtest/gtest.h>

#include "stvcc/scripts/ConfigDescriptor.h"
#include "tests/stvcc/scripts/ConfigFixtures.h"

namespace stvcc::config {
namespace {

using config_test::configured;

// The settings lines that name an element, without their indentation.
std::vector<std::string> elementLines(const std::string& settings, const std::string& element) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < settings.size()) {
        const std::size_t end = settings.find('\n', start);
        std::string line = settings.substr(start, end - start);
        // A line of nothing but spaces gives npos here, so erase empties it and the test below
        // drops it.
        line.erase(0, line.find_first_not_of(' '));
        // Searching backwards from position 0 tests only the start of the line. The space after
        // the element's name keeps longer names out: asking for "param" does not pick up an
        // element called "params", and closing tags fail on their slash.
        if (line.rfind("<" + element + " ", 0) == 0) lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// Commands are listed under their group, not in declaration order: a and c share "Net", so c comes
// before b. The ungrouped b falls into a group named after the program, "Tracker", which takes its
// place between "Net" and "Power" because b is declared between their first members.
TEST(ConfigDescriptor, GroupsInFirstOccurrenceOrderWithTheProgramNameForUngrouped) {
    const ConfigDescriptor descriptor = describe(configured(
        "  param int a = 0 (id: 1, rom: 1, group: \"Net\")\n"
        "  param int b = 0 (id: 2, rom: 2)\n"
        "  param int c = 0 (id: 3, rom: 3, group: \"Net\")\n"
        "  param int d = 0 (id: 4, rom: 4, group: \"Power\")\n",
        "chain c on device_start {\n}\n", "Tracker"));
    EXPECT_EQ(elementLines(descriptor.settings, "group"),
              (std::vector<std::string>{"<group name=\"Net\">", "<group name=\"Tracker\">", "<group name=\"Power\">"}));
    std::vector<std::string> commands;
    // The text up to and including the name's opening quote takes fifteen characters, so sixteen
    // keep the one-letter parameter name and cut the attributes behind it.
    for (const std::string& line : elementLines(descriptor.settings, "command")) commands.push_back(line.substr(0, 16));
    EXPECT_EQ(commands, (std::vector<std::string>{"<command name=\"a", "<command name=\"c", "<command name=\"b",
                                                  "<command name=\"d"}));
}

TEST(ConfigDescriptor, TextsAreEscapedForEachFile) {
    const ConfigDescriptor descriptor =
        describe(configured("  param int a = 0 (id: 1, rom: 1, label: \"T\\tq\\\"<&'>\", hint: \"x\\ny\")\n"));
    // The manifest is JSON: the tab, the quote and the newline are escaped with a backslash, while
    // the angle brackets, the ampersand and the apostrophe stay as they are.
    EXPECT_NE(descriptor.manifest.find("\"label\":\"T\\tq\\\"<&'>\",\"hint\":\"x\\ny\""), std::string::npos)
        << descriptor.manifest;
    // The settings are XML, where a raw tab or newline inside an attribute would be read back as a
    // space, so both are written as character references.
    EXPECT_NE(descriptor.settings.find("<command name=\"T&#9;q&quot;&lt;&amp;&apos;&gt;\""), std::string::npos)
        << descriptor.settings;
    EXPECT_NE(descriptor.settings.find(" hint=\"x&#10;y\""), std::string::npos);
}

TEST(ConfigDescriptor, ParamLinesByType) {
    const ConfigDescriptor descriptor = describe(configured(
        "  param bool armed = true (id: 1, rom: 1)\n"
        "  param string apn = \"net\" (id: 2, rom: 2, size: 16, unit: \"u\")\n"
        "  param enum mode = 0 (id: 3, rom: 3, values: [0: \"\", 5: \"Five\"])\n"
        "  param float f = 0.5 (id: 4, rom: 4, min: 0.0)\n",
        "chain c on device_start {\n}\n", "p"));
    // Both the command templates and the answer patterns start with this head: the script's name,
    // a space and the schema tag. A comma and the parameter's id follow it.
    const std::string head = "STVCFG_" + std::string(config_test::SCRIPT_ID_HEX) + " " + descriptor.schemaTag;
    EXPECT_EQ(elementLines(descriptor.settings, "param"),
              (std::vector<std::string>{
                  "<param type=\"integer\" name=\"armed\" min=\"0\" max=\"1\" default=\"1\" response_regexp=\"^" + head +
                      ",1,OK,(.*)$\" gui_type=\"checkbox\"/>",
                  "<param type=\"string\" name=\"apn\" size=\"15\" default=\"net\" dimension=\"u\" response_regexp=\"^" +
                      head + ",2,OK,(.*)$\"/>",
                  "<param type=\"list\" name=\"mode\" default=\"0\" response_regexp=\"^" + head + ",3,OK,(.*)$\">",
                  "<param type=\"float\" name=\"f\" min=\"0\" default=\"0.5\" response_regexp=\"^" + head +
                      ",4,OK,(.*)$\"/>",
              }));
    // A list item needs a visible name, so the empty label of value 0 is replaced by the number
    // itself. The manifest, checked below, keeps the label empty.
    EXPECT_EQ(elementLines(descriptor.settings, "item"),
              (std::vector<std::string>{"<item name=\"0\" value=\"0\"/>", "<item name=\"Five\" value=\"5\"/>"}));
    // The test command ends after the id and so reads the parameter; the setup template adds a
    // comma and the placeholder for the new value.
    EXPECT_NE(descriptor.settings.find("test_command=\"" + head + ",2\" setup_template=\"" + head + ",2,{1}\">"),
              std::string::npos);
    EXPECT_NE(descriptor.manifest.find("\"values\":[{\"value\":0,\"label\":\"\"},{\"value\":5,\"label\":\"Five\"}]"),
              std::string::npos);
    // The manifest gives the declared size of 16 bytes, the settings line above 15 characters: one
    // byte goes to the terminating zero.
    EXPECT_NE(descriptor.manifest.find("\"type\":\"string\",\"size\":16,"), std::string::npos);
}

TEST(ConfigDescriptor, AStringWithoutSizeTakesFourBytes) {
    ast::Program program = configured("");
    // The record is added by hand with no size set, so the descriptor has to supply one: 4 bytes
    // in the manifest and, less the terminating zero, 3 characters in the settings.
    program.config->params.push_back(config_test::param(1, 1, ast::ParamType::String, "s", std::string("ab")));
    const ConfigDescriptor descriptor = describe(program);
    EXPECT_NE(descriptor.manifest.find("\"size\":4,"), std::string::npos);
    EXPECT_NE(descriptor.settings.find(" size=\"3\" "), std::string::npos);
}

TEST(ConfigDescriptor, RomKeyListsAreSortedExceptTheReservedOnes) {
    ast::Program program = configured(
        "  param int a = 0 (id: 1, rom: 9)\n  param int b = 0 (id: 2, rom: 2)\n"
        "  tombstone (id: 3, rom: 7)\n  tombstone (id: 4, rom: 3)\n  reserve rom [20, 12]\n");
    // The parser sorts the reserved keys; the descriptor keeps whatever order the section has.
    program.config->reservedRom = {20, 12};
    const std::string manifest = describe(program).manifest;
    // The comparison runs to the end of the manifest, so it also fixes these two members as the
    // last ones. The tombstone records keep declaration order (7, 3), while their keys are sorted
    // under romKeys (3, 7).
    EXPECT_EQ(manifest.substr(manifest.find("\"tombstones\":[{")),
              "\"tombstones\":[{\"paramId\":3,\"romKey\":7},{\"paramId\":4,\"romKey\":3}],"
              "\"romKeys\":{\"params\":[2,9],\"tombstones\":[3,7],\"reserved\":[20,12]}}");
}

// The archive is the two files stored: 224 bytes of headers and names around them.
TEST(ConfigDescriptor, TheSizeLimitIsInclusive) {
    ast::Program program = configured("  param int a = 0 (id: 1, rom: 1, group: \"g\", hint: \"\")\n");
    const std::size_t base = describe(program).zip.size();
    // Also keeps the subtraction below from wrapping, as both sizes are unsigned.
    ASSERT_LT(base, 2000u);
    // A hint character adds a byte to each file; the program's name, with every parameter
    // grouped, one to the manifest alone.
    const std::size_t missing = DESCRIPTOR_ZIPPED_LIMIT - base;
    // Each hint character costs two bytes and the name covers an odd remainder: with 63001 bytes
    // missing, 31500 characters go into the hint and one into the name.
    program.config->params[0].hint = std::string(missing / 2, 'h');
    program.name += std::string(missing % 2, 'n');
    const ConfigDescriptor atLimit = describe(program);
    ASSERT_EQ(atLimit.zip.size(), DESCRIPTOR_ZIPPED_LIMIT);
    EXPECT_FALSE(descriptorLimitError(atLimit, *program.config));

    // One more byte in the manifest alone takes the archive from 65536 to 65537. The unpacked size
    // is then 65537 less the 224 bytes of the archive's own, 65313, far below its limit, so only
    // the zipped limit can cause the error.
    program.name += "n";
    // A span with known values shows that the error points at the section it was given.
    program.config->span = Span{"p.twc", 0, 6, 2, 1, 2, 7};
    const ConfigDescriptor over = describe(program);
    const auto error = descriptorLimitError(over, *program.config);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->severity, Severity::Error);
    EXPECT_EQ(error->code, diagCode(678));
    EXPECT_EQ(error->category, DiagnosticCategory::Validation);
    EXPECT_EQ(error->message, "the parameter descriptor is 65537 bytes zipped and " +
                                  std::to_string(over.manifest.size() + over.settings.size()) +
                                  " unpacked; the limits are 65536 and 262144 (shorten labels and hints)");
    EXPECT_EQ(error->spans, std::vector<Span>{*program.config->span});
}

TEST(ConfigDescriptor, TheUnpackedLimitHoldsOnItsOwn) {
    // The archive stays empty, so its size is 0 and only the unpacked limit can be exceeded.
    ConfigDescriptor descriptor;
    descriptor.manifest = std::string(DESCRIPTOR_UNPACKED_LIMIT, 'm');
    EXPECT_FALSE(descriptorLimitError(descriptor, ast::ConfigDecl{}));
    // The limit applies to the sum of both files: the manifest alone fills the 262144 bytes, and
    // this single byte makes 262145.
    descriptor.settings = "s";
    const auto error = descriptorLimitError(descriptor, ast::ConfigDecl{});
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message,
              "the parameter descriptor is 0 bytes zipped and 262145 unpacked; the limits are 65536 and 262144 "
              "(shorten labels and hints)");
    // A section built without a span leaves the error without a location instead of giving it an
    // empty one.
    EXPECT_TRUE(error->spans.empty());
}

}  // namespace
}  // namespace stvcc::config
