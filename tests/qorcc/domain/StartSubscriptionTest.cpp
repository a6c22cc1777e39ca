// The SetTimer line that subscribes an archive callback inside start().
#include <gtest/gtest.h>

#include "qorcc/domain/StartSubscription.h"

namespace {

using namespace qorcc::domain;

// Checks where the subscription line goes in a script, when the script must stay as it is, and how
// the opening brace of start() is found. The inserting function returns the whole text, so a
// refusal shows only as output equal to the input. The last test calls the brace search directly
// and compares byte offsets.
TEST(StartSubscription, InsertsIntoTheBodyOfStart) {
    // Holds no indentation or line break, because these differ from row to row.
    const std::string line = "SetTimer(0, \"cb\", 10000, true);";
    const struct {
        const char* label;
        std::string text;
        std::string expected;
    } rows[] = {
        {"empty body on one line", "public start() {}", "public start() {    " + line + "\n}"},
        {"before the closing line", "public start()\n{\n    a();\n}\n", "public start()\n{\n    a();\n    " + line + "\n}\n"},
        {"tab indentation", "public start()\n{\n\tb();\n}\n", "public start()\n{\n\tb();\n\t" + line + "\n}\n"},
        {"a body of blank lines", "public start()\n{\n  \n\n}\n", "public start()\n{\n  \n\n    " + line + "\n}\n"},
        {"statement on the opening line", "public start() { x; }", "public start() { " + line + "\n x; }"},
        {"event wins over public", "public start()\n{\n}\nevent start()\n{\n}\n",
         "public start()\n{\n}\nevent start()\n{\n    " + line + "\n}\n"},
        {"nested braces", "public start()\n{\n  if (a) {\n    b();\n  }\n}\n",
         "public start()\n{\n  if (a) {\n    b();\n  }\n  " + line + "\n}\n"},
        {"space before the list", "public  start (a, b)\n{\n}\n", "public  start (a, b)\n{\n    " + line + "\n}\n"},
        // Braces inside strings and comments do not move the end of the body.
        {"braces in a string and a comment", "public start()\n{\n    s(\"{\"); // {\n}\npublic g()\n{\n}\n",
         "public start()\n{\n    s(\"{\"); // {\n    " + line + "\n}\npublic g()\n{\n}\n"},
    };
    // The line takes its indentation from the body, such as a tab or the two spaces of the outer
    // statement, and uses four spaces when the body is blank. It goes in front of the closing
    // brace's line; if the body shares one line with its braces, it goes right after the opening
    // brace. An event start() is preferred even when a public one comes first.
    for (const auto& row : rows) {
        EXPECT_EQ(ensureStartSubscribes(row.text, "cb", 10000, LineEnding::LF), row.expected) << row.label;
    }
    EXPECT_EQ(ensureStartSubscribes("public start()\r\n{\r\n}\r\n", "cb", 5, LineEnding::CRLF),
              "public start()\r\n{\r\n    SetTimer(0, \"cb\", 5, true);\r\n}\r\n");
}

TEST(StartSubscription, LeavesTheTextAlone) {
    const struct {
        const char* label;
        std::string text;
        // The default lets rows leave the name out; the row about an empty name overrides it.
        std::string function = "cb";
    } rows[] = {
        {"no start", "public stop()\n{\n}\n"},
        {"empty function name", "public start()\n{\n}\n", ""},
        {"already named, even in a comment", "public start()\n{\n    // SetTimer(0, \"cb\", 1, true);\n}\n"},
        {"a function named starter", "public starter()\n{\n}\n"},
        {"keyword glued to a letter", "xpublic start()\n{\n}\n"},
        {"no blank after the keyword", "public(start)\n{\n}\n"},
        {"a declaration without a body", "forward public start();\n"},
        {"no closing parenthesis", "public start(\n{\n}\n"},
        {"unbalanced body", "public start()\n{\n    {\n}\n"},
        {"unclosed string in the body", "public start()\n{\n    s(\"}\n}\n"},
        {"empty text", ""},
    };
    for (const auto& row : rows) {
        // A commented-out call counts as present, so a user who disabled it does not get it back.
        // A body whose end cannot be found, through a missing brace or an open string, is left
        // untouched.
        EXPECT_EQ(ensureStartSubscribes(row.text, row.function, 10000, LineEnding::LF), row.text) << row.label;
    }
}

TEST(StartSubscription, FindsTheBodyOfTheFirstDeclarationWithABody) {
    // The first declaration takes 16 bytes with its line feed, and the brace stands 15 bytes into
    // the second, giving 31.
    EXPECT_EQ(detail::findStartBodyOpen("public start();\npublic start() {}", "public"), 31u);
    EXPECT_EQ(detail::findStartBodyOpen("event start()\n\t{", "event"), 15u);
    EXPECT_EQ(detail::findStartBodyOpen("public start", "public"), std::nullopt);
    // The parameter list never closes, so the brace behind it is not taken for a body.
    EXPECT_EQ(detail::findStartBodyOpen("public start( {", "public"), std::nullopt);
}

}  // namespace
