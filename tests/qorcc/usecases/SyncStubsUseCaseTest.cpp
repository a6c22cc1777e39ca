// Stub synchronisation on texts of main.p: what is created, rewritten, skipped and reported, and
// that the user's text survives whatever the script holds.
#include <gtest/gtest.h>

#include "qorcc/domain/TextSplicing.h"
#include "qorcc/usecases/SyncStubsUseCase.h"

namespace {

using namespace qorcc;
using domain::ParamType;
using T = domain::SignatureArgType;

// Runs the stub synchronisation on small scripts and compares both the new text and the reported
// changes. A case fills a project with endpoints, describes the script's existing handlers as the
// scan would, and passes both with the text through one run. Each endpoint then ends as a created
// stub, a rewritten parameter list, a skip or a warning. The handler descriptions hold offsets
// into one particular text, so they have to be made again whenever a different text is run.
domain::SignatureArg arg(T type, std::optional<std::string> name) {
    return {type, std::move(name)};
}

// A handler of `text` as the extract scan reports it: its line, and the span of the list that
// follows the first "name(".
domain::PublicFunction handler(const std::string& text, const std::string& name, std::vector<domain::ScannedParam> params) {
    domain::PublicFunction function;
    function.name = name;
    function.params = std::move(params);
    // Offset of the opening parenthesis. The first occurrence in the text is taken, so the name
    // followed by "(" must be there and must not appear earlier, for example in a call.
    const std::size_t open = text.find(name + "(") + name.size();
    const std::size_t close = text.find(')', open);
    // Lines count from 1: the newlines before the offset, plus one.
    const auto line = [&](std::size_t offset) {
        return static_cast<std::uint32_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n') + 1);
    };
    function.line = line(open);
    // The span runs from just after "(" up to, but not including, ")". In "public h(a)" the
    // parenthesis is at 8, so the span is 9 to 10; an empty list gives two equal offsets.
    function.paramListSpan = {static_cast<std::uint32_t>(open + 1), static_cast<std::uint32_t>(close), line(open), line(close)};
    return function;
}

// Gathers the inputs of a run so that a test can change one of them and run again. With `only`
// left empty, all endpoints are processed.
struct Sync {
    domain::Project project;
    domain::ScriptSymbols symbols;
    std::vector<std::string> only;

    usecases::SyncStubsResult run(const std::string& text) const {
        usecases::SyncStubsInput input;
        // The input points at this object's project and symbols, which outlive the call; the
        // result is returned by value.
        input.project = &project;
        input.mainPContent = text;
        input.symbols = &symbols;
        input.only = only;
        return usecases::SyncStubsUseCase().run(input);
    }
};

// The change report as one line: "+name@line", "~name(from)->(to)@line", "=name", "!name: reason".
std::string report(const domain::SyncChanges& changes) {
    std::string text;
    // Changes are grouped by kind, not listed in project order: a created stub is printed before a
    // rewrite even if its endpoint comes later.
    for (const auto& c : changes.creates) text += "+" + c.name + "@" + std::to_string(c.atLine) + " ";
    for (const auto& u : changes.updates) text += "~" + u.name + u.fromParams + "->" + u.toParams + "@" + std::to_string(u.atLine) + " ";
    // The common reason "matches" is left out, so any other reason stands out in the expected
    // string.
    for (const auto& s : changes.skips) text += "=" + s.name + (s.reason == "matches" ? "" : ":" + s.reason) + " ";
    for (const auto& w : changes.warnings) text += "!" + w.name + ": " + w.reason + " ";
    return text;
}

TEST(SyncStubs, MatchingHandlersAreLeftAlone) {
    const std::string text = "public onPing()\n{\n}\n\npublic setMode(mode, Float:gain, data[])\n{\n}\n";
    Sync sync;
    // A single cell without a name stands for "no parameters", so it matches the empty list of
    // onPing().
    sync.project.endpoints = {{"onPing", {arg(T::FST_CELL, std::nullopt)}},
                              {"setMode", {arg(T::FST_CELL, "mode"), arg(T::FST_FLOAT, "gain"), arg(T::FST_STRING, "data")}}};
    sync.symbols.publicFunctions = {
        handler(text, "onPing", {}),
        handler(text, "setMode", {{"mode", ParamType::Cell}, {"gain", ParamType::Float}, {"data", ParamType::Array}})};
    const usecases::SyncStubsResult result = sync.run(text);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.mainPContent, text);
    EXPECT_EQ(report(result.changes), "=onPing =setMode ");
    // The hash is that of the text as it came in, before any change.
    EXPECT_EQ(result.changes.baseMainPHash, domain::sha256OfBytes(text));
    EXPECT_TRUE(result.diagnostics.empty());
}

TEST(SyncStubs, ParameterListsAreRewrittenInPlace) {
    const struct {
        const char* label;
        std::vector<domain::SignatureArg> signature;
        std::string head;  // the handler's list in main.p
        std::vector<domain::ScannedParam> scanned;
        std::string expectedHead;
        std::string expectedReport;
    } rows[] = {
        {"type differs", {arg(T::FST_FLOAT, "t")}, "t", {{"t", ParamType::Cell}}, "Float:t", "~h(t)->(Float:t)@1 "},
        {"name differs", {arg(T::FST_CELL, "b")}, "a", {{"a", ParamType::Cell}}, "b", "~h(a)->(b)@1 "},
        {"one more", {arg(T::FST_ARRAY, "d"), arg(T::FST_CELL, "n")}, "const d[]", {{"d", ParamType::Array}},
         "d[], n", "~h(d[])->(d[], n)@1 "},
        {"no parameters declared", {}, "Fixed:x", {{"x", ParamType::Fixed}}, "", "~h(Fixed:x)->()@1 "},
        {"fixed matches fixed", {arg(T::FST_FIXED, "x")}, "Fixed:x", {{"x", ParamType::Fixed}}, "Fixed:x", "=h "},
        {"string matches array", {arg(T::FST_STRING, "s")}, "s[]", {{"s", ParamType::Array}}, "s[]", "=h "},
        {"unknown code matches cell", {arg(static_cast<T>(9), "c")}, "c", {{"c", ParamType::Cell}}, "c", "=h "},
        {"anonymous cell is no parameter", {arg(T::FST_CELL, "")}, "", {}, "", "=h "},
    };
    // Each row is one handler `h`, so the line is always 1. Types are compared by how they are
    // written in PAWN: a string and an array both read `name[]`, and an unknown type code counts
    // as a cell.
    for (const auto& row : rows) {
        const std::string text = "public h(" + row.head + ")\n{\n}\n";
        Sync sync;
        sync.project.endpoints = {{"h", row.signature}};
        sync.symbols.publicFunctions = {handler(text, "h", row.scanned)};
        const usecases::SyncStubsResult result = sync.run(text);
        // The list is replaced as a whole, so `const d[]` loses its const once another parameter
        // is added. Text outside the parentheses stays as it was.
        EXPECT_EQ(result.mainPContent, "public h(" + row.expectedHead + ")\n{\n}\n") << row.label;
        EXPECT_EQ(report(result.changes), row.expectedReport) << row.label;
    }
}

TEST(SyncStubs, TwoRewritesKeepTheirOffsets) {
    // The first list grows from 1 to 19 characters, which moves the second by 18. Both spans were
    // measured in the original text, so applying them in the wrong way would cut into the wrong
    // place.
    const std::string text = "public a(x)\n{\n}\npublic b(y, z)\n{\n}\n";
    Sync sync;
    sync.project.endpoints = {{"a", {arg(T::FST_FLOAT, "first"), arg(T::FST_CELL, "second")}}, {"b", {arg(T::FST_CELL, "w")}}};
    sync.symbols.publicFunctions = {handler(text, "a", {{"x", ParamType::Cell}}),
                                    handler(text, "b", {{"y", ParamType::Cell}, {"z", ParamType::Cell}})};
    const usecases::SyncStubsResult result = sync.run(text);
    EXPECT_EQ(result.mainPContent, "public a(Float:first, second)\n{\n}\npublic b(w)\n{\n}\n");
    EXPECT_EQ(report(result.changes), "~a(x)->(Float:first, second)@1 ~b(y, z)->(w)@4 ");
}

TEST(SyncStubs, UnusableEndpointsAreWarnedAbout) {
    const std::string text = "public keep(a)\n{\n}\n";
    Sync sync;
    sync.project.endpoints = {
        {"anon", {arg(T::FST_CELL, "a"), arg(T::FST_ARRAY, std::nullopt)}},
        {"reserved", {arg(T::FST_CELL, "new")}},
        {"twice", {arg(T::FST_CELL, "a"), arg(T::FST_FLOAT, "a")}},
        {"spaced", {arg(T::FST_CELL, "a b")}},
        // Endpoint names become function names: a name that is not an identifier would be code.
        {"x() {} native evil", {}},
        {"", {}},
        {"if", {}},
        {"keep", {arg(T::FST_CELL, "b")}},
    };
    sync.symbols.publicFunctions = {handler(text, "keep", {{"a", ParamType::Cell}})};
    const usecases::SyncStubsResult result = sync.run(text);
    // Warnings do not make the run fail. The endpoints concerned get neither stub nor rewrite, and
    // `keep`, the last in the list, is still rewritten.
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(report(result.changes),
              "~keep(a)->(b)@1 "
              "!anon: anonymous params; name them in JSON "
              "!reserved: invalid PAWN identifier: new "
              "!twice: duplicate param name within signature: a "
              "!spaced: invalid PAWN identifier: a b "
              "!x() {} native evil: endpoint name is not a valid PAWN identifier "
              "!: endpoint name is not a valid PAWN identifier "
              "!if: endpoint name is not a valid PAWN identifier ");
    EXPECT_EQ(result.mainPContent, "public keep(b)\n{\n}\n");
}

TEST(SyncStubs, OnlyRestrictsTheEndpoints) {
    const std::string text = "public a(x)\n{\n}\n";
    Sync sync;
    sync.project.endpoints = {{"a", {arg(T::FST_CELL, "y")}}, {"b", {}}, {"c", {}}};
    sync.symbols.publicFunctions = {handler(text, "a", {{"x", ParamType::Cell}})};
    // `b` has no handler either, but since it is not listed here it gets no stub and no entry in
    // the report.
    sync.only = {"c", "a"};
    usecases::SyncStubsResult result = sync.run(text);
    EXPECT_EQ(report(result.changes), "+c@5 ~a(x)->(y)@1 ");
    EXPECT_EQ(result.mainPContent, "public a(y)\n{\n}\n\npublic c()\n{\n    // TODO: implement\n    return 0;\n}\n");

    // One unknown name stops the whole run: the valid `a` is not rewritten and the returned text
    // is empty, so a caller has to look at `ok` before writing it back. The name given twice is
    // reported twice.
    sync.only = {"zz", "a", "zz"};
    result = sync.run(text);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.mainPContent, "");
    EXPECT_EQ(report(result.changes), "");
    // The hash of the input is filled in even when the run is refused.
    EXPECT_EQ(result.changes.baseMainPHash, domain::sha256OfBytes(text));
    ASSERT_EQ(result.diagnostics.size(), 2u);
    EXPECT_EQ(result.diagnostics[0],
              domain::projectDiagnostic(domain::Severity::Error, "SYNC_STUBS_UNKNOWN_ENDPOINT",
                                        "--only references unknown endpoint: zz"));
}

TEST(SyncStubs, MissingHandlersGetStubs) {
    Sync sync;
    sync.project.endpoints = {{"onPing", {arg(T::FST_CELL, "id"), arg(T::FST_STRING, "s")}}};
    usecases::SyncStubsResult result = sync.run("");
    EXPECT_EQ(result.mainPContent, "\npublic onPing(id, s[])\n{\n    // TODO: implement\n    return 0;\n}\n");
    EXPECT_EQ(report(result.changes), "+onPing@2 ");

    // A subscribed function is an event handler; CRLF texts get CRLF stubs.
    sync.project.subscriptions = {{"io/x", "onPing"}};
    result = sync.run("a\r\n");
    EXPECT_EQ(result.mainPContent, "a\r\n\r\nevent onPing(id, s[])\r\n{\r\n    // TODO: implement\r\n    return 0;\r\n}\r\n");
    EXPECT_EQ(report(result.changes), "+onPing@3 ");
}

domain::ConfigField field(std::string name, domain::FieldType type) {
    domain::ConfigField f;
    f.name = std::move(name);
    f.type = type;
    return f;
}

// A project with an archive and live data: the handles block comes before the first new stub,
// the archive callback is subscribed in start(), and a second run on the result changes nothing.
TEST(SyncStubs, SectionCallbacksAndTheHandlesBlock) {
    const std::string text = "#include \"project.inc\"\n\npublic start()\n{\n    init();\n}\n";
    Sync sync;
    sync.project.configName = "Cfg";
    sync.project.configFields = {field("period", domain::FieldType::INT32)};
    // The callback's stub lists this section's fields, each with an initial value that fits its
    // type: 0 for numbers here and an empty string for a STRING field.
    sync.project.liveData = domain::Archive{"Live", "", {field("rpm", domain::FieldType::UINT16)}, "onLive"};
    sync.project.archive = domain::Archive{"trips", "", {field("km", domain::FieldType::INT32), field("who", domain::FieldType::STRING)}, "onArchive"};
    sync.project.endpoints = {{"onLive", {}}, {"onArchive", {}}};
    const usecases::SyncStubsResult first = sync.run(text);
    const std::string expected =
        "#include \"project.inc\"\n\npublic start()\n{\n    init();\n    SetTimer(0, \"onArchive\", 10000, true);\n}\n\n" +
        std::string("// ---- Persisted handles (use GetVar in any callback) ----\n"
                    "// init() сохраняет дескрипторы \u2014 AMX стартует с чистого листа на\n"
                    "// каждый public entry, локальные/глобальные переменные обнуляются.\n"
                    "//\n"
                    "// Конфигурация \u2014 пример чтения параметра (раскомментировать\n"
                    "// и подставить имя поля из tw_project.json \u2192 configFields):\n"
                    "//   new value;\n"
                    "//   ConfigGet(\"<configFieldName>\", value);\n"
                    "//\n"
                    "// Архив \u2014 готовый блок для tick() или своего обработчика\n"
                    "// (clientId восстанавливается из persisted SetVar):\n"
                    "//   new clientId = GetVar(\"_arch_trips_id\");\n"
                    "//   ArchiveWriteData(clientId, \"<archiveFieldName>\", value);\n"
                    "//\n"
                    "// LiveData \u2014 callback ниже вызывается прошивкой автоматически,\n"
                    "// поля пишутся через WriteLiveData(\"name\", value).\n"
                    "\n"
                    "public onLive()\n{\n    // livedata callback \u2014 firmware вызывает без аргументов\n"
                    "    WriteLiveData(\"rpm\", 0);\n}\n"
                    "\n"
                    "public onArchive()\n{\n    // archive callback \u2014 подписать в start():\n"
                    "    //   SetTimer(0, \"onArchive\", 10000, true);\n"
                    "    new clientId = GetVar(\"_arch_trips_id\");\n"
                    "    ArchiveWriteData(clientId,\n        \"km\", 0,\n        \"who\", \"\");\n}\n");
    EXPECT_EQ(first.mainPContent, expected);
    // atLine counts the text as it stood before the start() line was added.
    EXPECT_EQ(report(first.changes), "+onLive@25 +onArchive@31 ");

    // The symbols are measured again in the new text, because the first run moved the handlers.
    // That all three are found is also what keeps the second run from adding another timer line or
    // another block.
    sync.symbols.publicFunctions = {handler(expected, "start", {}), handler(expected, "onLive", {}),
                                    handler(expected, "onArchive", {})};
    const usecases::SyncStubsResult second = sync.run(expected);
    EXPECT_EQ(second.mainPContent, expected);
    EXPECT_EQ(report(second.changes), "=onLive =onArchive ");

    // Without the sections the block goes; without a new stub no block is added.
    domain::Project bare;
    // The same endpoints without archive, live data or config. Their handlers still match, so
    // taking out the block is the only thing left to do.
    bare.endpoints = sync.project.endpoints;
    sync.project = bare;
    const usecases::SyncStubsResult removed = sync.run(expected);
    EXPECT_EQ(removed.mainPContent.find("Persisted handles"), std::string::npos);
    EXPECT_NE(removed.mainPContent.find("public onLive()"), std::string::npos);
    // Starts from an empty project again, this time with a config section but no endpoints. The
    // section would call for a block, but there is no new stub to put it before, so the text stays
    // as it is.
    sync.project = Sync().project;
    sync.project.configName = "Cfg";
    sync.project.configFields = {field("period", domain::FieldType::INT32)};
    EXPECT_EQ(sync.run(text).mainPContent, text);
}

// A created stub's line is the line its head is on in the result. Stubs made up to the archive
// callback count the text as it stood before its line went into start(); those after it count
// that line too.
TEST(SyncStubs, CreatedLinesPointAtTheStubs) {
    const struct {
        const char* text;
        std::vector<std::string> order;
        // Whether the text has a start() that the timer line can go into. Without one no line is
        // inserted, and all reported lines are exact.
        bool startGetsALine;
    } rows[] = {
        {"public start()\n{\n}\n", {"onArchive", "b", "c"}, true},
        {"public start()\n{\n}\n", {"a", "onArchive", "c"}, true},
        {"public start()\r\n{\r\n    x;\r\n}", {"a", "b", "onArchive"}, true},
        {"no start here", {"onArchive", "b"}, false},
    };
    for (const auto& row : rows) {
        Sync sync;
        sync.project.archive = domain::Archive{"trips", "", {}, "onArchive"};
        for (const std::string& name : row.order) sync.project.endpoints.push_back({name, {}});
        const usecases::SyncStubsResult result = sync.run(row.text);
        ASSERT_EQ(result.changes.creates.size(), row.order.size()) << row.text;
        bool archiveMade = false;
        for (const domain::SyncCreate& create : result.changes.creates) {
            // Updated before it is used below, so from the archive callback on it is true for that
            // stub and for those after it.
            archiveMade = archiveMade || create.name == "onArchive";
            // All endpoints here have no parameters, so name and "()" are enough to find the head.
            const std::size_t head = result.mainPContent.find("public " + create.name + "()");
            ASSERT_NE(head, std::string::npos) << create.name;
            const auto line = static_cast<std::uint32_t>(
                std::count(result.mainPContent.begin(), result.mainPContent.begin() + static_cast<std::ptrdiff_t>(head), '\n') + 1);
            // With the order a, onArchive, c the timer line goes in once onArchive has been made.
            // `a` and `onArchive` are then reported one line less than where they end up, while
            // `c` is exact.
            const bool countedBeforeStartLine = row.startGetsALine && (!archiveMade || create.name == "onArchive");
            EXPECT_EQ(create.atLine, countedBeforeStartLine ? line - 1 : line) << row.text << " " << create.name;
        }
    }
}

// Faults that used to cut into the user's text.
TEST(SyncStubs, RewritesThatWouldDamageTheTextAreLeftOut) {
    const std::string text = "public a(x)\n{\n}\n";
    Sync sync;
    sync.project.endpoints = {{"a", {arg(T::FST_CELL, "y")}}};
    // The scan could not locate the list: nothing is put at offset 0.
    domain::PublicFunction unlocated = handler(text, "a", {{"x", ParamType::Cell}});
    // An all-zero span is the scan's way of saying that it found no list. It must not be taken for
    // an empty list at the start of the text.
    unlocated.paramListSpan = {};
    sync.symbols.publicFunctions = {unlocated};
    usecases::SyncStubsResult result = sync.run(text);
    EXPECT_EQ(result.mainPContent, text);
    EXPECT_EQ(report(result.changes), "!a: parameter list not found in main.p; handler left unchanged ");

    // Two endpoints of one name with different signatures rewrite the same list: the later in the
    // project is left out. The same signature twice rewrites it once.
    sync.symbols.publicFunctions = {handler(text, "a", {{"x", ParamType::Cell}})};
    // Applying both would replace the same characters twice, the second time with offsets that no
    // longer fit.
    sync.project.endpoints = {{"a", {arg(T::FST_CELL, "y")}}, {"a", {arg(T::FST_CELL, "z"), arg(T::FST_CELL, "w")}}};
    result = sync.run(text);
    EXPECT_EQ(result.mainPContent, "public a(y)\n{\n}\n");
    EXPECT_EQ(report(result.changes), "~a(x)->(y)@1 !a: parameter list shared with another handler; handler left unchanged ");
    // Both endpoints are reported as updated although the text is edited once, so the number of
    // updates is not the number of edits.
    sync.project.endpoints = {{"a", {arg(T::FST_CELL, "y")}}, {"a", {arg(T::FST_CELL, "y")}}};
    result = sync.run(text);
    EXPECT_EQ(result.mainPContent, "public a(y)\n{\n}\n");
    EXPECT_EQ(report(result.changes), "~a(x)->(y)@1 ~a(x)->(y)@1 ");

    // A span that does not fit the text.
    domain::PublicFunction outside = handler(text, "a", {{"x", ParamType::Cell}});
    // The start is right, just after the parenthesis, but the text is only 16 bytes long, so an
    // end at 400 lies far outside it.
    outside.paramListSpan = {9, 400, 1, 1};
    sync.symbols.publicFunctions = {outside};
    sync.project.endpoints = {{"a", {arg(T::FST_CELL, "y")}}};
    result = sync.run(text);
    EXPECT_EQ(result.mainPContent, text);
    EXPECT_EQ(report(result.changes), "!a: parameter list span outside main.p; handler left unchanged ");

    // The user's comments after the handles block are theirs.
    const std::string withNotes = "x;\n\n// ---- Persisted handles (old)\n// old line\n\n// my notes\n// keep me\npublic a(y)\n{\n}\n";
    sync.symbols.publicFunctions = {handler(withNotes, "a", {{"y", ParamType::Cell}})};
    sync.project.liveData = domain::Archive{"Live", "", {}, "a"};
    result = sync.run(withNotes);
    EXPECT_NE(result.mainPContent.find("\n\n// my notes\n// keep me\npublic a(y)\n"), std::string::npos);
    EXPECT_EQ(result.mainPContent.find("// old line"), std::string::npos);
}

// Whatever main.p holds, new stubs, the handles block and the start() line are added, and
// nothing of the text is lost.
TEST(SyncStubs, BadTextsKeepEveryByte) {
    std::string binary;
    // 131 is odd, so the values run through all 256 bytes before they repeat, and 3000 steps cover
    // them several times. NUL, quotes, braces and carriage returns all occur, and the text is the
    // same in every run.
    for (int i = 0; i < 3000; ++i) binary += static_cast<char>((i * 131 + 7) % 256);
    // Braces that do not balance, braces inside strings and comments, and texts that end within a
    // body, a comment or a string: all of them could mislead a search for the end of start(). The
    // entry with NULs needs its length of 20 given, or it would end at the first one.
    const std::string texts[] = {
        binary,
        "public start()\n{\n    {{{\n}\n",
        "public start()\n{\n    s(\"}}\"); /* } */ // }\n}\n",
        "}}}} public start() {",
        std::string("\0\0public start()\0{\0}", 20),
        "public start()\n{\n",
        "/* unclosed public start() {",
        "public start() { \"",
    };
    Sync sync;
    sync.project.archive = domain::Archive{"trips", "", {}, "onArchive"};
    sync.project.endpoints = {{"onArchive", {}}, {"plain", {arg(T::FST_CELL, "a")}}};
    for (const std::string& text : texts) {
        const usecases::SyncStubsResult result = sync.run(text);
        ASSERT_TRUE(result.ok);
        // Every byte of the text is still there, in its order.
        std::size_t found = 0;
        // Walks through the result and moves on in the text at each byte that matches, so the
        // count reaches the text's size exactly when the text is contained in order, with
        // insertions allowed between its bytes. The size check comes first and keeps the index in
        // range once everything is found.
        for (char c : result.mainPContent) found += found < text.size() && c == text[found];
        EXPECT_EQ(found, text.size());
        // No symbols are given, so both endpoints count as missing. The archive callback comes
        // first in the project and therefore first in the report, whatever the text looks like.
        EXPECT_TRUE(report(result.changes).starts_with("+onArchive@")) << report(result.changes);
    }
}

}  // namespace
