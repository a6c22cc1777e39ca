// The stvcc executable run as a process: command lines with the exact standard output, standard
// error, exit status and files they leave behind. Inputs live in inputs/, golden texts and
// artifact bytes in golden/; every test runs in a fresh copy of inputs/.
#include <gtest/gtest.h>

#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <set>

#include "tests/e2e/stvcc/StvccProcess.h"

namespace stvcc::e2e {
namespace {

// Inputs and golden texts are read from the source tree and the executable from the build tree, so
// a changed golden file takes effect without a rebuild of the test, while a changed compiler has
// to be built first.
const fs::path SOURCE_DIR = fs::path(STV_SOURCE_DIR) / "tests" / "e2e" / "stvcc";
const fs::path EXECUTABLE = fs::path(STV_BINARY_DIR) / "stvcc";
// 64 hex digits, the 32 bytes 00 to 1f in rising order: the length that --script-key-hex accepts,
// as the refusal of "zz" spells out. The encrypted golden artifact was made with this key, so a
// new value here needs a new hello.srv.enc.bin too.
const std::string KEY_HEX = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";

// The version number stands here and again in the expected run logs ("compiler: stvcc 2.4.0"), so
// a version change has to touch both.
const std::string BANNER = "stvcc 2.4.0 (standalone)\nStavrolux Compiler for Tessarwind devices\nTWC + TWS support\n";
// The leading space and closing newline let a case append this directly to "Error: empty --emit
// target", and append the pair twice when two errors are expected. The JSON test writes the same
// words out itself, since there they stand inside a string without the newline.
const std::string EMIT_EXPECTED = " (expected local-raw, server-raw, server-enc or all)\n";
const std::string NO_SERVER_ARTIFACT =
    " is not supported without a server artifact (add --emit=server-raw or --emit=server-enc)\n";

// One command line and everything it must show. "{usage}" stands for the golden usage text and
// "{dir}" for the run's working directory.
struct Case {
    // Shown when a comparison fails, and takes no part in the run. It is a bare pointer, so a name
    // built at run time, such as table.c_str() in expectRefused, must outlive the Case.
    const char* name;
    std::vector<std::string> args;
    // Compared for equality with everything the process wrote, after expand() has filled in the
    // placeholders; an empty string therefore demands silence.
    std::string out;
    std::string err;
    // 1 for each kind of refusal or failure tested here, 0 otherwise. A run that is killed or
    // cannot be started should not pass as either.
    int status;
};

// A test builds its extra files in m_work, runs stvcc there through run() or expectCase(), then
// compares the streams, the status and, where it matters, the files. The inputs are copied once
// per test and not once per case, so files left by one case are still there for the next.
class StvccCommandLine : public ProcessTest {
protected:
    // m_work comes from the base class, whose setup therefore runs before the copy uses it.
    void SetUp() override {
        ProcessTest::SetUp();
        // Copying a directory onto an existing one copies its contents, so inputs/hello.twc
        // becomes plain hello.twc in the work directory. The recursive option brings along
        // subdirectories such as sub/, which several tests rely on without creating it.
        fs::copy(SOURCE_DIR / "inputs", m_work, fs::copy_options::recursive);
    }

    // args holds what follows the program name, so an empty list is the bare command. File names
    // in it are relative to the work directory, which is why expected messages can quote them
    // unchanged.
    Outcome run(const std::vector<std::string>& args, RunLimits limits = {}) const {
        return runIn(EXECUTABLE, args, limits);
    }

    // "{usage}" is replaced only when it is the whole text, so a case cannot mix the usage with
    // other output in one stream. "{dir}" may stand anywhere: with a work directory /tmp/w,
    // "{dir}/missing.p" becomes "/tmp/w/missing.p".
    std::string expand(std::string text) const {
        if (text == "{usage}") {
            return slurp(SOURCE_DIR / "golden" / "usage.txt");
        }
        // The search starts again at the front after each replacement, so it ends only because the
        // work directory's own path contains no "{dir}". The 5 in the replacement is the length of
        // that placeholder.
        for (std::size_t at = text.find("{dir}"); at != std::string::npos; at = text.find("{dir}")) {
            text.replace(at, 5, m_work.string());
        }
        return text;
    }

    // Uses EXPECT and not ASSERT, so one failing run shows its output, errors and status together
    // and the remaining cases of the table still run.
    void expectCase(const Case& c) const {
        const Outcome outcome = run(c.args);
        EXPECT_EQ(outcome.out, expand(c.out)) << c.name;
        EXPECT_EQ(outcome.err, expand(c.err)) << c.name;
        EXPECT_EQ(outcome.status, c.status) << c.name;
    }

    // Every path under the work directory with its bytes: what a refused run must leave alone.
    std::map<std::string, std::string> snapshot() const {
        std::map<std::string, std::string> files;
        // Names are kept relative to the work directory, and the sorted map makes two snapshots
        // comparable with ==. Contents and names count; permissions and times are not recorded, so
        // a change to those goes unnoticed.
        for (const auto& entry : fs::recursive_directory_iterator(m_work)) {
            const std::string name = fs::relative(entry.path(), m_work).string();
            // Everything that is not a regular file is recorded by name alone, under the same
            // "<dir>" mark. Its bytes must not be read: a FIFO, for one, would block the test.
            if (!entry.is_regular_file()) {
                files[name] = "<dir>";
            } else if (entry.file_size() > 1024 * 1024) {
                // Above 1 MiB the size stands in for the bytes, which keeps the 64 MiB input of a
                // later test out of memory and out of failure messages. That file appears as
                // "<67108865 bytes>"; a change that keeps the size would not show.
                files[name] = "<" + std::to_string(entry.file_size()) + " bytes>";
            } else {
                files[name] = slurp(entry.path());
            }
        }
        return files;
    }

    std::string read(const std::string& name) const { return slurp(m_work / name); }
    // Creates missing parent folders, so "config/localConst.json" needs no preparation, and
    // replaces a file already there. The temporary stream is closed at the end of the statement,
    // which puts the content on disk before the next run starts.
    void write(const std::string& name, const std::string& content) const {
        fs::create_directories((m_work / name).parent_path());
        std::ofstream(m_work / name, std::ios::binary) << content;
    }
    // Reads from the source tree and not from the work copy, so nothing a run does in its own
    // directory can alter what it is compared with.
    static std::string golden(const std::string& name) { return slurp(SOURCE_DIR / "golden" / name); }
};

// Fixes the priority among the informational options: a command-line error beats --version, which
// beats --help, which beats compiling, wherever they stand on the line. The usage goes to standard
// output even when the run fails; only the error line goes to standard error.
TEST_F(StvccCommandLine, UsageHelpAndVersion) {
    const Case cases[] = {
        {"no arguments", {}, "{usage}", "", 1},
        {"an empty argument is an empty input", {""}, "{usage}", "", 1},
        {"options but no input", {"-v"}, "{usage}", "", 1},
        {"--help", {"--help"}, "{usage}", "", 0},
        {"-h wins over an input", {"-h", "hello.twc"}, "{usage}", "", 0},
        {"--version", {"--version"}, BANNER, "", 0},
        {"--version before --help", {"--help", "--version"}, BANNER, "", 0},
        {"a command-line error beats --version", {"--version", "--bogus"}, "{usage}",
         "Error: unknown option: --bogus\n", 1},
        {"a command-line error beats --help", {"--help", "-x"}, "{usage}", "Error: unknown option: -x\n", 1},
    };
    for (const Case& c : cases) {
        expectCase(c);
    }
    // The -h case named a valid program; no image beside it proves that help ended the run before
    // compiling.
    EXPECT_FALSE(fs::exists(m_work / "hello.bin"));
}

// Parsing goes on past a bad argument, so a run with several of them gives one error line for
// each, in command-line order, and the usage once. A lone "," splits into two empty targets and
// gives the same line twice, while in "bogus, server-raw" the space after the comma is accepted
// and only bogus is reported.
TEST_F(StvccCommandLine, ArgumentErrorsAreEachReportedThenTheUsage) {
    const Case cases[] = {
        {"value option at the end", {"hello.twc", "-o"}, "{usage}", "Error: -o requires an argument\n", 1},
        {"-o has no = form", {"--output=x.bin", "hello.twc"}, "{usage}", "Error: unknown option: --output (its value is not shown)\n", 1},
        {"empty = value", {"--schema=", "hello.twc"}, "{usage}", "Error: --schema= requires an argument\n", 1},
        {"empty --log= value", {"--log=", "hello.twc"}, "{usage}", "Error: --log= requires an argument\n", 1},
        {"empty --emit", {"--emit=", "hello.twc"}, "{usage}", "Error: empty --emit target" + EMIT_EXPECTED, 1},
        {"a lone comma is two empty targets",
         {"--emit", ",", "hello.twc"},
         "{usage}",
         "Error: empty --emit target" + EMIT_EXPECTED + "Error: empty --emit target" + EMIT_EXPECTED,
         1},
        {"unknown --emit target", {"--emit=bogus, server-raw", "hello.twc"}, "{usage}",
         "Error: unknown --emit target: bogus" + EMIT_EXPECTED, 1},
        {"unknown --diagnostics-format", {"--diagnostics-format", "xml", "hello.twc"}, "{usage}",
         "Error: unknown --diagnostics-format value: xml (expected text or json)\n", 1},
        {"empty --diagnostics-format", {"--diagnostics-format=", "hello.twc"}, "{usage}",
         "Error: empty --diagnostics-format value (expected text or json)\n", 1},
        {"four v's", {"-vvvv", "hello.twc"}, "{usage}", "Error: unknown option: -vvvv\n", 1},
        {"a lone dash", {"-", "hello.twc"}, "{usage}", "Error: unknown option: -\n", 1},
        {"a flag has no = form", {"--plaintext=yes", "hello.twc"}, "{usage}",
         "Error: unknown option: --plaintext (its value is not shown)\n", 1},
        {"every error of one run, in order",
         {"--bogus", "--emit=raw", "hello.twc", "--log"},
         "{usage}",
         "Error: unknown option: --bogus\nError: unknown --emit target: raw" + EMIT_EXPECTED +
             "Error: --log requires an argument\n",
         1},
    };
    for (const Case& c : cases) {
        expectCase(c);
    }
    // Almost all of these lines also name a valid program, so a parser that reported the error and
    // then carried on would leave this file behind.
    EXPECT_FALSE(fs::exists(m_work / "hello.bin"));
}

// A key typed where something else belongs must not reach the screen, the log or the JSON document.
TEST_F(StvccCommandLine, AnArgumentThatReadsAsAKeyIsNeverEchoed) {
    std::string colons;
    // Takes two digits at a time, which relies on KEY_HEX having an even length. The first pair
    // gets no separator, so the result starts "00:01:02" and has 32 pairs and 31 colons, 95
    // characters.
    for (std::size_t i = 0; i < KEY_HEX.size(); i += 2) {
        colons += (i == 0 ? "" : ":") + KEY_HEX.substr(i, 2);
    }
    const std::string hidden = "<not shown: it reads as a script key>";
    // Two rules are at work. The value of an unknown option with "=" is withheld whatever it is,
    // even "secret"; any other argument is withheld only when it reads as a key, with or without
    // colons, a leading dash or a .twc ending. The last case is the counterpart: k.bin does not
    // look like a key, so its name is shown.
    const Case cases[] = {
        {"a mistyped key option", {"box.tws", "--script-key=" + KEY_HEX}, "{usage}",
         "Error: unknown option: --script-key (its value is not shown)\n", 1},
        {"the value of any unknown = option", {"hello.twc", "--scriptkey=secret"}, "{usage}",
         "Error: unknown option: --scriptkey (its value is not shown)\n", 1},
        {"a key after a dash", {"hello.twc", "-" + KEY_HEX}, "{usage}", "Error: unknown option: " + hidden + "\n", 1},
        {"a key as --emit target", {"hello.twc", "--emit", KEY_HEX}, "{usage}",
         "Error: unknown --emit target: " + hidden + EMIT_EXPECTED, 1},
        {"a key where the key file belongs", {"hello.twc", "--script-key-file", KEY_HEX}, "",
         "Error: --script-key-file: " + hidden + ": no such file\n", 1},
        {"a key in colon form, joined", {"hello.twc", "--script-key-file=" + colons}, "",
         "Error: --script-key-file: " + hidden + ": no such file\n", 1},
        {"a key as the catalogue", {"hello.twc", "--local-const", KEY_HEX}, "",
         "Error: --local-const: " + hidden + ": file not found\n", 1},
        {"a key as the input", {KEY_HEX}, "", "Error: unsupported input format ." + hidden + "; expected .twc or .tws\n",
         1},
        {"a key-named program that is not there", {KEY_HEX + ".twc"}, "", "Error: Cannot open file: " + hidden + "\n",
         1},
        {"an ordinary missing key file is named", {"hello.twc", "--script-key-file", "k.bin"}, "",
         "Error: --script-key-file: k.bin: no such file\n", 1},
    };
    for (const Case& c : cases) {
        expectCase(c);
    }
    // Each of the two extra option pairs is combined with each of the three lines below, six runs
    // in all, to cover the run log and the JSON document as well as the plain error text.
    for (const auto& extra : std::vector<std::vector<std::string>>{{"--log", "run.log"},
                                                                    {"--diagnostics-format", "json"}}) {
        for (const auto& args : std::vector<std::vector<std::string>>{{"--script-key-file", KEY_HEX, "hello.twc"},
                                                                      {KEY_HEX},
                                                                      {"--script-key=" + KEY_HEX, "hello.twc"}}) {
            std::vector<std::string> line = extra;
            // The extra pair goes first, so line[0] names the output form and line[2] is the first
            // argument of the line under test; both serve as the label of the status check.
            line.insert(line.end(), args.begin(), args.end());
            const Outcome outcome = run(line);
            EXPECT_EQ(outcome.status, 1) << line[0] << " " << line[2];
            EXPECT_EQ(outcome.err.find(KEY_HEX), std::string::npos) << outcome.err;
            // Searching the whole directory, rather than run.log alone, also catches a key that
            // ends up in an unexpected file. The inputs do not contain it, so any hit comes from a
            // run.
            for (const auto& [name, content] : snapshot()) {
                EXPECT_EQ(content.find(KEY_HEX), std::string::npos) << name;
            }
        }
    }
}

// Many lines here carry more than one mistake, and the single message expected shows which check
// comes first. "zz" with notes.txt must complain about the key and not the extension, and both key
// options together are refused before the missing k.bin is looked for. These refusals come without
// the usage text, unlike errors in the arguments themselves.
TEST_F(StvccCommandLine, RunModeRefusalsInTheirOrder) {
    // box.tws does not exist, as the last two cases show, so the conversion cases before them also
    // prove that the options are checked before the container is opened.
    const Case cases[] = {
        {"both conversions, before any other refusal",
         {"--to-twc", "--to-tws", "--pawn-natives", "n.json", "box.tws"},
         "",
         "Error: --to-twc and --to-tws are different conversions of the same input; name one of them\n",
         1},
        {"natives with --to-twc", {"--to-twc", "--pawn-natives", "n.json", "box.tws"}, "",
         "Error: --pawn-natives is not supported with --to-twc (conversion does not compile PAWN scripts)\n", 1},
        {"natives with --to-tws", {"--to-tws", "--pawn-natives", "n.json", "--schema", "s.json", "box.tws"}, "",
         "Error: --pawn-natives is not supported with --to-tws (conversion does not compile PAWN scripts)\n", 1},
        {"schema with --to-tws", {"--to-tws", "--schema", "s.json", "--local-const", "l.json", "box.tws"}, "",
         "Error: --schema is not supported with --to-tws (the container is edited, not compiled)\n", 1},
        {"local constants with --to-tws", {"--to-tws", "--local-const", "l.json", "box.tws"}, "",
         "Error: --local-const is not supported with --to-tws (the container is edited, not compiled)\n", 1},
        {"--scripts-from without --to-tws", {"--scripts-from", "src", "--plaintext", "hello.twc"}, "",
         "Error: --scripts-from is only used with --to-tws\n", 1},
        {"--plaintext without --to-tws", {"--plaintext", "hello.twc"}, "",
         "Error: --plaintext is only used with --to-tws\n", 1},
        {"a named natives file that is missing", {"--pawn-natives", "n.json", "hello.twc"}, "",
         "Error: --pawn-natives: n.json: file not found\n", 1},
        {"a named natives file that is a directory", {"--pawn-natives=empty_dir", "hello.twc"}, "",
         "Error: --pawn-natives: empty_dir: not a regular file\n", 1},
        {"--log with --server", {"--server", "--log", "x.log", "--pawn-natives", "lib.p"}, "",
         "Error: --log is not supported with --server (the server compiles no program)\n", 1},
        {"--diagnostics-format with --server, whatever its value", {"--diagnostics-format=text", "--server"}, "",
         "Error: --diagnostics-format is not supported with --server (the server returns diagnostics in its "
         "responses)\n",
         1},
        {"natives with --server", {"--server", "--pawn-natives", "lib.p"}, "",
         "Error: --pawn-natives is not supported with --server (the server does not compile PAWN scripts)\n", 1},
        {"--algorithm-name needs a server artifact", {"--emit=local-raw", "--algorithm-name", "x", "hello.twc"}, "",
         "Error: --algorithm-name" + NO_SERVER_ARTIFACT, 1},
        {"--deterministic-fill needs a server artifact", {"--deterministic-fill", "hello.twc"}, "",
         "Error: --deterministic-fill" + NO_SERVER_ARTIFACT, 1},
        {"a malformed key, before the extension", {"--script-key-hex", "zz", "notes.txt"}, "",
         "Error: --script-key-hex: expected 64 hex digits (32 bytes)\n", 1},
        {"both key options", {"--script-key-hex", KEY_HEX, "--script-key-file", "k.bin", "hello.twc"}, "",
         "Error: --script-key-hex and --script-key-file are mutually exclusive\n", 1},
        {"a missing key file", {"--script-key-file", "k.bin", "hello.twc"}, "",
         "Error: --script-key-file: k.bin: no such file\n", 1},
        {"unsupported extension", {"notes.txt"}, "", "Error: unsupported input format .txt; expected .twc or .tws\n",
         1},
        {"no extension names the whole input", {"sub/README"}, "",
         "Error: unsupported input format .sub/readme; expected .twc or .tws\n", 1},
        {"--to-tws needs a container", {"--to-tws", "-o", "x.tws", "hello.twc"}, "",
         "Error: --to-tws requires .tws input file\n", 1},
        {"--to-twc needs a container", {"--to-twc", "hello.twc"}, "", "Error: --to-twc requires .tws input file\n", 1},
        {"a missing container to convert", {"--to-twc", "box.tws"}, "",
         "Error parsing TWS:\nerror: Failed to read TWS file: Cannot open file: box.tws\n", 1},
        {"a missing container", {"box.tws"}, "",
         "Parse error:\nerror: Failed to read TWS file: Cannot open file: box.tws\n", 1},
    };
    // Made before the snapshot, so that it belongs to the state the refused runs must preserve.
    fs::create_directory(m_work / "empty_dir");
    const auto before = snapshot();
    for (const Case& c : cases) {
        expectCase(c);
    }
    // One comparison after the whole table is enough to prove that no case wrote, changed or
    // removed a file, though a failure here does not say which case did it.
    EXPECT_EQ(snapshot(), before);
}

// The input has an unsupported extension on purpose. A build that has a usable built-in key gets
// past the key check and stops at the extension instead, which tells the two kinds of build apart
// without a successful compile.
TEST_F(StvccCommandLine, ServerEncWithThePlaceholderKeyIsRefusedBeforeTheExtension) {
    const Outcome outcome = run({"--emit=server-enc", "notes.txt"});
    // The extension message means the key check passed, so the refusal under test cannot occur in
    // this build; the test is skipped rather than failed.
    if (outcome.err.find("unsupported input format") != std::string::npos) {
        GTEST_SKIP() << "this build has a real built-in script key";
    }
    EXPECT_EQ(outcome.err,
              "Error: --emit=server-enc needs a script key, but the built-in key is the all-zero placeholder - pass "
              "--script-key-hex or --script-key-file\n");
    EXPECT_EQ(outcome.status, 1);
}

// Three command lines compile the same program text under different names, and all three images
// must equal one golden file. Neither the input path nor the output path may therefore find its
// way into the image.
TEST_F(StvccCommandLine, CompilesProgramTextIntoTheDeviceImage) {
    // The extension is matched whatever its case, while the default output keeps the stem as
    // written: sub/HELLO.TWC gives sub/HELLO.bin.
    fs::copy_file(m_work / "hello.twc", m_work / "sub" / "HELLO.TWC");
    const Case cases[] = {
        {"default output beside the input", {"hello.twc"}, "hello.bin\n", "", 0},
        {"-o names the image", {"-o", "out/image.bin", "hello.twc"}, "out/image.bin\n", "", 0},
        {"the extension in capitals, in a subdirectory", {"sub/HELLO.TWC"}, "sub/HELLO.bin\n", "", 0},
    };
    // stvcc does not create output folders; without this one the second case would be refused like
    // nowhere/x.bin in the bad-input test.
    fs::create_directory(m_work / "out");
    for (const Case& c : cases) {
        expectCase(c);
    }
    EXPECT_EQ(read("hello.bin"), golden("hello.bin"));
    EXPECT_EQ(read("out/image.bin"), golden("hello.bin"));
    EXPECT_EQ(read("sub/HELLO.bin"), golden("hello.bin"));
}

// Pins the progress text word for word, in the order of the compile steps. The block and trigger
// counts belong to the built-in schema and the 152 bytes to hello.bin, so a change to either shows
// up here as well.
TEST_F(StvccCommandLine, VerboseProgressLines) {
    const Outcome outcome = run({"-vv", "--script-key-hex=" + KEY_HEX, "hello.twc"});
    EXPECT_EQ(outcome.out,
              "Script key: --script-key-hex\nUsing built-in schema\n  Blocks: 56\n  Triggers: 10\nParsing: hello.twc\n"
              "  TWC parsed directly to AST\n  Pages: 1\nLowering to CFG...\n  Chains: 1\nLinearizing...\n"
              "  Linear chains: 1\nEmitting binary...\nOutput: hello.bin (152 bytes)\n");
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 0);
    // Without a key option a program text prints no key line; a named catalogue says what it added.
    write("lc.json", "{\"localConst\": {\"IGNITION\": {\"id\": 3}}}");
    // The 103 characters are exactly the five expected lines (22 + 36 + 13 + 15 + 17, newlines
    // included), which leaves out the rest of the progress. When one of these lines changes
    // length, the number has to change with it.
    EXPECT_EQ(run({"--verbose", "--local-const=lc.json", "hello.twc"}).out.substr(0, 103),
              "Using built-in schema\n  LocalConst: lc.json (1 constants)\n  Blocks: 56\n  Triggers: 10\n"
              "  LocalConsts: 1\n");
}

// Progress reaches a pipe as it happens, not at exit: in a run that fails at the moment it writes
// the image (past the file-size limit), every line before that point comes before the error line
// on a pipe that carries both streams.
TEST_F(StvccCommandLine, VerboseProgressIsWrittenThroughToAPipe) {
    int pipeEnds[2];
    // This test starts the process itself because it needs both streams in one pipe; the other
    // tests compare them apart, which would lose the order between them.
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_RDONLY);
        // The 152-byte image cannot fit in 64 bytes, so writing it is bound to fail. The limit
        // applies to regular files and not to pipes, so the progress lines still get through.
        const rlimit fileLimit{64, 64};
        // Standard output and standard error are made the same pipe end, so the order of bytes
        // read is the order in which stvcc wrote them. Any step that fails ends the child before
        // it can run with the wrong setup.
        if (null < 0 || dup2(null, 0) < 0 || dup2(pipeEnds[1], 1) < 0 || dup2(pipeEnds[1], 2) < 0 ||
            chdir(m_work.c_str()) != 0 || setrlimit(RLIMIT_FSIZE, &fileLimit) != 0) {
            // _exit skips the exit handlers and stdio buffers the child inherited from the test
            // process, which would otherwise run or be written a second time. 127 cannot be
            // mistaken for the expected status 1.
            _exit(127);
        }
        close(pipeEnds[0]);
        // A pending alarm survives exec, so a compiler that hangs is killed after 60 seconds. That
        // closes the pipe, ends the parent's read loop and makes WIFEXITED false.
        alarm(60);
        // The null pointer that ends a variadic argument list has to be passed as a pointer, hence
        // the cast. The line after this one is reached only if the program could not be started.
        execl(EXECUTABLE.c_str(), "stvcc", "-v", "hello.twc", static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(child, 0);
    // The parent's copy of the write end must be closed before reading: while it is open, read
    // never reports the end of the data and the loop below would wait forever.
    close(pipeEnds[1]);
    std::string out;
    char chunk[4096];
    // The pipe is drained before waitpid. The other way round, a child that filled the pipe would
    // block on its write while the parent waited for it to exit.
    for (ssize_t got; (got = ::read(pipeEnds[0], chunk, sizeof chunk)) > 0;) out.append(chunk, static_cast<std::size_t>(got));
    close(pipeEnds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Exceeding a file-size limit raises a signal that kills a process by default. Asking for a
    // normal exit with status 1 therefore also checks that stvcc survives the signal and reports
    // the failed write.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status << "\n" << out;
    // The error line has to be the last. Progress held back in a buffer until exit would appear
    // after it, or be cut off, and the comparison would fail.
    EXPECT_EQ(out,
              "Using built-in schema\n  Blocks: 56\n  Triggers: 10\nParsing: hello.twc\n  TWC parsed directly to AST\n"
              "  Pages: 1\nLowering to CFG...\n  Chains: 1\nLinearizing...\n  Linear chains: 1\nEmitting binary...\n"
              "Error: Cannot write file: hello.bin: File too large\n");
}

// The three artifact names are derived from -o by putting lcl.raw, srv.raw or srv.enc before the
// extension, and the path given with -o itself comes last with the same bytes as the encrypted
// payload. The fixed key and --deterministic-fill make it possible to compare the server artifacts
// with golden files.
TEST_F(StvccCommandLine, EmitAllWritesFourArtifactsInPlanOrder) {
    const Outcome outcome =
        run({"--emit=all", "--deterministic-fill", "--script-key-hex", KEY_HEX, "-o", "p.bin", "hello.twc"});
    EXPECT_EQ(outcome.out, "p.lcl.raw.bin\np.srv.raw.bin\np.srv.enc.bin\np.bin\n");
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(read("p.lcl.raw.bin"), golden("hello.bin"));
    EXPECT_EQ(read("p.srv.raw.bin"), golden("hello.srv.raw.bin"));
    EXPECT_EQ(read("p.srv.enc.bin"), golden("hello.srv.enc.bin"));
    EXPECT_EQ(read("p.bin"), golden("hello.srv.enc.bin"));

    // Targets are named out of order and twice over (server-enc and local-raw, then all), yet each
    // file is written once and in the usual order. An -o without extension gives q.lcl.raw.bin and
    // its siblings, and q itself.
    const Outcome verbose = run({"-v", "--emit", "server-enc,local-raw", "--emit", "all", "--deterministic-fill",
                                 "--script-key-hex", KEY_HEX, "-o", "q", "hello.twc"});
    // Cuts away the key line and the compile progress, which the verbose test covers, and keeps
    // everything from the first written path on.
    const std::string tail = verbose.out.substr(verbose.out.find("Output: "));
    EXPECT_EQ(tail,
              "Output: q.lcl.raw.bin (152 bytes)\nOutput: q.srv.raw.bin (272 bytes)\nOutput: q.srv.enc.bin (272 bytes)\n"
              "Output: q (272 bytes)\n");
    EXPECT_EQ(read("q.srv.enc.bin"), golden("hello.srv.enc.bin"));
}

// Shows which header goes with which step and that one report may mix warnings and errors under
// it. The same type mismatch is an error under a header in one case and, with
// --ignore-type-errors, a bare warning beside a written image in the next. "abcdefghi" has nine
// characters, one more than the trailer keeps.
TEST_F(StvccCommandLine, StepReportsOnStandardError) {
    const Case cases[] = {
        {"a parse error with its header and location",
         {"parse_error.twc"},
         "",
         "Parse error:\nerror: expected value (number, string, identifier, or enum)\n  --> parse_error.twc:4:13\n"
         "error: unexpected token 'NUMBER' in statement position\n  --> parse_error.twc:4:15\n",
         1},
        {"a reference error reports the parser's warnings too",
         {"unknown_ref.twc"},
         "",
         "Reference resolution errors:\nwarning: could not read import 'missing.p': Cannot open file: "
         "{dir}/missing.p\n  --> unknown_ref.twc:2:1\nerror: Unknown reference 'speed' for parameter 'value' in "
         "block 'set'\n  --> unknown_ref.twc:5:3\n",
         1},
        {"a validation error",
         {"type_mismatch.twc"},
         "",
         "AST validation errors:\nerror: Type mismatch for parameter 'id' in block 'semaphore_give': expected int, "
         "but variable $level is float\n  --> type_mismatch.twc:4:3\n",
         1},
        {"warnings follow the written paths without a header",
         {"--ignore-type-errors", "type_mismatch.twc"},
         "type_mismatch.bin\n",
         "warning: Type mismatch for parameter 'id' in block 'semaphore_give': expected int, but variable $level is "
         "float\n  --> type_mismatch.twc:4:3\n",
         0},
        {"a long algorithm name is cut with a warning",
         {"--emit=server-raw", "--algorithm-name", "abcdefghi", "-o", "s.bin", "hello.twc"},
         "s.bin\n",
         "warning: algorithm name 'abcdefghi' is truncated to 8 bytes in the server trailer\n",
         0},
    };
    for (const Case& c : cases) {
        expectCase(c);
    }
}

// All three runs log to the same file, and each expected text starts again at "stvcc-log 2", so a
// log replaces the one before it and is not appended.
TEST_F(StvccCommandLine, RunLogDescribesTheRun) {
    EXPECT_EQ(run({"hello.twc", "--log", "run.log"}).status, 0);
    // Size and checksum describe the golden hello.bin; when that image changes on purpose, both
    // numbers here change too.
    EXPECT_EQ(read("run.log"),
              "stvcc-log 2\ncompiler: stvcc 2.4.0\ninput: hello.twc\n[diagnostics]\n[artifacts]\n"
              "local-raw: crc32=2b1492b4 size=152\n[outcome]\nresult: success\nexit: 0\n");

    EXPECT_EQ(run({"--ignore-type-errors", "--log=run.log", "type_mismatch.twc"}).status, 0);
    // The comparison stops before the artifact section, so the size and checksum of this image are
    // left open and only the diagnostics are pinned.
    EXPECT_EQ(read("run.log").substr(0, read("run.log").find("[artifacts]")),
              "stvcc-log 2\ncompiler: stvcc 2.4.0\ninput: type_mismatch.twc\n[diagnostics]\nwarning: Type mismatch for "
              "parameter 'id' in block 'semaphore_give': expected int, but variable $level is float\n  --> "
              "type_mismatch.twc:4:3\n");

    // A failed run has no artifact; in JSON mode the log still holds the text form.
    const Outcome failed = run({"--diagnostics-format", "json", "--log", "run.log", "parse_error.twc"});
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(read("run.log"),
              "stvcc-log 2\ncompiler: stvcc 2.4.0\ninput: parse_error.twc\n[diagnostics]\nParse error:\n"
              "error: expected value (number, string, identifier, or enum)\n  --> parse_error.twc:4:13\n"
              "error: unexpected token 'NUMBER' in statement position\n  --> parse_error.twc:4:15\n"
              "[artifacts]\n[outcome]\nresult: failure\nexit: 1\n");
}

// In JSON mode standard error is exactly one line holding one document, written even when there is
// nothing to report, while written paths and the usage stay on standard output. Diagnostics from
// the program text carry a code and a location; messages about the run itself have a null code, no
// location and no "Error: " prefix.
TEST_F(StvccCommandLine, JsonDiagnosticsAreTheOnlyStandardError) {
    const Case cases[] = {
        {"a clean run", {"--diagnostics-format=json", "hello.twc"}, "hello.bin\n",
         "{\"formatVersion\":1,\"exitCode\":0,\"diagnostics\":[]}\n", 0},
        {"a failing run",
         {"parse_error.twc", "--diagnostics-format", "json"},
         "",
         "{\"formatVersion\":1,\"exitCode\":1,\"diagnostics\":[{\"severity\":\"error\",\"code\":625,\"message\":"
         "\"expected value (number, string, identifier, or enum)\",\"location\":{\"file\":\"parse_error.twc\","
         "\"line\":4,\"column\":13}},{\"severity\":\"error\",\"code\":628,\"message\":\"unexpected token 'NUMBER' in "
         "statement position\",\"location\":{\"file\":\"parse_error.twc\",\"line\":4,\"column\":15}}]}\n",
         1},
        {"warnings of a successful run",
         {"--diagnostics-format=json", "--ignore-type-errors", "type_mismatch.twc"},
         "type_mismatch.bin\n",
         "{\"formatVersion\":1,\"exitCode\":0,\"diagnostics\":[{\"severity\":\"warning\",\"code\":104,\"message\":"
         "\"Type mismatch for parameter 'id' in block 'semaphore_give': expected int, but variable $level is "
         "float\",\"location\":{\"file\":\"type_mismatch.twc\",\"line\":4,\"column\":3}}]}\n",
         0},
        {"messages become free-text entries",
         {"--diagnostics-format=json", "--log", "hello.twc", "hello.twc"},
         "",
         "{\"formatVersion\":1,\"exitCode\":1,\"diagnostics\":[{\"severity\":\"error\",\"code\":null,\"message\":"
         "\"--log hello.twc is the input file of this run; it would be overwritten\"}]}\n",
         1},
        {"option errors too, with the usage on standard output",
         {"--diagnostics-format=json", "--emit=x", "hello.twc"},
         "{usage}",
         "{\"formatVersion\":1,\"exitCode\":1,\"diagnostics\":[{\"severity\":\"error\",\"code\":null,\"message\":"
         "\"unknown --emit target: x (expected local-raw, server-raw, server-enc or all)\"}]}\n",
         1},
    };
    for (const Case& c : cases) {
        expectCase(c);
    }
}

TEST_F(StvccCommandLine, PathClashesAreRefusedBeforeAnythingIsWritten) {
    // Both catalogues exist before the snapshot. The one under config/ is picked up by runs that
    // do not name a catalogue, which is what the "found catalogue" case needs.
    write("lc.json", "{\"localConst\": {}}");
    write("config/localConst.json", "{\"localConst\": {}}");
    // Paths are matched as files and not as text: sub/../hello.twc is recognised as the input, and
    // ./hello.bin as the image although it does not exist yet. k.bin does not exist either, so the
    // clash is found before the key file is opened. Where parsing fails after an import, the parse
    // error is what gets reported, and the snapshot proves that the log was not written over
    // lib.p.
    const Case cases[] = {
        {"log on the input", {"hello.twc", "--log", "hello.twc"}, "",
         "Error: --log hello.twc is the input file of this run; it would be overwritten\n", 1},
        {"log on the input by another name", {"hello.twc", "--log", "sub/../hello.twc"}, "",
         "Error: --log sub/../hello.twc is the input file of this run; it would be overwritten\n", 1},
        {"log on the image to be written", {"hello.twc", "--log", "./hello.bin"}, "",
         "Error: --log ./hello.bin is an output of this run; it would be overwritten\n", 1},
        {"log on a derived artifact", {"--emit=local-raw,server-raw", "-o", "p.bin", "--log", "p.srv.raw.bin", "hello.twc"},
         "", "Error: --log p.srv.raw.bin is an output of this run; it would be overwritten\n", 1},
        {"log on the schema", {"-s", "s.json", "--log", "s.json", "hello.twc"}, "",
         "Error: --log s.json is the file named by --schema; it would be overwritten\n", 1},
        {"log on the key file", {"--script-key-file", "k.bin", "--log", "k.bin", "hello.twc"}, "",
         "Error: --log k.bin is the file named by --script-key-file; it would be overwritten\n", 1},
        {"log on the named catalogue", {"--local-const", "lc.json", "--log", "lc.json", "hello.twc"}, "",
         "Error: --log lc.json is the file named by --local-const; it would be overwritten\n", 1},
        {"log on the found catalogue", {"--log", "config/localConst.json", "hello.twc"}, "",
         "Error: --log config/localConst.json is the localConst.json this run found; it would be overwritten\n", 1},
        {"log on an imported file", {"--log", "lib.p", "imports.twc"}, "",
         "Error: --log lib.p is a file this run imports; it would be overwritten\n", 1},
        {"log on an import, even when parsing fails after it", {"--log", "lib.p", "import_then_error.twc"}, "",
         "Parse error:\nerror: expected value (number, string, identifier, or enum)\n"
         "  --> import_then_error.twc:5:13\nerror: unexpected token 'NUMBER' in statement position\n"
         "  --> import_then_error.twc:5:15\n",
         1},
        {"the image on the input", {"-o", "hello.twc", "hello.twc"}, "",
         "Error: output hello.twc is the input file of this run; it would be overwritten\n", 1},
        {"the image on the schema", {"-o", "s.json", "--schema", "s.json", "hello.twc"}, "",
         "Error: output s.json is the file named by --schema; it would be overwritten\n", 1},
        {"the image on an imported file", {"-o", "lib.p", "imports.twc"}, "",
         "Error: output lib.p is a file this run imports; it would be overwritten\n", 1},
    };
    const auto before = snapshot();
    for (const Case& c : cases) {
        expectCase(c);
        // Compared after each case and not once at the end, so a run that damages a file is named,
        // and the damage is not put down to a later one.
        EXPECT_EQ(snapshot(), before) << c.name;
    }
}

// Each of these inputs fails at a different point, from opening the file to checking the output
// path, and each must give one message with status 1 and leave the directory as it was.
TEST_F(StvccCommandLine, BadInputGivesOneClearMessage) {
    write("empty.twc", "");
    write("other.json", "{\"other\": 1}");
    // The length is passed explicitly because a string built from the bare literal would end at
    // its first zero byte. The text line takes 12 bytes, the control bytes 3 and "garbage" 7,
    // which makes 22. Counted from zero, the first binary byte is number 12, as the message says.
    write("binary.twc", std::string("program \"x\"\n\x00\x01\x02garbage", 22));
    fs::create_directory(m_work / "folder.twc");
    {
        // Creates an empty file; the enclosing block closes the stream before the file is resized.
        std::ofstream huge(m_work / "huge.twc", std::ios::binary);
    }
    // One byte over the 64 MiB limit, the smallest size that must be refused. Resizing sets the
    // length without the test having to write that much data.
    fs::resize_file(m_work / "huge.twc", 64u * 1024u * 1024u + 1u);
    const Case cases[] = {
        {"missing", {"missing.twc"}, "", "Error: Cannot open file: missing.twc\n", 1},
        {"a directory", {"folder.twc"}, "", "Error: Cannot read file: folder.twc: it is a directory\n", 1},
        {"empty", {"empty.twc"}, "",
         "Parse error:\nerror: expected 'program' declaration at start of file\n  --> empty.twc:1:1\n", 1},
        {"binary", {"binary.twc"}, "", "Error: binary.twc is not program text: it holds binary data (byte 12)\n", 1},
        {"huge", {"huge.twc"}, "", "Error: Cannot read file: huge.twc: it is larger than 64 MiB\n", 1},
        {"a missing output folder", {"-o", "nowhere/x.bin", "hello.twc"}, "",
         "Error: cannot write nowhere/x.bin: directory nowhere does not exist\n", 1},
        {"an output that is a folder", {"-o", "sub", "hello.twc"}, "",
         "Error: cannot write sub: the path is taken by something that is not a file\n", 1},
        {"a named catalogue that is a folder", {"--local-const", "sub", "hello.twc"}, "",
         "Error: --local-const: sub: not a regular file\n", 1},
        {"a named catalogue without its object", {"--local-const", "other.json", "hello.twc"}, "",
         "Error: --local-const: other.json: missing \"localConst\" object\n", 1},
        {"a missing schema file", {"--schema", "none.json", "hello.twc"}, "", "Error: Cannot open file: none.json\n",
         1},
    };
    // Taken after all the odd inputs exist. huge.twc is over 1 MiB and enters it by size only.
    const auto before = snapshot();
    for (const Case& c : cases) {
        expectCase(c);
    }
    EXPECT_EQ(snapshot(), before);
}

// A FIFO with no writer never ends a plain open or read: every input of a run is refused at once.
TEST_F(StvccCommandLine, InputsThatAreNotRegularFilesAreRefusedNotWaitedOn) {
    for (const char* fifo : {"fifo.twc", "fifo.json"}) {
        // Asserted, because without the FIFO the cases below would see a missing file and give a
        // different message.
        ASSERT_EQ(mkfifo((m_work / fifo).c_str(), 0600), 0) << fifo;
    }
    // Bounds each run, so that a compiler which does wait on a FIFO fails this test instead of
    // holding up the whole suite.
    const RunLimits limits{.timeoutSeconds = 20};
    const Case cases[] = {
        {"program text", {"fifo.twc"}, "", "Error: Cannot read file: fifo.twc: not a regular file\n", 1},
        {"schema", {"-s", "fifo.json", "hello.twc"}, "", "Error: Cannot read file: fifo.json: not a regular file\n", 1},
        {"named catalogue", {"--local-const", "fifo.json", "hello.twc"}, "",
         "Error: --local-const: fifo.json: not a regular file\n", 1},
        {"named natives", {"--pawn-natives", "fifo.json", "hello.twc"}, "",
         "Error: --pawn-natives: fifo.json: not a regular file\n", 1},
        {"key file", {"--script-key-file", "fifo.json", "hello.twc"}, "",
         "Error: --script-key-file: fifo.json: not a regular file\n", 1},
    };
    for (const Case& c : cases) {
        // Calls run() directly because expectCase() takes no limits. The expected texts hold no
        // placeholders, so they need no expand() either.
        const Outcome outcome = run(c.args, limits);
        EXPECT_EQ(outcome.out, c.out) << c.name;
        EXPECT_EQ(outcome.err, c.err) << c.name;
        EXPECT_EQ(outcome.status, c.status) << c.name;
    }
    // Made only after the table, so that none of the cases above finds a catalogue by itself and
    // prints a second message.
    fs::create_directory(m_work / "config");
    ASSERT_EQ(mkfifo((m_work / "config" / "localConst.json").c_str(), 0600), 0);
    // A catalogue the user named must be readable, or the run is refused; one that was merely
    // found is skipped with a warning, and the image is still written with status 0.
    const Outcome found = run({"hello.twc"}, limits);
    EXPECT_EQ(found.out, "hello.bin\n");
    EXPECT_EQ(found.err,
              "warning: the localConst.json this run found, config/localConst.json, cannot be read; its local "
              "constants are ignored\n");
    EXPECT_EQ(found.status, 0);
}

TEST_F(StvccCommandLine, UnreadableInputAndUnwritableFolder) {
    // Root can read and write regardless of permission bits, so both refusals below would fail to
    // appear.
    if (geteuid() == 0) {
        GTEST_SKIP() << "permissions do not bind the superuser";
    }
    fs::create_directory(m_work / "locked");
    // Read and execute without write: the folder can be entered and listed, but no file can be
    // created in it, not even a temporary one.
    fs::permissions(m_work / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    fs::permissions(m_work / "hello.twc", fs::perms::none);
    expectCase({"unreadable", {"hello.twc"}, "", "Error: Cannot open file: hello.twc\n", 1});
    // The input has to be readable again, or the second case would stop at the same message as the
    // first and never reach the output folder.
    fs::permissions(m_work / "hello.twc", fs::perms::owner_read | fs::perms::owner_write);
    expectCase({"unwritable folder", {"-o", "locked/x.bin", "hello.twc"}, "",
                "Error: Cannot write file: locked/x.bin: Permission denied\n", 1});
    // Full rights are restored before anything is checked, so that whatever a failing run might
    // have left inside can be deleted with the work directory.
    fs::permissions(m_work / "locked", fs::perms::owner_all);
    EXPECT_TRUE(fs::is_empty(m_work / "locked"));
}

// A run with several artifacts replaces all of them or none. The first file fits under the limit
// and could be put in place, but because the second fails, the earlier p.lcl.raw.bin must survive
// and no path may be printed.
TEST_F(StvccCommandLine, AFullDiskLeavesThePreviousArtifactsAsTheyWere) {
    // Earlier artifacts of the same names, which a failed run must not lose.
    write("p.lcl.raw.bin", "previous image");
    write("p.srv.raw.bin", "previous payload");
    const auto before = snapshot();
    // The 152-byte image fits under the limit, the 272-byte payload does not.
    const Outcome outcome = run({"--emit=local-raw,server-raw", "-o", "p.bin", "hello.twc"}, {.maxFileBytes = 200});
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "Error: Cannot write file: p.srv.raw.bin: File too large\n");
    EXPECT_EQ(outcome.status, 1);
    // Equality with the earlier snapshot covers more than the two old files: no new artifact and
    // no temporary folder may be left either.
    EXPECT_EQ(snapshot(), before);

    // The same promise for a single artifact: 100 bytes is too little even for the 152-byte image.
    const Outcome single = run({"-o", "p.lcl.raw.bin", "hello.twc"}, {.maxFileBytes = 100});
    EXPECT_EQ(single.err, "Error: Cannot write file: p.lcl.raw.bin: File too large\n");
    EXPECT_EQ(single.status, 1);
    EXPECT_EQ(snapshot(), before);
}

// A run killed while renaming its artifacts leaves its temporary folder behind; later runs clean up
// after dead runs, but never take the folder of a run still going or a folder that is not theirs.
TEST_F(StvccCommandLine, TemporariesOfDeadRunsAreRemovedAndTakenNamesAreNamed) {
    // Gives the 64 names a run for hello.bin may try: hello.bin.stvcc-new for 0,
    // hello.bin.stvcc-new-5 for 5, up to -63. The range has to agree with the "-1 to -63" in the
    // message expected further down.
    const auto temporary = [](int n) { return "hello.bin.stvcc-new" + (n == 0 ? "" : "-" + std::to_string(n)); };
    const auto hourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (int n = 0; n < 64; ++n) {
        fs::create_directory(m_work / temporary(n));
        // Even numbers hold a partly written image and odd ones are empty, so both states an
        // interrupted run can leave are cleaned up.
        if (n % 2 == 0) {
            write(temporary(n) + "/hello.bin", "half an image");
        }
        // Set last, because creating a file inside a folder renews the folder's own time.
        fs::last_write_time(m_work / temporary(n), hourAgo);
    }
    // This folder has exactly the name a run for other.bin would use first, but holds a file such
    // a run would not put there. It must be passed over, and the compile must still succeed under
    // another name.
    write("other.bin.stvcc-new/notes.txt", "not a temporary of stvcc");
    fs::last_write_time(m_work / "other.bin.stvcc-new", hourAgo);
    expectCase({"every name left by a dead run", {"hello.twc"}, "hello.bin\n", "", 0});
    EXPECT_EQ(read("hello.bin"), golden("hello.bin"));
    // All 64 have to go, not just the one name the run needed for itself.
    for (int n = 0; n < 64; ++n) {
        EXPECT_FALSE(fs::exists(m_work / temporary(n))) << temporary(n);
    }
    expectCase({"a folder that is not a temporary", {"-o", "other.bin", "hello.twc"}, "other.bin\n", "", 0});
    EXPECT_EQ(read("other.bin.stvcc-new/notes.txt"), "not a temporary of stvcc");

    // Runs still going hold their folders locked, however old the folders are.
    std::vector<int> locks;
    for (int n = 0; n < 64; ++n) {
        fs::create_directory(m_work / temporary(n));
        fs::last_write_time(m_work / temporary(n), hourAgo);
        // A descriptor for the folder itself is opened because flock works on an open file. The
        // lock lasts as long as that descriptor, so all of them are kept in the vector until the
        // run has ended.
        locks.push_back(open((m_work / temporary(n)).c_str(), O_RDONLY | O_DIRECTORY));
        // LOCK_NB makes a lock that is already taken fail the test at once instead of waiting for
        // it.
        ASSERT_EQ(flock(locks.back(), LOCK_EX | LOCK_NB), 0);
    }
    // Age alone must not free a name. With all 64 locked, the run has nowhere to build its image
    // and says so, naming the whole range.
    expectCase({"every name held by a live run", {"hello.twc"}, "",
                "Error: Cannot write file: hello.bin: every temporary name beside it is taken (hello.bin.stvcc-new and "
                "-1 to -63)\n",
                1});
    for (int n = 0; n < 64; ++n) {
        EXPECT_TRUE(fs::is_directory(m_work / temporary(n))) << temporary(n);
        // Closing the descriptor releases its lock, which must not happen before the run above has
        // finished.
        close(locks[static_cast<std::size_t>(n)]);
    }
}

// Every write to /dev/full fails for lack of space. By the time the log is written, the image is
// done and its path printed, so standard output looks like a success; the error line and status 1
// are what tell the caller otherwise.
TEST_F(StvccCommandLine, ALogThatCannotBeWrittenFailsTheRun) {
    const Outcome outcome = run({"--log", "/dev/full", "hello.twc"});
    EXPECT_EQ(outcome.out, "hello.bin\n");
    EXPECT_EQ(outcome.err, "Error: cannot write log file: /dev/full: No space left on device\n");
    EXPECT_EQ(outcome.status, 1);
}

// The written paths are the run's answer to its caller: losing them is a failed run.
TEST_F(StvccCommandLine, StandardOutputThatCannotBeWrittenFailsTheRun) {
    const RunLimits full{.stdoutPath = "/dev/full"};
    const std::string lost = "Error: cannot write to standard output: No space left on device\n";
    // Only the error text and the status are checked, since standard output itself goes to the
    // full device.
    const Outcome compiled = run({"hello.twc"}, full);
    EXPECT_EQ(compiled.err, lost);
    EXPECT_EQ(compiled.status, 1);
    // The rule holds without any compile too: a version banner that cannot be delivered is a
    // failure.
    const Outcome version = run({"--version"}, full);
    EXPECT_EQ(version.err, lost);
    EXPECT_EQ(version.status, 1);
    // The log tells the same end as the exit status.
    const Outcome logged = run({"--log", "run.log", "hello.twc"}, full);
    EXPECT_EQ(logged.err, lost);
    EXPECT_EQ(logged.status, 1);
    // The log can contain this error only if it is completed after the attempt to print the paths;
    // writing it earlier would record a success that the exit status denies.
    EXPECT_NE(read("run.log").find(lost), std::string::npos);
    EXPECT_NE(read("run.log").find("result: failure\nexit: 1\n"), std::string::npos);
}

// Both contents are faults in a catalogue that was found and not named, so the run warns, ignores
// it and succeeds. Named with --local-const, a file without the "localConst" object is a refusal,
// as the bad-input test shows.
TEST_F(StvccCommandLine, ADiscoveredCatalogueThatDoesNotParseIsReported) {
    write("config/localConst.json", "{ not json");
    expectCase({"not JSON", {"hello.twc"}, "hello.bin\n",
                "warning: the localConst.json this run found, config/localConst.json, is not valid JSON; its local "
                "constants are ignored\n",
                0});
    // Replaces the first content with valid JSON of the wrong shape, which must give its own
    // wording and not the syntax message.
    write("config/localConst.json", "[1, 2]");
    expectCase({"no catalogue object", {"hello.twc"}, "hello.bin\n",
                "warning: the localConst.json this run found, config/localConst.json, has no \"localConst\" object; its "
                "local constants are ignored\n",
                0});
}

// A count the image cannot hold stops the run where it passes its limit, while the text is read,
// rather than after the graph and the image are built for the whole program.
const std::string PARSE_PROGRESS = "Using built-in schema\n  Blocks: 56\n  Triggers: 10\nParsing: ";

TEST_F(StvccCommandLine, OneChainTooManyStopsTheParseThere) {
    std::string text = "program \"p\"\n";
    for (int i = 0; i < 65537; ++i) {
        text += "chain a{}\n";
    }
    write("chains.twc", text);
    // Standard output ends with the "Parsing:" line; the line that reports a finished parse must
    // not appear.
    expectCase({"chains", {"-v", "chains.twc"}, PARSE_PROGRESS + "chains.twc\n",
                "Parse error:\nerror: the program has 65536 chains; the image holds at most 65535\n"
                "  --> chains.twc:65537:1\n",
                1});
}

TEST_F(StvccCommandLine, OneActionTooManyInAChainStopsTheParseThere) {
    std::string text = "program \"p\"\nchain a on device_start {\n";
    for (int i = 0; i < 65536; ++i) {
        text += "save_point\n";
    }
    write("actions.twc", text + "}\n");
    expectCase({"actions of one chain", {"-v", "actions.twc"}, PARSE_PROGRESS + "actions.twc\n",
                "Parse error:\nerror: chain 1 has 65536 actions; a chain holds at most 65535\n"
                "  --> actions.twc:65538:1\n",
                1});
}

// The progress that follows PARSE_PROGRESS and the file name once the parse has succeeded; later
// limits add it to show how far the run came.
const std::string PARSED = "  TWC parsed directly to AST\n  Pages: 1\n";

// The cells a program's declarations take are counted once unused ones are dropped, before the
// graph is built: a table beyond its device numbers stops the run there rather than after the
// lowering, its checks and the scripts' compiles.
class StvccTableLimit : public StvccCommandLine {
protected:
    // 16385 declarations of one kind, all used by one action.
    void expectRefused(const std::string& declare, const std::string& table) const {
        std::string text = "program \"p\"\n";
        std::string names;
        // 16385 is one more than the 16384 cells that fit, and each declaration takes one cell.
        for (int i = 0; i < 16385; ++i) {
            text += declare + " d" + std::to_string(i) + " = " + std::to_string(i) + "\n";
            // Each name brings its own leading comma, so the list can follow the "m" argument
            // directly. All of them have to be used, since unused declarations are dropped before
            // the count and the table would then fit.
            names += ", d" + std::to_string(i);
        }
        write(table + ".twc", text + "chain a on device_start {\n  diag(\"m\"" + names + ")\n}\n");
        // The table's name serves three times: as the file name, as the case name and as the word
        // expected in the message. Output stops before "Lowering to CFG...", which proves that the
        // graph was not begun.
        expectCase({table.c_str(), {"-v", table + ".twc"}, PARSE_PROGRESS + table + ".twc\n" + PARSED,
                    "CFG validation errors:\nerror: the " + table +
                        " table holds 16385 cells; the device numbers of at most 16384 fit\n",
                    1});
    }
};

TEST_F(StvccTableLimit, OneGlobalCellTooManyStopsBeforeTheGraph) { expectRefused("int", "global"); }

// The keyword and the table name differ here: const declarations are reported as the constant
// table.
TEST_F(StvccTableLimit, OneConstantCellTooManyStopsBeforeTheGraph) { expectRefused("const", "constant"); }

// An action's parameter words are counted as the linearizer makes it: the first action beyond
// them ends the run there, before the rest of the chains and the image.
TEST_F(StvccCommandLine, AnActionOfTooManyWordsStopsTheLinearizerThere) {
    std::string args;
    // 65536 variables and the "m" text before them make the 65537 words in the message, two more
    // than the 65535 that fit.
    for (int i = 0; i < 65536; ++i) {
        args += ", n";
    }
    const std::string action = "  diag(\"m\"" + args + ")\n";
    write("words.twc", "program \"p\"\nint n = 0\nchain a on device_start {\n" + action + action +
                           "}\nchain b on device_start {\n" + action + "}\n");
    // "Linearizing..." is printed but the "Linear chains" line is not, so the run ended inside
    // that step.
    expectCase({"parameter words", {"-v", "words.twc"},
                PARSE_PROGRESS + "words.twc\n" + PARSED + "Lowering to CFG...\n  Chains: 2\nLinearizing...\n",
                "Linearization errors:\nerror: chain 1 action 1 has 65537 parameter words; at most 65535 fit\n"
                "  --> words.twc:4:3\n",
                1});
}

// Two labels before one statement both mark it: a jump to either lands on the same action.
TEST_F(StvccCommandLine, TwoLabelsOnOneStatementAreTheSamePlace) {
    // The two programs differ in one word, the target of the first goto. Both labels stand before
    // n = n + 1, and the second jump is the same in both.
    const auto program = [](const std::string& firstTarget) {
        return "program \"labels\"\nint n = 0\nchain c on device_start {\n  n = 1\nfirst:\nsecond:\n  n = n + 1\n"
               "  if n < 5 {\n    goto " + firstTarget + "\n  }\n  if n < 9 {\n    goto second\n  }\n}\n";
    };
    write("both.twc", program("first"));
    write("one.twc", program("second"));
    expectCase({"both labels", {"both.twc"}, "both.bin\n", "", 0});
    expectCase({"one label", {"one.twc"}, "one.bin\n", "", 0});
    // Byte equality is a fair test because the program name inside the text is "labels" in both
    // files, and the file name does not enter the image.
    EXPECT_EQ(read("both.bin"), read("one.bin"));
}

// Compiles the example straight from the source tree, so editing it in a way that brings an error
// or even a warning fails here: standard error must be empty.
TEST_F(StvccCommandLine, TheShippedExampleCompilesCleanly) {
    fs::copy_file(fs::path(STV_SOURCE_DIR) / "examples" / "tracker.twc", m_work / "tracker.twc");
    expectCase({"tracker", {"-o", "tracker.bin", "tracker.twc"}, "tracker.bin\n", "", 0});
    EXPECT_FALSE(read("tracker.bin").empty());
    // Its command words stay texts when the device has local constants of those names.
    write("catalogue.json", R"({"localConst": {"STATUS": {"id": 120, "type": "int"}, "RESET": {"id": 7}}})");
    expectCase({"tracker with a catalogue", {"--local-const", "catalogue.json", "-o", "local.bin", "tracker.twc"},
                "local.bin\n", "", 0});
    // Equal images prove that the catalogue, which has entries called STATUS and RESET, changed
    // nothing in how the example's words were read.
    EXPECT_EQ(read("local.bin"), read("tracker.bin"));
}

// What the compiler refuses beyond the program's own checks says what is wrong and where, in the
// words of the program text and the command line.
TEST_F(StvccCommandLine, RefusalsWhenBuildingTheImageNameTheirCauseAndPlace) {
    write("free.twc", "program \"free\"\nint a = 0\n\nchain loose {\n    a = 1\n}\n");
    write("caller.twc", "program \"caller\"\nstring caller = \"\"\nchain c on incoming_call {\n"
                        "    caller = PHONE_NUMBER\n}\n");
    write("importer.twc", "program \"importer\"\nint a = 0\nimport \"lib/gone.p\"\nchain c on device_start {\n"
                          "    script(gone)\n}\n");
    const Case cases[] = {
        {"a chain without a trigger", {"free.twc"}, "",
         "Linearization errors:\nerror: chain 'loose': Chain has no trigger (free segment)\n  --> free.twc:4:1\n", 1},
        {"a local constant without a catalogue", {"caller.twc"}, "",
         "Linearization errors:\nerror: chain 'c' step 'set' field 'value': local constant 'PHONE_NUMBER' has no "
         "number in the local-constant catalogue; give the device's catalogue (localConst.json) with --local-const\n"
         "  --> caller.twc:4:5\n", 1},
        {"an import whose file is missing", {"importer.twc"}, "",
         "PAWN compilation errors:\nerror: could not read import 'lib/gone.p': Cannot open file: {dir}/lib/gone.p\n"
         "  --> importer.twc:3:8\n", 1},
    };
    for (const Case& c : cases) {
        expectCase(c);
    }
    // Checked for the first program only, as a sign that a refusal this late in the compile still
    // leaves no image.
    EXPECT_FALSE(fs::exists(m_work / "free.bin"));
}

}  // namespace
}  // namespace stvcc::e2e
