// The qorcc executable run as a process: refused command lines with their exact standard error,
// the info, generate and build documents, the artifact read back, and every way a build fails.
#include <gtest/gtest.h>

#include <array>
#include <regex>

#include "qorcc/domain/Sha256.h"
#include "tests/e2e/qorcc/QorccRun.h"

namespace qorcc::e2e {
namespace {

// The same hash is expected twice in InfoAndItsRules, in the `info` document and in the
// `rulesHash` of the exported rules, so a change to the identifier rules needs this constant
// updated too.
const std::string RULES_HASH = "sha256:c5d97d2a57115b2ba306593e534329e932bf6b0abef54d98322c02f8c8869793";
// The script id of the example project. It names the descriptor file, appears in the generated
// include as `UUID`, and its sixteen bytes open the artifact: `6a` is checked at offset 0 and `12`
// at offset 15.
const std::string SCRIPT_ID = "6a1f0c3e-2b7d-4e58-9a41-0d3c5b7e9f12";

// The usual CRC-32 by table, to check the header's register (its complement) independently.
std::uint32_t standardCrc32(const std::string& bytes) {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        // Eight shift steps, lowest bit first, with the polynomial in reflected form. For n = 128
        // the first seven steps only shift, leaving 1; the eighth shifts that bit out and leaves
        // 0xEDB88320 as the entry.
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) crc = table[(crc ^ byte) & 0xFF] ^ (crc >> 8);
    // This last inversion is what the artifact's header leaves out, which is why
    // BuildsTheExampleArtifact compares against the complement of this result. Empty input gives
    // 0, since the register still holds its start value.
    return crc ^ 0xFFFFFFFFu;
}

// Returns the digest as raw bytes, not hex, so that it compares directly with a slice of the
// header. The digest is read only after `finish` has closed the hash.
std::string sha256Bytes(const std::string& bytes) {
    sha256::Hasher hasher;
    hasher.update(std::string_view(bytes));
    hasher.finish();
    std::array<std::uint8_t, sha256::kDigestSize> digest{};
    hasher.digestBytes(digest);
    return std::string(digest.begin(), digest.end());
}

// Adds nothing to QorccRun; it only gives the tests below their suite name.
class QorccCommandLine : public QorccRun {};

TEST_F(QorccCommandLine, RefusedCommandLines) {
    const std::string usage = slurp(SOURCE_DIR / "tests/e2e/qorcc/golden/usage.txt");
    // Two rows fix which rule wins: an unknown flag is refused even after `-h`, and a flag in
    // first place is taken as the subcommand, so `--verbose build` fails although `--verbose` is
    // accepted after `build`.
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{}, "missing subcommand (build|validate|generate|extract|sync-stubs|info)"},
        {{"build", "p", "--only=a"}, "--only is only valid for `sync-stubs`"},
        {{"generate", "--export-rules"}, "--export-rules is only valid for `info`"},
        {{"build", "--bogus"}, "unknown flag: --bogus"},
        {{"-h", "--bogus"}, "unknown flag: --bogus"},
        {{"build", "a", "b"}, "unexpected positional argument: b"},
        {{"--verbose", "build"}, "unknown subcommand: --verbose"},
        {{"compile", "p"}, "unknown subcommand: compile"},
    };
    for (const Case& c : cases) {
        const Outcome outcome = run(c.args);
        // The usage text is compared byte for byte after the message and one blank line, so any
        // change to the usage text must also be made in the golden file.
        EXPECT_EQ(outcome.err, "qorcc: " + c.message + "\n\n" + usage) << c.message;
        EXPECT_EQ(outcome.out, "") << c.message;
        EXPECT_EQ(outcome.status, 2) << c.message;
    }
    // The first element spells out its type because the nested braces alone would give the loop
    // nothing to deduce it from. Help prints the usage to standard error as well, but with status
    // 0 and no message before it.
    for (const std::vector<std::string>& help : {std::vector<std::string>{"--help"}, {"-h", "project"}}) {
        const Outcome outcome = run(help);
        EXPECT_EQ(outcome.err, usage);
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.status, 0);
    }
}

TEST_F(QorccCommandLine, InfoAndItsRules) {
    Outcome outcome = run({"info", "ignored", "--json"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    const std::regex platform(R"("platform":"[a-z]+-[a-z0-9_]+")");
    // The platform differs between machines, so it is masked before the exact comparison. A value
    // such as `linux-x86_64` becomes `P`; one that does not fit the pattern stays as it is and
    // fails the comparison.
    EXPECT_EQ(std::regex_replace(outcome.out, platform, R"("platform":"P")"),
              R"({"buildId":"","languageProfileHash":"","mock":false,"ok":true,"pawnIdentifierRulesHash":")" +
                  RULES_HASH +
                  R"(","platform":"P","protocol":{"cli":"1.0.0","manifest":"1.0.0","worker":"2.0.0"},)"
                  R"("protocolVersion":"1.0.0","qorccVersion":"0.1.0","scriptccVersion":"vendored"})" "\n");

    outcome = run({"info", "--export-rules"});
    EXPECT_EQ(outcome.status, 0);
    // Stops the test here on shorter output, because the check for exactly one closing newline
    // reads the second to last character.
    ASSERT_GE(outcome.out.size(), 2u);
    EXPECT_EQ(outcome.out.back(), '\n');
    EXPECT_NE(outcome.out[outcome.out.size() - 2], '\n');
    EXPECT_EQ(nlohmann::json::parse(outcome.out)["rulesHash"], RULES_HASH);
}

TEST_F(QorccCommandLine, GenerateWritesTheInclude) {
    Outcome outcome = run({"generate", "project"});
    ASSERT_EQ(outcome.status, 0) << outcome.out;
    const std::string include = slurp(project / "project.inc");
    EXPECT_NE(include.find("#define UUID \"" + SCRIPT_ID + "\""), std::string::npos);
    EXPECT_EQ(outcome.out, R"({"diagnostics":[],"ok":true,"projectIncBytes":)" + std::to_string(include.size()) +
                               R"(,"projectIncPath":"project/project.inc"})" "\n");

    // Validation errors: nothing written.
    fs::remove(project / "project.inc");
    // The include from the first run has just been removed, so its absence after this run shows
    // that a project with errors is refused before anything is written.
    nlohmann::json file = nlohmann::json::parse(slurp(project / "tw_project.json"));
    file["configName"] = "";
    write(project / "tw_project.json", file.dump());
    outcome = run({"generate", "project"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out,
              R"({"diagnostics":[{"code":"PROJECT_BAD_NAME","message":"Имя конфигурации не указано","severity":"error","source":"project"}],"ok":false})"
              "\n");
    EXPECT_FALSE(fs::exists(project / "project.inc"));

    // A target that cannot be replaced.
    file["configName"] = "Cfg";
    write(project / "tw_project.json", file.dump());
    // A folder with content stands where the file should go, so the final rename fails. This is a
    // write failure with status 2, unlike the validation error above, which ends with status 1.
    fs::create_directories(project / "project.inc" / "inside");
    outcome = run({"generate", "project"});
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(codes(document(outcome)), "CLI_PROJECT_INC_WRITE_FAILED ");
    // `rfind` with position 0 tests for a prefix. The rest of the message is left open because it
    // carries the reason for the failed rename.
    EXPECT_EQ(document(outcome)["diagnostics"][0]["message"].get<std::string>().rfind(
                  "could not write project.inc: FS_WRITE_FAILED: rename of temp to project/project.inc failed: ", 0),
              0u);

    EXPECT_EQ(run({"generate", "missing"}).out,
              earlyFailure("CLI_NO_PROJECT_DIR", "project directory does not exist: missing"));
}

// The shipped example built through the stand-in worker; the artifact read back byte by byte.
TEST_F(QorccCommandLine, BuildsTheExampleArtifact) {
    // A recognisable filler of known length: it must come back unchanged as the last 100 bytes of
    // the payload.
    const std::string descriptor(100, '\xDE');
    write(project / (SCRIPT_ID + ".desc.bin"), descriptor);
    Invocation build = invocation({"build", project.string(), "--verbose"});
    const Outcome outcome = launch(build);
    ASSERT_EQ(outcome.status, 0) << outcome.out;
    const nlohmann::json doc = document(outcome);

    const fs::path binPath = project / "ColdChain.bin";
    const std::string bin = slurp(binPath);
    // Guards the slicing below: 256 header bytes and 100 descriptor bytes must be there with
    // something left for the image. On a shorter file `substr` could throw, or `payload.size() -
    // 100` wrap around.
    ASSERT_GT(bin.size(), 256u + 100u);
    const std::string payload = bin.substr(256);
    const std::uint32_t payloadSize = u32(bin, 220);
    const std::uint32_t descriptorSize = u32(bin, 228);
    // The payload size covers the image and the descriptor behind it. The image length is
    // therefore the difference of the two sizes, as used further down.
    EXPECT_EQ(payloadSize, payload.size());
    EXPECT_EQ(descriptorSize, 100u);
    EXPECT_EQ(payload.substr(payload.size() - 100), descriptor);

    // Identity slots.
    EXPECT_EQ(static_cast<unsigned char>(bin[0]), 0x6A);
    EXPECT_EQ(static_cast<unsigned char>(bin[15]), 0x12);
    EXPECT_EQ(static_cast<unsigned char>(bin[48]), 0x7B);  // configEntryUuid
    // The cast matters for bytes from 0x80 up: where `char` is signed, 0x8C would otherwise
    // compare as -116 against 140.
    EXPECT_EQ(static_cast<unsigned char>(bin[64]), 0x8C);  // configDescriptorUuid
    // Text slots have a fixed width and are filled up with zero bytes: 9 characters and 119 zeros
    // make 128 here, 5 and 7 make 12 for the version. The last 24 bytes, 232 to 255, must be zero
    // to the end of the header.
    EXPECT_EQ(bin.substr(80, 128), "ColdChain" + std::string(119, '\0'));
    EXPECT_EQ(bin.substr(208, 12), "1.0.0" + std::string(7, '\0'));
    EXPECT_EQ(bin.substr(232, 24), std::string(24, '\0'));
    // Checksums over the payload only.
    EXPECT_EQ(bin.substr(16, 32), sha256Bytes(payload));
    // The header keeps the CRC register before its final inversion, so it equals the complement of
    // the usual value.
    EXPECT_EQ(u32(bin, 224), ~standardCrc32(payload));

    // The image is a script image holding the project's handlers and a stack beyond the margin.
    const std::string image = payload.substr(0, payloadSize - descriptorSize);
    EXPECT_EQ(u32(image, 0), image.size());
    // The two bytes are joined low byte first, so the image holds E0 at offset 4 and F1 at offset
    // 5.
    EXPECT_EQ(static_cast<unsigned char>(image[4]) | (static_cast<unsigned char>(image[5]) << 8), 0xF1E0);
    EXPECT_EQ(publicNames(image), (std::vector<std::string>{"init", "onClimate", "setThreshold"}));
    // The distance between the two header words is in bytes and a cell takes four. The bounds
    // accept 33 to 999 cells, that is distances from 132 to 3999 bytes.
    const std::uint32_t stackCells = (u32(image, 0x18) - u32(image, 0x14)) / 4;
    EXPECT_GT(stackCells, 32u);
    EXPECT_LT(stackCells, 1000u);

    EXPECT_EQ(doc["binPath"], binPath.string());
    EXPECT_EQ(doc["binSize"], bin.size());
    EXPECT_TRUE(std::regex_match(doc["buildId"].get<std::string>(), std::regex("build-cli-[0-9]+-1")));
    // The `size` in the document is the payload size from the header, while `binSize` counts the
    // whole file and is therefore 256 larger.
    EXPECT_EQ(doc["header"], (nlohmann::json{{"crc32", u32(bin, 224)}, {"size", payloadSize}}));
    EXPECT_EQ(doc["mock"], false);
    EXPECT_EQ(doc["ok"], true);
    // The generated include and the example's script draw no message: init is declared by the
    // natives include.
    EXPECT_EQ(codes(doc), "");
    // Standard error stays empty on success even though this build was started with `--verbose`.
    EXPECT_EQ(outcome.err, "");

    // Nothing is left behind: no staging folder, no temporary file, no image in the temporary folder.
    EXPECT_EQ(listing(project),
              (std::vector<std::string>{SCRIPT_ID + ".desc.bin", "ColdChain.bin", "main.p", "project.inc",
                                        "tw_natives.inc", "tw_project.json"}));
    EXPECT_TRUE(listing(root_ / "tmp").empty());
}

TEST_F(QorccCommandLine, BuildStopsBeforeTheWorker) {
    const std::string worker = "qorcc-pawn-worker not found \u2014 set QORCC_PAWN_WORKER_PATH or ship the worker next "
                               "to the qorcc binary";
    Invocation noProject = invocation({"build"});
    EXPECT_EQ(launch(noProject).out, earlyFailure("CLI_NO_PROJECT_DIR", "project directory does not exist: "));
    EXPECT_EQ(launch(noProject).status, 2);

    // The missing worker is reported first, whatever else is missing.
    fs::remove(project / "main.p");
    // Several things are now missing at once. The steps below supply them one at a time, worker,
    // natives, main script, and each run must report the next one, which fixes the order of the
    // checks.
    fs::remove(project / "tw_natives.inc");
    Invocation missingWorker = invocation({"build", "project"});
    missingWorker.env["QORCC_PAWN_WORKER_PATH"] = (root_ / "nowhere").string();
    Outcome outcome = launch(missingWorker);
    EXPECT_EQ(outcome.out, earlyFailure("CLI_WORKER_NOT_FOUND", worker));
    EXPECT_EQ(outcome.status, 3);

    outcome = run({"build", "project"});
    EXPECT_EQ(outcome.out, earlyFailure("CLI_NATIVES_NOT_FOUND",
                                        "tw_natives.inc not found in project (or via QORCC_NATIVES_INC_PATH / "
                                        "sibling-of-binary fallback)"));
    EXPECT_EQ(outcome.status, 2);

    Invocation nativesElsewhere = invocation({"build", "project"});
    // The natives are placed outside the project and named by the variable, so the build gets past
    // the natives check while the project folder still has none.
    write(root_ / "natives.inc", slurp(example("coldchain") / "tw_natives.inc"));
    nativesElsewhere.env["QORCC_NATIVES_INC_PATH"] = (root_ / "natives.inc").string();
    outcome = launch(nativesElsewhere);
    EXPECT_EQ(outcome.out, earlyFailure("CLI_MAIN_NOT_FOUND", "main.p not found at project/main.p"));
    EXPECT_EQ(outcome.status, 2);

    fs::copy_file(example("coldchain") / "main.p", project / "main.p");
    // Cut-off JSON. With everything else in place the build reaches the project file, and this
    // counts as a problem of the project, with status 1 instead of the 2 for missing files.
    write(project / "tw_project.json", "{\"name\": ");
    outcome = launch(nativesElsewhere);
    EXPECT_EQ(codes(document(outcome)), "PROJECT_LOAD_FAILED ");
    EXPECT_EQ(outcome.status, 1);
}

// A worker is run only from the variable or from beside the real executable: never from the
// working directory or the project, also when qorcc was started by bare name.
TEST_F(QorccCommandLine, WorkerIsFoundOnlyBesideTheRealExecutable) {
    const fs::path marker = root_ / "planted-ran";
    // Each planted worker only leaves the marker file when it runs, so a missing marker proves
    // that none was started, which the error code alone would not show.
    const std::string planted = "#!/bin/sh\ntouch " + marker.string() + "\n";
    for (const fs::path& place : {root_ / "qorcc-pawn-worker", root_ / "src/qorcc-pawn-worker",
                                  root_ / "build/src/qorcc-pawn-worker", project / "qorcc-pawn-worker"}) {
        fs::create_directories(place.parent_path());
        write(place, planted);
        fs::permissions(place, fs::perms::owner_all);
    }
    Invocation bareName = invocation({"build", "project"});
    bareName.env["QORCC_PAWN_WORKER_PATH"] = std::nullopt;
    // The folder of the real executable comes first so that the bare name resolves to it. The
    // system folders stay in the path so that a planted script could find `touch` and betray
    // itself.
    bareName.env["PATH"] = fs::path(STV_BINARY_DIR).string() + ":/usr/bin:/bin";
    Outcome outcome = launch(bareName);
    EXPECT_EQ(codes(document(outcome)), "CLI_WORKER_NOT_FOUND ");
    EXPECT_EQ(outcome.status, 3);
    EXPECT_FALSE(fs::exists(marker));

    // A link to qorcc does not make the folder of the link the executable's folder.
    fs::create_directories(root_ / "bin");
    // A working worker lies beside the link to qorcc. If the link's own folder were searched, the
    // next build would succeed instead of reporting the worker as not found.
    fs::create_symlink(WORKER, root_ / "bin/qorcc-pawn-worker");
    fs::create_symlink(EXECUTABLE, root_ / "bin/qorcc");
    bareName.executable = root_ / "bin/qorcc";
    EXPECT_EQ(codes(document(launch(bareName))), "CLI_WORKER_NOT_FOUND ");

    // A copy of qorcc with the worker beside it builds.
    fs::remove(root_ / "bin/qorcc");
    // A hard link has no target to resolve to, so qorcc's real path now lies in `bin`, beside the
    // worker. The symbolic link had to go first, since creating a hard link fails on an existing
    // name.
    fs::create_hard_link(EXECUTABLE, root_ / "bin/qorcc");
    outcome = launch(bareName);
    EXPECT_EQ(outcome.status, 0) << outcome.out;
    EXPECT_TRUE(fs::exists(project / "ColdChain.bin"));
    EXPECT_FALSE(fs::exists(marker));
}

// The artifact's file name comes from the project: it must name a file inside the project folder.
TEST_F(QorccCommandLine, ProjectNamesThatWouldLeaveTheFolderAreRefused) {
    nlohmann::json file = nlohmann::json::parse(slurp(project / "tw_project.json"));
    // Refusal is wider than leaving the folder: `a/b` would stay below it but is no single file
    // name, and the last name contains a line break.
    for (const std::string& name : {std::string("../escaped"), std::string(".."), std::string("a/b"), std::string("a\nb")}) {
        file["name"] = name;
        write(project / "tw_project.json", file.dump());
        const Outcome outcome = run({"build", "project"});
        EXPECT_EQ(outcome.status, 1) << name;
        EXPECT_EQ(codes(document(outcome)), "CLI_BAD_ARTIFACT_NAME ") << name;
        EXPECT_EQ(document(outcome)["diagnostics"][0]["message"],
                  "the project name cannot name the artifact file: \"" + name + "\"");
    }
    EXPECT_FALSE(fs::exists(root_ / "escaped.bin"));
    // `project.inc` is absent as well, so the name is refused before the build writes its include.
    EXPECT_EQ(listing(project), (std::vector<std::string>{"main.p", "tw_natives.inc", "tw_project.json"}));
}

TEST_F(QorccCommandLine, WorkerFailuresBecomeDiagnostics) {
    struct Case {
        const char* mode;
        const char* pass;
        std::string codes;
        const char* message;
    } cases[] = {
        {"exit=1", "stack", "PAWN_UNKNOWN PAWN_CRASH ", "PAWN pass 1 failed"},
        {"signal=11", "emit", "PAWN_CRASH ", "PAWN pass 2 failed"},
        {"empty", "emit", "PAWN_PROTOCOL_ERROR ", "PAWN pass 2 failed"},
        {"flood=17825792", "emit", "PAWN_OUTPUT_LIMIT ", "PAWN pass 2 failed"},
    };
    for (const Case& c : cases) {
        // A fresh invocation for each row, so that no mode or pass carries over from the row
        // before.
        Invocation build = invocation({"build", "project"});
        build.env["QORCC_TEST_WORKER_MODE"] = c.mode;
        build.env["QORCC_TEST_WORKER_PASS"] = c.pass;
        const Outcome outcome = launch(build);
        const nlohmann::json doc = document(outcome);
        EXPECT_EQ(outcome.status, 1) << c.mode;
        EXPECT_EQ(codes(doc), c.codes) << c.mode;
        // The summary naming the failed pass comes last, after any diagnostics that explain the
        // failure.
        EXPECT_EQ(doc["diagnostics"].back()["message"], c.message) << c.mode;
        EXPECT_EQ(doc["ok"], false) << c.mode;
        EXPECT_EQ(doc["binPath"], "") << c.mode;
        EXPECT_FALSE(fs::exists(project / "ColdChain.bin")) << c.mode;
    }
}

TEST_F(QorccCommandLine, ScriptProblems) {
    // A compile error, with its line.
    write(project / "main.p",
          slurp(project / "main.p") + "\nforward broken();\npublic broken()\n{\n    undefinedThing();\n}\n");
    Outcome outcome = run({"build", "project"});
    nlohmann::json doc = document(outcome);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(codes(doc), "PAWN_E017 PAWN_CRASH ") << outcome.out;
    // Depends on the length of the example's `main.p`. If it ends in a newline after 20 lines, the
    // appended blank line is 21 and `undefinedThing` stands on 25; adding a line to the example
    // moves this number.
    EXPECT_EQ(doc["diagnostics"][0]["line"], 25);
    EXPECT_EQ(doc["diagnostics"][0]["source"], "pawn");
    EXPECT_EQ(doc["diagnostics"][1]["message"], "PAWN pass 1 failed");

    // Recursion leaves the compiler without a stack estimate: a warning, and the build goes on.
    write(project / "main.p", slurp(example("coldchain") / "main.p") +
                                  "\nforward countdown(n);\npublic countdown(n)\n{\n    if (n > 0) countdown(n - 1);\n}\n");
    // The script was rebuilt from the shipped example, so the broken function of the first half is
    // gone and only the recursion can draw messages.
    outcome = run({"build", "project"});
    doc = document(outcome);
    EXPECT_EQ(outcome.status, 0) << outcome.out;
    EXPECT_EQ(codes(doc), "PAWN_W237 PAWN_RECURSION BUILD_STACK_ESTIMATE_MISSING ");
    // Index 2 is `BUILD_STACK_ESTIMATE_MISSING`, the third code in the list above; as a warning it
    // leaves `ok` true and the status 0.
    EXPECT_EQ(doc["diagnostics"][2]["severity"], "warning");
    EXPECT_EQ(doc["ok"], true);
}

// Failures no road expects end in the internal-failure document.
TEST_F(QorccCommandLine, UnexpectedFailuresAreInternalErrors) {
    Invocation unusableTemp = invocation({"build", "project"});
    write(root_ / "not-a-folder", "x");
    // The temporary folder is set to a regular file, so nothing can be created below it.
    unusableTemp.env["TMPDIR"] = (root_ / "not-a-folder").string();
    Outcome outcome = launch(unusableTemp);
    EXPECT_EQ(outcome.status, 3);
    EXPECT_EQ(codes(document(outcome)), "CLI_INTERNAL_ERROR ");
    EXPECT_EQ(document(outcome)["diagnostics"][0]["message"].get<std::string>().rfind("unhandled exception: ", 0), 0u);

    // A folder name that is no UTF-8 cannot be written into a document.
    outcome = run({"build", "missing\xFF"});
    EXPECT_EQ(outcome.status, 3);
    EXPECT_EQ(codes(document(outcome)), "CLI_INTERNAL_ERROR ");
    // The folder does not exist either, but the usual message for that would repeat its name. The
    // byte 0xFF occurs in no valid UTF-8, so the JSON writer throws and the internal error takes
    // the place of `CLI_NO_PROJECT_DIR`.
    EXPECT_NE(document(outcome)["diagnostics"][0]["message"].get<std::string>().find("invalid UTF-8"), std::string::npos);
}

}  // namespace
}  // namespace qorcc::e2e
