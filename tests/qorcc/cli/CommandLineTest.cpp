// Parsing `qorcc <subcommand> [options] [projectDir]`: each row a command line and what it
// becomes, written compactly ("sub=… dir=… verbose only=a,b rules" or "refused: …").
#include <gtest/gtest.h>

#include "qorcc/cli/CommandLine.h"

namespace {

using qorcc::cli::parseArgs;

// Flattens a parse result into one line, so a table can check all its fields with a single string
// comparison. Optional parts appear only when set, which means an unexpected flag or filter also
// fails the row. A refused result shows just its error.
std::string render(const qorcc::cli::ParsedArgs& parsed) {
    if (!parsed.ok) return "refused: " + parsed.error;
    std::string text = "sub=" + parsed.subcommand + " dir=" + parsed.projectDir.string();
    if (parsed.verbose) text += " verbose";
    if (!parsed.only.empty()) {
        text += " only=";
        for (std::size_t i = 0; i < parsed.only.size(); ++i) text += (i ? "," : "") + parsed.only[i];
    }
    if (parsed.exportRules) text += " rules";
    return text;
}

TEST(CommandLine, Parses) {
    // The arguments include the program name, and the second one is taken as the subcommand
    // whatever it looks like, even "--verbose". A later --only replaces the earlier list, and
    // empty names are dropped, so "a,,b," gives a and b. An empty directory argument counts as not
    // given, which is why "" followed by "a" is accepted while "a" followed by "b" is refused.
    struct Row {
        std::vector<std::string> args;
        const char* expected;
    } rows[] = {
        {{}, "refused: missing subcommand (build|validate|generate|extract|sync-stubs|info)"},
        {{"qorcc"}, "refused: missing subcommand (build|validate|generate|extract|sync-stubs|info)"},
        {{"qorcc", "build", "p"}, "sub=build dir=p"},
        {{"qorcc", "build", "--json", "p", "--verbose", "--json"}, "sub=build dir=p verbose"},
        {{"qorcc", "--verbose", "build"}, "sub=--verbose dir=build"},
        {{"qorcc", "build", "p", "--only=a"}, "refused: --only is only valid for `sync-stubs`"},
        {{"qorcc", "sync-stubs", "p", "--only=a,,b,", "--only=c"}, "sub=sync-stubs dir=p only=c"},
        {{"qorcc", "sync-stubs", "--only=a,,b,", "p"}, "sub=sync-stubs dir=p only=a,b"},
        {{"qorcc", "sync-stubs", "--only=,,"}, "sub=sync-stubs dir="},
        {{"qorcc", "info", "--export-rules"}, "sub=info dir= rules"},
        {{"qorcc", "build", "--export-rules"}, "refused: --export-rules is only valid for `info`"},
        {{"qorcc", "build", "a", "b"}, "refused: unexpected positional argument: b"},
        {{"qorcc", "build", "", "a"}, "sub=build dir=a"},
        {{"qorcc", "-h", "--bogus"}, "refused: unknown flag: --bogus"},
        {{"qorcc", "build", "-"}, "refused: unknown flag: -"},
        {{"qorcc", "build", "--only"}, "refused: unknown flag: --only"},
        {{"qorcc", "build", "--json=yes"}, "refused: unknown flag: --json=yes"},
        // The first refusal wins; later arguments are not looked at.
        {{"qorcc", "build", "--bogus", "a", "b"}, "refused: unknown flag: --bogus"},
    };
    for (const Row& row : rows) {
        std::string line;
        // Brackets keep empty arguments and argument boundaries visible in a failure message.
        for (const std::string& arg : row.args) line += "[" + arg + "]";
        EXPECT_EQ(render(parseArgs(row.args)), row.expected) << line;
    }
}

}  // namespace
