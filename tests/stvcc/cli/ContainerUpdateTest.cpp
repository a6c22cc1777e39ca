// --to-tws in process: what the container update reports goes to the sink it is given, not to standard error.
#include "stvcc/cli/ContainerUpdate.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// Runs the container update in process on a scratch directory, first while the script's source is
// absent and then with it in place, and compares the sink events in order. The sink flattens each
// callback into one string with a prefix for its kind, so a single vector shows both what was told
// and when. The standard streams are redirected during each run, which shows that the refusal
// leaves standard error empty and that success prints the written path on standard output. The
// refusal has to run before calc.p is created, since both runs share the directory and the
// options.
struct CollectingSink : stvcc::ICompileSink {
    Lines events;
    void progress(const std::string& line) override { events.push_back("progress " + line); }
    void report(const std::string& header, const stvcc::Diagnostics&) override { events.push_back("report " + header); }
    void message(const std::string& line) override { events.push_back("message " + line); }
};

// Standard error and output held while the update runs.
struct Captured {
    // The buffers come before the saved pointers because members are initialised in declaration
    // order: the initialiser of oldErr already installs the buffer of err.
    std::ostringstream err;
    std::ostringstream out;
    std::streambuf* oldErr = std::cerr.rdbuf(err.rdbuf());
    std::streambuf* oldOut = std::cout.rdbuf(out.rdbuf());
    // Puts the old buffers back before the string streams die; otherwise std::cerr and std::cout
    // would keep pointing at destroyed buffers.
    ~Captured() {
        std::cerr.rdbuf(oldErr);
        std::cout.rdbuf(oldOut);
    }
};

TEST(ContainerUpdate, ReportsThroughTheSink) {
    const fs::path dir = fs::path(STV_BINARY_DIR) / "container-update-work";
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The temporary stream is closed at the end of this statement, so the container is complete on
    // disk before the update reads it.
    std::ofstream(dir / "scripted.tws") << R"({"vars": [{"name": "calc", "category": "script", "type": "script",
                                                 "value": "old"}]})";
    Options options;
    options.input = (dir / "scripted.tws").string();
    options.output = (dir / "out.tws").string();
    options.toTws = true;
    options.verbose = true;
    const stvcc::ScriptKeySelection key{};
    const Lines progress{"progress Updating TWS container:", "progress   Input: " + options.input,
                         "progress   Scripts: " + dir.string(), "progress   Output: " + options.output};

    {
        // The inner scope ends the first capture, so the second one below saves the real stream
        // buffers again.
        CollectingSink sink;
        stvcc::PathLedger ledger;
        Captured captured;
        EXPECT_EQ(runContainerUpdate(options, key, ledger, sink), 1);
        EXPECT_EQ(captured.err.str(), "");
        Lines expected = progress;
        expected.insert(expected.end(),
                        {"message Error: refusing to update the container - a script has no source to read:",
                         "message   script 'calc' <- " + (dir / "calc.p").string() + ": no such file",
                         "message note: every script variable is read from <name>.p in " + dir.string() +
                             "; name another directory with --scripts-from"});
        EXPECT_EQ(sink.events, expected);
    }

    // With the source in place the same options now succeed, which ties the refusal above to the
    // absent file alone.
    std::ofstream(dir / "calc.p") << "main() {}\n";
    CollectingSink sink;
    stvcc::PathLedger ledger;
    Captured captured;
    EXPECT_EQ(runContainerUpdate(options, key, ledger, sink), 0);
    EXPECT_EQ(captured.err.str(), "");
    // The path written is the command's result, on standard output.
    EXPECT_EQ(captured.out.str(), options.output + "\n");
    Lines expected = progress;
    expected.push_back("message note: script 'calc' <- " + (dir / "calc.p").string());
    EXPECT_EQ(sink.events, expected);
    fs::remove_all(dir);
}

}  // namespace
