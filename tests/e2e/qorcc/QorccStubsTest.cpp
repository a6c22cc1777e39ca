// qorcc extract, validate and sync-stubs run as processes over the shipped examples: the documents
// they print, the text of main.p that sync-stubs hands back built and synchronised again, and every
// way the three commands stop.
#include <gtest/gtest.h>

#include <functional>

#include "qorcc/domain/Sha256.h"
#include "tests/e2e/qorcc/QorccRun.h"

namespace qorcc::e2e {
namespace {

// Expected results for the fleetlog example: extract.json is compared with the whole standard
// output, final newline included, and main.synced.p with the text sync-stubs returns. A change to
// the example's script or project, or to the printed format, has to be carried into these files
// too.
const fs::path GOLDEN = SOURCE_DIR / "tests/e2e/qorcc/golden/fleetlog";
const std::string WORKER_MISSING =
    "qorcc-pawn-worker not found \u2014 set QORCC_PAWN_WORKER_PATH or ship the worker next to the qorcc binary";

// SetUp has already copied coldchain into the project folder, so a test that needs the other
// example calls useExample("fleetlog") first. Commands name the folder as the relative "project",
// which resolves because each run starts in root_; that is why expected messages say
// project/main.p, while the tests themselves use the absolute path.
class QorccStubs : public QorccRun {
protected:
    // A run with the stand-in worker misbehaving in its extract pass.
    Outcome runWithWorker(std::vector<std::string> args, const std::string& mode) const {
        Invocation run = invocation(std::move(args));
        run.env["QORCC_TEST_WORKER_MODE"] = mode;
        run.env["QORCC_TEST_WORKER_PASS"] = "extract";
        return launch(run);
    }

    // Parsing throws on broken JSON, so this is for a project file that is still well formed. The
    // tests edit the returned copy, and nothing reaches the disk until writeProjectFile().
    nlohmann::json projectFile() const { return nlohmann::json::parse(slurp(project / "tw_project.json")); }
    void writeProjectFile(const nlohmann::json& file) const { write(project / "tw_project.json", file.dump()); }
};

// Builds the form that baseMainPHash has in the document: the prefix, then the hex digest of the
// script's exact bytes. A changed line ending is enough to give another hash.
std::string hashOf(const std::string& text) {
    return "sha256:" + sha256::hashHex(std::string_view(text));
}

// Whether every byte of `text` is still in `result`, in its order.
bool keepsEveryByte(const std::string& text, const std::string& result) {
    // One pass that takes the earliest match for each byte, which never spoils a later one. For
    // text "ac" and result "abc", found goes 1, 1, 2 and equals the size, so the answer is true;
    // for "ca" it stops at 1. The size test must come first: text[text.size()] reads as a zero
    // byte, so a zero byte in the result would otherwise push found past the end. An empty text is
    // always kept.
    std::size_t found = 0;
    for (char c : result) found += found < text.size() && c == text[found];
    return found == text.size();
}

TEST_F(QorccStubs, ExtractPrintsTheSymbolsOfMainP) {
    useExample("fleetlog");
    const Outcome outcome = run({"extract", "project"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, slurp(GOLDEN / "extract.json"));
    EXPECT_EQ(outcome.err, "");
}

// The example's handlers lag behind its project: sync-stubs adds three, rewrites one list and
// keeps one. Its text, written back as main.p, builds, and a second run changes nothing.
TEST_F(QorccStubs, SyncStubsTextBuildsAndIsStable) {
    useExample("fleetlog");
    // Taken before the first run, because it serves twice: as the input of the expected hash and
    // as proof that the run left main.p alone.
    const std::string original = slurp(project / "main.p");
    Outcome outcome = run({"sync-stubs", "project"});
    ASSERT_EQ(outcome.status, 0) << outcome.out;
    nlohmann::json doc = document(outcome);
    EXPECT_EQ(doc["ok"], true);
    EXPECT_EQ(doc["mock"], false);
    EXPECT_EQ(doc["mainPContent"], slurp(GOLDEN / "main.synced.p"));
    // The raw string is cut in two so that the hash can be inserted. Parsed values are compared,
    // so key order and spacing do not matter, but the order inside each array does. Three creates,
    // one update and one skip account for the five handlers that the later counts rely on.
    EXPECT_EQ(doc["changes"], nlohmann::json::parse(R"j({
        "baseMainPHash": ")j" + hashOf(original) + R"j(",
        "creates": [{"atLine": 41, "name": "onLive"}, {"atLine": 48, "name": "onArchive"}, {"atLine": 59, "name": "onIgnition"}],
        "skips": [{"name": "setLimit", "reason": "matches"}],
        "updates": [{"atLine": 13, "fromParams": "(data[])", "name": "report", "toParams": "(data[], size)"}],
        "warnings": []})j"));
    // The script's own publics lack forward declarations; project.inc's init does not.
    EXPECT_EQ(codes(doc), "PAWN_W235 PAWN_W235 PAWN_W235 PAWN_W204 ");
    EXPECT_EQ(slurp(project / "main.p"), original);  // qorcc never writes main.p

    // A copy of its own, since doc is replaced after the second run while this text is still
    // needed for the comparison.
    const std::string synced = doc["mainPContent"];
    // The test does the saving itself, as a user of the command would; without it the build and
    // the second run would see the old script.
    write(project / "main.p", synced);
    outcome = run({"build", "project"});
    ASSERT_EQ(outcome.status, 0) << outcome.out;
    const std::string bin = slurp(project / "FleetLog.bin");
    // publicNames() reads offsets counted from the start of the script image, so the 256 bytes in
    // front of it in the .bin must be cut off first. The three created handlers have to appear
    // here beside the existing ones, which shows that the stubs were really compiled.
    EXPECT_EQ(publicNames(bin.substr(256)),
              (std::vector<std::string>{"init", "onArchive", "onIgnition", "onLive", "report", "setLimit", "start"}));

    outcome = run({"sync-stubs", "project"});
    ASSERT_EQ(outcome.status, 0) << outcome.out;
    doc = document(outcome);
    EXPECT_EQ(doc["mainPContent"], synced);
    EXPECT_EQ(doc["changes"]["baseMainPHash"], hashOf(synced));
    EXPECT_EQ(doc["changes"]["creates"], nlohmann::json::array());
    EXPECT_EQ(doc["changes"]["updates"], nlohmann::json::array());
    // The three handlers created, the one updated and the one that matched from the start now all
    // match: 3 + 1 + 1 = 5.
    EXPECT_EQ(doc["changes"]["skips"].size(), 5u);

    // The new handlers are where the project wants them: validate finds nothing to report.
    outcome = run({"validate", "project"});
    EXPECT_EQ(outcome.status, 0) << outcome.out;
    EXPECT_EQ(document(outcome)["ok"], true);
}

// Runs on the coldchain copy made by SetUp. With nothing to add, the text returned must equal
// main.p byte for byte, and both handlers are listed as skipped.
TEST_F(QorccStubs, TheColdChainExampleIsInStep) {
    Outcome outcome = run({"validate", "project"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, R"({"diagnostics":[],"ok":true})" "\n");

    outcome = run({"sync-stubs", "project", "--json"});
    EXPECT_EQ(outcome.status, 0);
    const nlohmann::json doc = document(outcome);
    EXPECT_EQ(doc["mainPContent"], slurp(project / "main.p"));
    EXPECT_EQ(doc["changes"]["skips"],
              nlohmann::json::parse(R"([{"name":"onClimate","reason":"matches"},{"name":"setThreshold","reason":"matches"}])"));
}

TEST_F(QorccStubs, ExtractWithoutAUsableProject) {
    // Natives come through project.inc, which is empty here: the script calls none.
    fs::remove(project / "tw_project.json");
    // Replaces the example's script, whose native calls would not compile without a project. One
    // function with a parameter and one without are enough to see that the symbols are still
    // listed.
    write(project / "main.p", "public ping(a)\n{\n    return a;\n}\n\npublic pong()\n{\n}\n");
    Outcome outcome = run({"extract", "project"});
    nlohmann::json doc = document(outcome);
    EXPECT_EQ(outcome.status, 0) << outcome.out;
    EXPECT_EQ(doc["diagnostics"][0], nlohmann::json::parse(R"({"code":"EXTRACT_NO_PROJECT_JSON",
        "message":"no tw_project.json found; running with empty project.inc","severity":"note","source":"project"})"));
    EXPECT_EQ(doc["publicFunctions"].size(), 2u);
    EXPECT_EQ(doc["mock"], false);

    // JSON cut off after a key. Only the start of the message is checked, by rfind(..., 0) == 0,
    // because the rest is the parser's own wording. Unlike a project that loads but breaks a rule,
    // this leaves the document ok.
    write(project / "tw_project.json", "{\"name\": ");
    doc = document(run({"extract", "project"}));
    EXPECT_EQ(doc["diagnostics"][0]["code"], "EXTRACT_PROJECT_JSON_LOAD_FAILED");
    EXPECT_EQ(doc["diagnostics"][0]["message"].get<std::string>().rfind("tw_project.json load failed: JSON_PARSE_FAILED: ", 0), 0u);
    EXPECT_EQ(doc["ok"], true);

    // A project that breaks the rules: its error, the note, then the pass; the symbols are printed.
    useExample("coldchain");
    // The project loads but has an empty name, so the run ends with 1 and yet goes on to the
    // compiler pass. The codes are compared in order: the project's error, the note, then the
    // script's errors.
    nlohmann::json file = projectFile();
    file["configName"] = "";
    writeProjectFile(file);
    outcome = run({"extract", "project"});
    doc = document(outcome);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(doc["ok"], false);
    // The example's script calls natives that only project.inc brings in.
    EXPECT_EQ(codes(doc), "PROJECT_BAD_NAME EXTRACT_INVALID_PROJECT_JSON PAWN_E017 PAWN_E017 ");
    EXPECT_EQ(doc["publicFunctions"].size(), 2u);
}

TEST_F(QorccStubs, EarlyFailures) {
    // Each row breaks one thing in a fresh project, by changing files or through the worker's
    // mode, and gives the exact document expected. Status 2 goes with a missing input, 3 with a
    // failed read or a worker that did not answer properly. Rows that leave out syncOnly apply to
    // both commands.
    const struct {
        const char* label;
        std::function<void()> prepare;
        std::string mode;
        std::string code;
        std::string message;
        int status;
        bool syncOnly = false;
    } rows[] = {
        {"no natives", [this] { fs::remove(project / "tw_natives.inc"); }, "", "CLI_NATIVES_NOT_FOUND",
         "tw_natives.inc not found", 2},
        {"no main.p", [this] { fs::remove(project / "main.p"); }, "", "CLI_MAIN_NOT_FOUND",
         "main.p not found at project/main.p", 2},
        {"main.p unreadable", [this] {
             // A folder in the place of main.p exists but cannot be read as a file, whatever
             // rights the test runs with; changed permissions would not stop root. The file has to
             // go first, as the folder takes its name.
             fs::remove(project / "main.p");
             fs::create_directory(project / "main.p");
         },
         "", "CLI_READ_FAILED", "failed to read source files: FS_READ_FAILED: not a regular file: project/main.p", 3},
        {"empty manifest", [] {}, "empty", "PAWN_TRANSPORT", "PAWN_PROTOCOL: empty manifest", 3},
        {"manifest not an object", [] {}, "stdout=null", "PAWN_TRANSPORT",
         "PAWN_PROTOCOL: manifest is not object", 3},
        {"no project file", [this] { fs::remove(project / "tw_project.json"); }, "", "CLI_NO_PROJECT_JSON",
         "sync-stubs requires tw_project.json", 2, true},
    };
    for (const auto& row : rows) {
        for (const std::string command : {"extract", "sync-stubs"}) {
            // extract is left out of this row because it goes on without tw_project.json and only
            // adds a note.
            if (row.syncOnly && command != "sync-stubs") continue;
            // The copy is renewed before each run, since the row before may have deleted or
            // replaced files; prepare() must therefore follow it.
            useExample("coldchain");
            row.prepare();
            const Outcome outcome = runWithWorker({command, "project"}, row.mode);
            EXPECT_EQ(outcome.out, earlyFailure(row.code, row.message)) << row.label << " " << command;
            EXPECT_EQ(outcome.status, row.status) << row.label << " " << command;
        }
    }
    useExample("coldchain");
    for (const std::string command : {"extract", "sync-stubs", "validate"}) {
        // No folder is given, so the path at the end of the message is empty and the text stops
        // after the colon and blank.
        Outcome outcome = run({command});
        EXPECT_EQ(outcome.out, earlyFailure("CLI_NO_PROJECT_DIR", "project directory does not exist: ")) << command;
        EXPECT_EQ(outcome.status, 2);
        // validate does not fail without a worker: it reports a skipped check and ends with 0, so
        // the rest of the loop does not hold for it.
        if (command == "validate") continue;
        Invocation missing = invocation({command, "project"});
        missing.env["QORCC_PAWN_WORKER_PATH"] = (root_ / "nowhere").string();
        outcome = launch(missing);
        EXPECT_EQ(outcome.out, earlyFailure("CLI_WORKER_NOT_FOUND", WORKER_MISSING)) << command;
        EXPECT_EQ(outcome.status, 3);
    }
    // A project file that does not parse ends sync-stubs with 1, not with the 2 of a missing file,
    // and the diagnostic's source is qorcc.
    write(project / "tw_project.json", "[");
    const Outcome outcome = run({"sync-stubs", "project"});
    EXPECT_EQ(codes(document(outcome)), "PROJECT_LOAD_FAILED ");
    EXPECT_EQ(document(outcome)["diagnostics"][0]["source"], "qorcc");
    EXPECT_EQ(outcome.status, 1);
}

// A scan that ends without a manifest fails every command: its empty symbols would otherwise
// stub every handler again.
TEST_F(QorccStubs, AFailedScanFailsTheCommand) {
    // The codes are those of the scan itself. extract and validate must print exactly these, while
    // sync-stubs adds SYNC_STUBS_SCAN_FAILED after them.
    const struct {
        const char* mode;
        const char* codes;
    } rows[] = {
        {"signal=11", "PAWN_CRASH "},
        {"exit=3", "PAWN_UNKNOWN PAWN_EXTRACT_FAILED "},
    };
    for (const auto& row : rows) {
        Outcome outcome = runWithWorker({"sync-stubs", "project"}, row.mode);
        nlohmann::json doc = document(outcome);
        EXPECT_EQ(outcome.status, 1) << row.mode;
        EXPECT_EQ(codes(doc), std::string(row.codes) + "SYNC_STUBS_SCAN_FAILED ") << row.mode;
        // With neither the text nor the changes in the document, a caller has nothing it could
        // save over main.p by mistake.
        EXPECT_FALSE(doc.contains("mainPContent")) << row.mode;
        EXPECT_FALSE(doc.contains("changes")) << row.mode;
        EXPECT_EQ(doc["mock"], false);

        outcome = runWithWorker({"extract", "project"}, row.mode);
        doc = document(outcome);
        EXPECT_EQ(outcome.status, 1) << row.mode;
        EXPECT_EQ(codes(doc), row.codes) << row.mode;
        EXPECT_EQ(doc["publicFunctions"], nlohmann::json::array());

        outcome = runWithWorker({"validate", "project"}, row.mode);
        EXPECT_EQ(outcome.status, 1) << row.mode;
        EXPECT_EQ(codes(document(outcome)), row.codes) << row.mode;
    }
}

TEST_F(QorccStubs, ValidateChecksTheHandlersKeywords) {
    useExample("fleetlog");
    write(project / "main.p", slurp(project / "main.p") + "\npublic onIgnition(on)\n{\n}\n\nevent stray()\n{\n}\n");
    const Outcome outcome = run({"validate", "project"});
    const nlohmann::json doc = document(outcome);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(doc["ok"], false);
    const nlohmann::json& list = doc["diagnostics"];
    // Must stop the test when it fails: with fewer than two entries, size() - 2 would wrap round
    // to a huge index.
    ASSERT_GE(list.size(), 2u);
    EXPECT_EQ(list[list.size() - 2], nlohmann::json::parse(R"({"code":"PUBLIC_SHOULD_BE_EVENT","line":24,
        "message":"function 'onIgnition' is wired to a platform subscription (tw_project.json#subscriptions[]) \u2014 declare it as `event onIgnition(...)`, not `public`",
        "severity":"error","source":"pawn","sourceDetail":"main.p"})"));
    EXPECT_EQ(list.back(), nlohmann::json::parse(R"({"code":"EVENT_NOT_REGISTERED","line":28,
        "message":"event 'stray' is not registered in tw_project.json#api.endpoints[]",
        "severity":"error","source":"pawn","sourceDetail":"main.p"})"));
}

TEST_F(QorccStubs, ValidateSaysWhatItCouldNotCheck) {
    const auto skipped = [](const std::string& message) {
        return nlohmann::json{{"code", "VALIDATE_EVENT_CHECK_SKIPPED"}, {"message", message}, {"severity", "note"}, {"source", "project"}};
    };
    Invocation noWorker = invocation({"validate", "project"});
    // Removes the variable altogether, so this case holds only as long as qorcc finds no worker
    // without it. A variable that points to a missing file, as in the next case, gives a different
    // message but also ends with 0.
    noWorker.env["QORCC_PAWN_WORKER_PATH"] = std::nullopt;
    Outcome outcome = launch(noWorker);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(document(outcome)["diagnostics"],
              nlohmann::json::array({skipped("qorcc-pawn-worker not found; orphan-event check skipped")}));

    Invocation workerNowhere = invocation({"validate", "project"});
    workerNowhere.env["QORCC_PAWN_WORKER_PATH"] = (root_ / "nowhere").string();
    outcome = launch(workerNowhere);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(document(outcome)["diagnostics"][0]["message"],
              "scriptcc transport failed: PAWN_SPAWN_FAILED: executable not found: " + (root_ / "nowhere").string());

    fs::remove(project / "tw_natives.inc");
    outcome = run({"validate", "project"});
    EXPECT_EQ(document(outcome)["diagnostics"],
              nlohmann::json::array({skipped("tw_natives.inc not found; orphan-event check skipped")}));
    EXPECT_EQ(outcome.status, 0);

    // A warning of the project and no main.p: no note, and the warning does not fail.
    useExample("coldchain");
    nlohmann::json file = projectFile();
    // With both identifiers gone the project gets a warning, not an error, so ok stays true.
    // Removing main.p as well shows that a missing script adds no note of its own.
    file.erase("configEntryUuid");
    file.erase("configDescriptorUuid");
    writeProjectFile(file);
    fs::remove(project / "main.p");
    outcome = run({"validate", "project"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(codes(document(outcome)), "PROJECT_DERIVED_UUID_COLLISION ");
    EXPECT_EQ(document(outcome)["ok"], true);

    // An error of the project: the worker is not started.
    useExample("coldchain");
    file = projectFile();
    file["configName"] = "";
    writeProjectFile(file);
    // The mode serves as a trap: a worker that ran would add PAWN_CRASH, as in
    // AFailedScanFailsTheCommand. Finding the project's code alone shows that the scan was not
    // reached.
    outcome = runWithWorker({"validate", "project"}, "signal=11");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(codes(document(outcome)), "PROJECT_BAD_NAME ");

    fs::remove(project / "tw_project.json");
    outcome = run({"validate", "project"});
    EXPECT_EQ(outcome.status, 1);
    const nlohmann::json doc = document(outcome);
    // Just diagnostics and ok: validate's document has no mock entry, unlike those of extract and
    // sync-stubs.
    EXPECT_EQ(doc.size(), 2u);
    EXPECT_EQ(doc["diagnostics"][0]["source"], "project");
    EXPECT_EQ(doc["diagnostics"][0]["message"].get<std::string>().rfind(
                  "failed to load tw_project.json: FS_READ_FAILED: ", 0), 0u);
}

TEST_F(QorccStubs, SyncStubsOnlyAndTheProjectsNames) {
    useExample("fleetlog");
    // The limit covers the whole report, not only the edits: handlers that were not named are
    // missing from creates and from skips too.
    Outcome outcome = run({"sync-stubs", "project", "--only=report"});
    nlohmann::json doc = document(outcome);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(doc["changes"]["creates"], nlohmann::json::array());
    EXPECT_EQ(doc["changes"]["skips"], nlohmann::json::array());
    EXPECT_EQ(doc["changes"]["updates"].size(), 1u);

    // One unknown name fails the run even though report is a known one, so no partly synchronised
    // text is returned.
    outcome = run({"sync-stubs", "project", "--only=report,nope"});
    doc = document(outcome);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(doc.size(), 3u);  // diagnostics, mock and ok only
    EXPECT_EQ(doc["diagnostics"].back(), nlohmann::json::parse(R"({"code":"SYNC_STUBS_UNKNOWN_ENDPOINT",
        "message":"--only references unknown endpoint: nope","severity":"error","source":"project"})"));

    // An endpoint name that is not an identifier becomes no code.
    nlohmann::json file = projectFile();
    // The inner braces become an object with the single key name. The name would close a
    // declaration and start another if it were copied into the script, so it must show up only in
    // the warnings, while the run still succeeds.
    file["api"]["endpoints"].push_back({{"name", "x() {} native evil"}});
    writeProjectFile(file);
    outcome = run({"sync-stubs", "project"});
    doc = document(outcome);
    EXPECT_EQ(outcome.status, 0) << outcome.out;
    EXPECT_EQ(doc["changes"]["warnings"], nlohmann::json::parse(
        R"([{"name":"x() {} native evil","reason":"endpoint name is not a valid PAWN identifier"}])"));
    EXPECT_EQ(doc["mainPContent"].get<std::string>().find("evil"), std::string::npos);

    // The project's rules fail first.
    file["configName"] = "";
    writeProjectFile(file);
    outcome = run({"sync-stubs", "project"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, R"({"diagnostics":[{"code":"PROJECT_BAD_NAME","message":"Имя конфигурации не указано","severity":"error","source":"project"}],"mock":false,"ok":false})" "\n");
}

// A script saved in Windows-1251 cannot travel in the document: the run names the file and the
// first byte that is not UTF-8 instead of failing as an internal error.
TEST_F(QorccStubs, SyncStubsNamesAScriptThatIsNotUtf8) {
    write(project / "main.p", "// \xD2\xE5\xEC\xEF\xE5\xF0\xE0\xF2\xF3\xF0\xE0\n#include \"project.inc\"\n");
    // A worker that ran would crash and add its own code, so the exact document below shows that
    // the encoding is checked before the scan.
    const Outcome outcome = runWithWorker({"sync-stubs", "project"}, "signal=11");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out,
              R"({"diagnostics":[{"code":"SYNC_STUBS_MAIN_NOT_UTF8","line":1,"message":"project/main.p is not valid UTF-8: byte 0xD2 at offset 3 (line 1); save it as UTF-8 to sync stubs","severity":"error","source":"qorcc","sourceDetail":"main.p"}],"mock":false,"ok":false})"
              "\n");
    // extract and validate only read the script, whatever its code page.
    EXPECT_EQ(run({"extract", "project"}).status, 0);
}

// Scripts the compiler may reject still give a document, and the text handed back keeps them whole.
TEST_F(QorccStubs, BadScriptsNeverCrashOrLoseText) {
    useExample("fleetlog");
    // In turn: braces and brackets hidden in strings and comments, a body and a parameter list
    // left open, raw control bytes, and an empty file. The third needs its explicit length of 10,
    // because the literal contains a zero byte that would otherwise end it; the count also takes
    // in the literal's closing zero.
    const std::string scripts[] = {
        "#include \"project.inc\"\npublic start()\n{\n    Diagnostics(\"} { )\"); /* } */ // {\n}\n"
        "public report(const s[] = \")\", size)\n{\n}\n",
        "#include \"project.inc\"\npublic start()\n{\n    {{\n}\npublic setLimit(limit\n",
        std::string("\x01\x02\0\x7F}{)(\"", 10) + "public start()",
        "",
    };
    for (const std::string& script : scripts) {
        write(project / "main.p", script);
        const Outcome outcome = run({"sync-stubs", "project"});
        // Either result is fine, as the compiler may accept or reject the script; other statuses
        // mean that the command broke down. The test stops here then, since the output may not be
        // a document.
        ASSERT_TRUE(outcome.status == 0 || outcome.status == 1) << outcome.out;
        const nlohmann::json doc = document(outcome);
        if (outcome.status == 0) {
            // A rewritten parameter list is the one text that is replaced.
            if (doc["changes"]["updates"].empty()) {
                // Added stubs and lines only put bytes in between, so the script must survive as a
                // subsequence. A rewritten parameter list removes its old text, which is why runs
                // with updates are left out.
                EXPECT_TRUE(keepsEveryByte(script, doc["mainPContent"].get<std::string>())) << script;
            }
            // Each of fleetlog's five handlers must land in one of the four lists, so none is
            // dropped silently, even when the script is empty.
            EXPECT_EQ(doc["changes"]["creates"].size() + doc["changes"]["updates"].size() + doc["changes"]["skips"].size() +
                          doc["changes"]["warnings"].size(),
                      5u);
        }
        const Outcome extracted = run({"extract", "project"});
        EXPECT_TRUE(extracted.status == 0 || extracted.status == 1) << extracted.out;
        EXPECT_EQ(document(extracted)["mock"], false);
    }
    // Braces in strings and comments: report()'s list is found past its string, and start() gets
    // its SetTimer line inside its own body.
    write(project / "main.p", scripts[0]);
    // Had the list been cut at the bracket inside the string, the rest of the old parameters would
    // remain after (data[], size). Had the braces in the string or the comment been counted, the
    // SetTimer line would not stand right before start()'s own closing brace.
    const std::string synced = document(run({"sync-stubs", "project"}))["mainPContent"];
    EXPECT_NE(synced.find("/* } */ // {\n    SetTimer(0, \"onArchive\", 10000, true);\n}\npublic report(data[], size)"),
              std::string::npos)
        << synced;
}

}  // namespace
}  // namespace qorcc::e2e
