// The command line as a record, and the artifacts a record plans.
#include <gtest/gtest.h>

#include <sstream>

#include "stvcc/cli/ArtifactPlan.h"
#include "stvcc/cli/Options.h"

namespace {

// The fields that differ from the defaults, in declaration order.
std::string describe(const Options& o) {
    std::ostringstream out;
    const auto text = [&](const char* name, const std::string& value) {
        // An empty value looks the same as an option never given, which is why the case with -o
        // and an empty word describes as nothing.
        if (!value.empty()) out << name << "=" << value << " ";
    };
    const auto flag = [&](const char* name, bool value) {
        if (value) out << name << " ";
    };
    text("input", o.input);
    text("output", o.output);
    text("schema", o.schemaPath);
    text("localConst", o.localConstPath);
    text("natives", o.pawnNativesPath);
    text("keyHex", o.scriptKeyHex);
    text("keyFile", o.scriptKeyFile);
    text("algorithm", o.algorithmName);
    text("log", o.logPath);
    // Only Json is printed. A rejected format value therefore shows as formatGiven alone, with the
    // format itself unchanged.
    if (o.diagnosticsFormat == DiagnosticsFormat::Json) out << "json ";
    flag("formatGiven", o.diagnosticsFormatGiven);
    if (!o.emit.empty()) {
        out << "emit=";
        // Each name is followed by a comma, the last one too, so the table's expectations end in
        // one, as in "emit=local-raw,server-enc,".
        for (EmitTarget target : o.emit) out << emitTargetName(target) << ",";
        out << " ";
    }
    flag("emitAll", o.emitAll);
    flag("fill", o.deterministicFill);
    if (o.verbose) out << "verbose=" << o.verbosity << " ";
    flag("help", o.showHelp);
    flag("argError", o.argError);
    flag("version", o.showVersion);
    flag("server", o.server);
    // Printed in the negative: the built-in schema is the default, so the word appears once a
    // schema option has switched it off.
    flag("ownSchema", !o.useBuiltinSchema);
    flag("toTwc", o.toTwc);
    flag("toTws", o.toTws);
    text("scriptsFrom", o.scriptsFrom);
    flag("plaintext", o.plaintext);
    flag("lenient", o.ignoreTypeErrors);
    flag("pawnDebug", o.pawnDebug);
    for (const std::string& dir : o.pawnIncludeDirs) out << "I=" << dir << " ";
    std::string result = out.str();
    // Drops the space after the last field. The check matters because pop_back on an empty string
    // is undefined.
    if (!result.empty()) result.pop_back();
    return result;
}

struct Parsed {
    std::string options;
    std::string err;
};

// Builds an argument vector as main would receive it, with the program name first, and returns the
// described options along with whatever the parser wrote to standard error.
Parsed parse(std::vector<std::string> args) {
    args.insert(args.begin(), "stvcc");
    // The pointers refer into args, so args must not change from here until the parser has
    // returned.
    std::vector<const char*> argv;
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    testing::internal::CaptureStderr();
    const Options options = parseArgs(static_cast<int>(argv.size()), argv.data());
    // Fetching the text also ends the capture, so each CaptureStderr needs this one matching call.
    return {describe(options), testing::internal::GetCapturedStderr()};
}

TEST(Options, ParseTable) {
    const std::string expected = " (expected local-raw, server-raw, server-enc or all)\n";
    struct Case {
        std::vector<std::string> args;
        std::string options;
        std::string err;
    };
    // Some rules to read out of the table: an option with a separate value takes the next word
    // even if it looks like an option, and that word may be empty, whereas nothing after an equals
    // sign is an error. Emit targets come out in a fixed order whatever order they were given in.
    // After -vvv, a further -v keeps level 3 but -vv lowers it to 2. Valid parts of a faulty list
    // are kept, as server-raw is in "x,server-raw".
    const Case cases[] = {
        {{}, "", ""},
        {{"a.twc", "b.twc"}, "input=b.twc", ""},
        {{"-o", "--verbose", "a.twc"}, "input=a.twc output=--verbose", ""},
        {{"-o", ""}, "", ""},
        {{"a.twc", "-o"}, "input=a.twc help argError", "Error: -o requires an argument\n"},
        {{"--output=x"}, "help argError", "Error: unknown option: --output (its value is not shown)\n"},
        {{"--schema=s.json"}, "schema=s.json ownSchema", ""},
        {{"--schema="}, "help argError", "Error: --schema= requires an argument\n"},
        {{"-s", ""}, "ownSchema", ""},
        {{"--log=a=b"}, "log=a=b", ""},
        {{"--emit", "server-enc, local-raw "}, "emit=local-raw,server-enc,", ""},
        {{"--emit=server-raw", "--emit", "all"}, "emit=local-raw,server-raw,server-enc, emitAll", ""},
        {{"--emit=all", "--emit=local-raw"}, "emit=local-raw,server-raw,server-enc, emitAll", ""},
        {{"--emit="}, "help argError", "Error: empty --emit target" + expected},
        {{"--emit", ","}, "help argError", "Error: empty --emit target" + expected + "Error: empty --emit target" + expected},
        {{"--emit=x,server-raw"}, "emit=server-raw, help argError", "Error: unknown --emit target: x" + expected},
        {{"--diagnostics-format", "xml"}, "formatGiven help argError",
         "Error: unknown --diagnostics-format value: xml (expected text or json)\n"},
        {{"--diagnostics-format=json"}, "json formatGiven", ""},
        {{"-vvv", "-v"}, "verbose=3", ""},
        {{"-vvv", "-vv"}, "verbose=2", ""},
        {{"-v", "--verbose"}, "verbose=1", ""},
        {{"-vvvv"}, "help argError", "Error: unknown option: -vvvv\n"},
        {{"-I", "a", "-Ib", "--pawn-include=c", "--pawn-include", "d"}, "I=a I=b I=c I=d", ""},
        {{"--pawn-include="}, "help argError", "Error: --pawn-include= requires an argument\n"},
        {{"-I"}, "help argError", "Error: -I requires an argument\n"},
        {{"-"}, "help argError", "Error: unknown option: -\n"},
        {{"--help", "--bogus"}, "help argError", "Error: unknown option: --bogus\n"},
        {{"--debug", "--pawn-debug", "--plaintext", "--to-tws", "--scripts-from=src", "--server", "--version"},
         "version server toTws scriptsFrom=src plaintext pawnDebug", ""},
        {{"--script-key-hex=ab", "--script-key-file", "k", "--algorithm-name=n", "--local-const=l",
          "--pawn-natives", "n", "--deterministic-fill", "--ignore-type-errors", "--to-twc"},
         "localConst=l natives=n keyHex=ab keyFile=k algorithm=n fill toTwc lenient", ""},
    };
    for (const Case& c : cases) {
        const Parsed parsed = parse(c.args);
        std::string line;
        // The brackets make empty words and spaces visible in a failure message: -o with an empty
        // word shows as [-o][].
        for (const auto& arg : c.args) line += "[" + arg + "]";
        EXPECT_EQ(parsed.options, c.options) << line;
        EXPECT_EQ(parsed.err, c.err) << line;
    }
}

TEST(ArtifactPlan, PlansAndOutputNames) {
    struct Case {
        std::vector<std::string> args;
        std::string plan;
    };
    // A single artifact takes the -o path as it is. Several get a suffix each, after a trailing
    // .bin has been removed: p.bin becomes p.lcl.raw.bin, but p.img becomes p.img.lcl.raw.bin, and
    // a name that is only .bin is kept whole. The target "all" plans server-enc a second time
    // under the plain path. Without -o the name comes from the input, and without an input nothing
    // is planned.
    const Case cases[] = {
        {{"-o", "p.bin", "x.twc"}, "local-raw:p.bin"},
        {{"-o", "p.bin", "--emit=server-raw", "x.twc"}, "server-raw:p.bin"},
        {{"-o", "p.bin", "--emit=server-enc,local-raw", "x.twc"}, "local-raw:p.lcl.raw.bin server-enc:p.srv.enc.bin"},
        {{"-o", "p.bin", "--emit=all", "x.twc"},
         "local-raw:p.lcl.raw.bin server-raw:p.srv.raw.bin server-enc:p.srv.enc.bin server-enc:p.bin"},
        {{"-o", "p.img", "--emit=local-raw,server-raw", "x.twc"},
         "local-raw:p.img.lcl.raw.bin server-raw:p.img.srv.raw.bin"},
        {{"-o", ".bin", "--emit=local-raw,server-raw", "x.twc"}, "local-raw:.bin.lcl.raw.bin server-raw:.bin.srv.raw.bin"},
        {{"dir/prog.twc"}, "local-raw:dir/prog.bin"},
        {{"prog"}, "local-raw:prog.bin"},
        {{}, ""},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv{"stvcc"};
        for (const std::string& arg : c.args) argv.push_back(arg.c_str());
        const Options options = parseArgs(static_cast<int>(argv.size()), argv.data());
        std::string plan;
        for (const PlannedArtifact& artifact : planArtifacts(options)) {
            // The artifacts are joined in plan order, so the comparison checks their sequence as
            // well as their paths.
            plan += std::string(plan.empty() ? "" : " ") + emitTargetName(artifact.kind) + ":" + artifact.path;
        }
        // The check on empty arguments is needed because back() on an empty vector is undefined.
        EXPECT_EQ(plan, c.plan) << (c.args.empty() ? "" : c.args.back());
    }
}

TEST(ArtifactPlan, AlgorithmNameFallsBackToTheProgramThenTheInputStem) {
    Options options;
    // Only the last extension is removed, so the dot inside the name survives as "fleet.v2".
    options.input = "dir/fleet.v2.twc";
    EXPECT_EQ(deriveAlgorithmName(options, ""), "fleet.v2");
    EXPECT_EQ(deriveAlgorithmName(options, "tracker"), "tracker");
    // A name set in the options wins over both the program's own name and the input stem.
    options.algorithmName = "own";
    EXPECT_EQ(deriveAlgorithmName(options, "tracker"), "own");
    EXPECT_EQ(artifactStem("out"), "out");
    Options conversion;
    conversion.input = "dir/prog.tws";
    // This conversion has a default output: the input path with its extension exchanged and its
    // directory kept.
    conversion.toTwc = true;
    EXPECT_EQ(effectiveOutputPath(conversion), "dir/prog.twc");
    conversion.input = "prog.tws";
    EXPECT_EQ(effectiveOutputPath(conversion), "prog.twc");
    // The two conversion flags are switched one after the other, so that only one is set when the
    // path is asked for.
    conversion.toTwc = false;
    conversion.toTws = true;
    // The update into a container derives no name; an empty result means that there is no default
    // path.
    EXPECT_EQ(effectiveOutputPath(conversion), "");
    EXPECT_EQ(artifactStem("a.bin"), "a");
}

}  // namespace
