// Tests of reading pages, chains, triggers and placements, and where an unnamed page is placed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ParserTestSupport.h"

namespace {

using namespace stvcc;
using namespace stvcc::twc::testing;

// Checks how source text becomes pages, chains, triggers and placements. Each case goes through
// parseText, and both the diagnostics and a one-line dump of the triggers are compared with
// literals. The dump shows the page name in quotes, the chain name, the event with its parameters,
// and the placement's id and x. A chain without a trigger prints nothing after "on", so those
// expected strings keep a trailing space. A separate test covers where the unnamed page lands
// among the named ones.
std::string dumpTriggers(const ast::Program& program) {
    std::string out;
    for (const auto& page : program.pages) {
        for (const auto& chain : page.chains) {
            if (!out.empty()) out += " || ";
            out += "'" + page.name + "'/" + chain.name + " on " + chain.trigger.event;
            if (!chain.trigger.params.empty()) out += "(" + dumpParams(chain.trigger.params) + ")";
            if (chain.trigger.ui) {
                out += " ui(" + chain.trigger.ui->id + "," + (chain.trigger.ui->x ? std::to_string(*chain.trigger.ui->x) : "-") +
                       ")";
            }
        }
    }
    return out;
}

// One source text with its expected trigger dump and diagnostics. Cases that fail to parse leave
// chains empty, and cases that parse here expect no diagnostics.
struct ChainCase {
    const char* name;
    std::string source;  // after the program header
    std::string chains;
    std::string diagnostics;
};

TEST(TwcChainsTest, PagesChainsTriggersAndPlacements) {
    // In the suffix case, the third chain Main finds Main and Main_2 taken and becomes Main_3, the
    // fourth becomes Main_4, and the second Main_2 becomes Main_2_2. Names are unique within a
    // page only, so page A may have its own Main. Several failing cases list more than one error
    // because parsing continues after the first.
    const std::vector<ChainCase> cases = {
        {"trigger in the header or the body",
         "chain a on device_start {\n}\nchain b {\non device_start\n}\nchain c {\n}",
         "''/a on device_start || ''/b on device_start || ''/c on ", ""},
        {"unique names per page", "chain Main {\n}\nchain Main {\n}\npage \"A\" {\nchain Main {\n}\n}",
         "''/Main on  || ''/Main_2 on  || 'A'/Main on ", ""},
        {"suffixes skip names already taken",
         "chain Main {\n}\nchain Main_2 {\n}\nchain Main {\n}\nchain Main {\n}\nchain Main_2 {\n}",
         "''/Main on  || ''/Main_2 on  || ''/Main_3 on  || ''/Main_4 on  || ''/Main_2_2 on ", ""},
        {"pages with one name share a page", "page \"A\" {\nchain x {\n}\n}\npage \"A\" {\nchain y {\n}\n}",
         "'A'/x on  || 'A'/y on ", ""},
        {"string chain name", "chain \"My chain\" {\n}", "''/My chain on ", ""},
        {"positional trigger arguments with a variadic field",
         "chain a on incoming_command(\"CMD\", x, y, z) {\n}",
         "''/a on incoming_command(arg='x',arg_2='y',arg_3='z',command='CMD')", ""},
        {"positional after named", "chain a on incoming_command(command: \"A\", x) {\n}", "",
         "636 positional argument after named argument in trigger @2:43"},
        {"trigger without field order takes names", "chain a on rs485_data(subnet: 1, device: 2) {\n}",
         "''/a on rs485_data(device=2,subnet=1)", ""},
        {"trigger without field order refuses positions", "chain a on rs485_data(5) {\n}", "",
         "620 expected ')' after trigger parameters, got 'NUMBER' @2:23 | "
         "620 expected '{' after trigger in chain, got 'NUMBER' @2:23 | "
         "628 unexpected token 'NUMBER' in statement position @2:23"},
        {"too many positional arguments", "chain a on make_photo(RS232, 2) {\n}", "",
         "637 too many positional arguments for trigger 'make_photo' @2:31"},
        {"unknown trigger takes names", "chain a on whatever(k: Mode::Fast) {\n}", "''/a on whatever(k='Fast')", ""},
        {"trigger without event", "chain a on {\n}", "", "623 expected trigger type after 'on' @2:12"},
        {"chain without name", "chain {\n}", "", "623 expected chain name after 'chain' @2:7 | "
                                                "628 unexpected token '{' at top level @2:7 | "
                                                "628 unexpected token '}' at top level @3:1"},
        {"placement before and after the name",
         "@ui(id: \"c1\", x: 5)\nchain a {\n}\nchain b @ui(id: \"c2\") on device_start {\n}",
         "''/a on  ui(c1,5.000000) || ''/b on device_start ui(c2,-)", ""},
        {"placement inside a page", "page \"P\" {\n@ui(id: \"p\")\nchain a {\n}\n}", "'P'/a on  ui(p,-)", ""},
        {"placement inside a page before something else", "page \"P\" {\n@ui(id: \"p\")\nx\n}", "",
         "628 expected 'chain' after @ui annotation inside page @4:1"},
        {"stray token inside a page", "page \"P\" {\n5\nchain a {\n}\n}", "",
         "628 expected 'chain' inside page block @3:1"},
        {"page without name", "page {\n}", "", "622 expected page name string after 'page' @2:6 | "
                                              "628 unexpected token '{' at top level @2:6 | "
                                              "628 unexpected token '}' at top level @3:1"},
        {"@ui without parentheses gives no placement", "@ui\nchain a {\n}", "''/a on ", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto outcome = parseText("program \"p\"\n" + c.source + "\n");
        // Compared before the dump and for failed parses as well, so an unexpected failure shows
        // here even though the dump is then skipped.
        EXPECT_EQ(outcome.diagnostics, c.diagnostics);
        if (outcome.ok) {
            EXPECT_EQ(dumpTriggers(outcome.program), c.chains);
        }
    }
}

// Top-level chains belong to a page with an empty name. Here page A closes before chain x and page
// B opens after it, so the expected order is A, unnamed, B, not the unnamed page first or last.
TEST(TwcChainsTest, UnnamedPageIsAppendedWhereItsFirstChainEnds) {
    const auto outcome = parseText("program \"p\"\npage \"A\" {\n}\nchain x {\n}\npage \"B\" {\n}\n");
    ASSERT_TRUE(outcome.ok) << outcome.diagnostics;
    // Asserted, not merely expected, because the lines below index the three pages.
    ASSERT_EQ(outcome.program.pages.size(), 3u);
    EXPECT_EQ(outcome.program.pages[0].name, "A");
    EXPECT_EQ(outcome.program.pages[1].name, "");
    EXPECT_EQ(outcome.program.pages[2].name, "B");
    const auto& chain = outcome.program.pages[1].chains[0];
    // Parsing alone gives the chain no edges.
    EXPECT_TRUE(chain.edges.empty());
    ASSERT_TRUE(chain.span.has_value());
    EXPECT_EQ(chain.span->startLine, 4u);
}

}  // namespace
