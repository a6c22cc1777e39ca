// The persisted-handles comment block: its lines for each section, and its replacement in main.p,
// which must leave the user's own text alone.
#include <gtest/gtest.h>

#include "qorcc/domain/HandlesCheatSheet.h"

namespace {

using namespace qorcc::domain;

// Pins the rendering of the handles comment block and its replacement inside a script. The
// constants here are the block's pieces in the order they are rendered: the head once, then one
// section for each name that is not empty. The replacement test builds its old block from the same
// pieces, so a change to the wording has to be made here and reaches both tests.
const std::string kHead =
    "// ---- Persisted handles (use GetVar in any callback) ----\n"
    "// init() сохраняет дескрипторы \u2014 AMX стартует с чистого листа на\n"
    "// каждый public entry, локальные/глобальные переменные обнуляются.\n";
// The name passed for this section does not appear in its text; it only switches the section on.
// The live section works the same way.
const std::string kConfig =
    "//\n"
    "// Конфигурация \u2014 пример чтения параметра (раскомментировать\n"
    "// и подставить имя поля из tw_project.json \u2192 configFields):\n"
    "//   new value;\n"
    "//   ConfigGet(\"<configFieldName>\", value);\n";
// The archive name is part of this text, as _arch_trips_id, so the piece fits only calls that pass
// "trips".
const std::string kArchive =
    "//\n"
    "// Архив \u2014 готовый блок для tick() или своего обработчика\n"
    "// (clientId восстанавливается из persisted SetVar):\n"
    "//   new clientId = GetVar(\"_arch_trips_id\");\n"
    "//   ArchiveWriteData(clientId, \"<archiveFieldName>\", value);\n";
const std::string kLive =
    "//\n"
    "// LiveData \u2014 callback ниже вызывается прошивкой автоматически,\n"
    "// поля пишутся через WriteLiveData(\"name\", value).\n";

TEST(HandlesCheatSheet, LinesForEachSection) {
    // Without any name there is no head either, so the result is empty.
    EXPECT_EQ(renderHandlesCheatSheet("", "", "", LineEnding::LF), "");
    EXPECT_EQ(renderHandlesCheatSheet("Cfg", "", "", LineEnding::LF), kHead + kConfig);
    EXPECT_EQ(renderHandlesCheatSheet("", "trips", "", LineEnding::LF), kHead + kArchive);
    EXPECT_EQ(renderHandlesCheatSheet("", "", "Live", LineEnding::LF), kHead + kLive);
    const std::string all = renderHandlesCheatSheet("Cfg", "trips", "Live", LineEnding::LF);
    EXPECT_EQ(all, kHead + kConfig + kArchive + kLive);

    const std::string crlf = renderHandlesCheatSheet("Cfg", "trips", "Live", LineEnding::CRLF);
    std::string expected;
    // Derives the CRLF text from the LF one, so a single line break left as a bare line feed would
    // fail the comparison.
    for (char c : all) expected += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(crlf, expected);
}

TEST(HandlesCheatSheet, Replacement) {
    const std::string block = kHead + kLive;
    const std::string fresh = "// ---- Persisted handles NEW\n";
    const struct {
        const char* label;
        std::string text;
        // An empty optional means that no block was found, which differs from a text that became
        // empty.
        std::optional<std::string> expected;
    } rows[] = {
        {"no block", "public f()\n{\n}\n", std::nullopt},
        {"shorter than the marker", "// ----", std::nullopt},
        {"block at the end", "code;\n\n" + block, "code;\n\n" + fresh},
        {"code right after the block", "a;\n" + block + "public f()\n", "a;\n" + fresh + "public f()\n"},
        // The user's comments after a blank line are theirs: the block ends at its first empty line.
        {"user comment after a blank line", "a;\n\n" + block + "\n// my notes\n// more\npublic f()\n",
         "a;\n\n" + fresh + "\n// my notes\n// more\npublic f()\n"},
        {"blank line of spaces ends it", block + "   \t\n// mine\n", fresh + "   \t\n// mine\n"},
        {"CRLF blank line ends it", "// ---- Persisted handles x\r\n//  y\r\n\r\n// mine\r\n",
         fresh + "\r\n// mine\r\n"},
        {"indented comment lines belong to it", "// ---- Persisted handles\n  \t// z\nx\n", fresh + "x\n"},
        {"no line feed at the end", "a\n// ---- Persisted handles", "a\n" + fresh},
        // A marker after code starts at the line's beginning, which is not a comment line.
        {"marker after code", "x = 1; // ---- Persisted handles\nrest\n",
         fresh + "x = 1; // ---- Persisted handles\nrest\n"},
        {"first of two", "// ---- Persisted handles A\n\nx\n// ---- Persisted handles B\n",
         fresh + "\nx\n// ---- Persisted handles B\n"},
    };
    // The block runs from the start of the marker's line over the comment lines that follow, and
    // the first line that is not a comment stays. With "a;", the block and "public f()", only the
    // middle part is exchanged. For a marker behind code that range is empty, so the new block is
    // put in front and nothing is removed.
    for (const auto& row : rows) EXPECT_EQ(replaceCheatSheetBlock(row.text, fresh), row.expected) << row.label;
    // An empty replacement deletes the block but keeps the blank lines on both sides, hence three
    // line feeds in a row.
    EXPECT_EQ(replaceCheatSheetBlock("a;\n\n" + block + "\npublic f()\n", ""), "a;\n\n\npublic f()\n");
}

}  // namespace
