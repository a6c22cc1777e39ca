// Paths of a run: the ledger and its refusals, configuration-file discovery, the import reader,
// and all-or-nothing file replacement. Each test works in a fresh directory.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "stvcc/cli/FileReplacement.h"
#include "stvcc/cli/Refusals.h"
#include "stvcc/cli/road/ConfigResolver.h"
#include "stvcc/cli/road/FilesystemFileReader.h"
#include "stvcc/cli/road/PathLedger.h"

namespace {

namespace fs = std::filesystem;
using stvcc::adapters::config::ConfigKind;
using stvcc::adapters::config::ConfigResolver;
using stvcc::adapters::config::ConfigResolverOptions;

// Checks how a run treats paths on a real file system: which ones name the same file, which
// outputs are refused, where configuration files and imports are found, and how files are
// replaced. The fixture gives each test an empty directory named after it and helpers that take
// names relative to it. The refusal tests record roles in a ledger first and then ask whether an
// output would clash, reading the answer from a sink. Most expectations are exact message texts,
// so the wording is pinned along with the decision.
class PathsAndFiles : public ::testing::Test {
protected:
    // Clears whatever an earlier run left, then makes the path canonical, which requires the
    // directory to exist. Expected messages are compared as text, so a symbolic link or a dot
    // segment in the build path must not remain.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_dir = fs::path(STV_BINARY_DIR) / "cli-test-work" / info->name();
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        m_dir = fs::canonical(m_dir);
    }
    // A failed test keeps its directory, so the files that led to the failure can be looked at.
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(m_dir);
    }

    std::string path(const std::string& name) const { return (m_dir / name).string(); }
    // Creates the parent directories first, so names may contain subdirectories. The temporary
    // stream closes at the end of its statement, and the content is on disk when the helper
    // returns.
    void write(const std::string& name, const std::string& content = "x") const {
        fs::create_directories((m_dir / name).parent_path());
        std::ofstream(m_dir / name, std::ios::binary) << content;
    }
    // A file that cannot be opened reads as an empty string, so this cannot tell a missing file
    // from an empty one.
    std::string read(const std::string& name) const {
        std::ifstream file(m_dir / name, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }
    std::vector<std::string> listing() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_dir)) names.push_back(entry.path().filename().string());
        // Directory iteration has no specified order, so the names are sorted to be comparable.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path m_dir;
};

// The message lines a refusal told its sink, each with its line feed.
struct MessageSink : stvcc::ICompileSink {
    std::string text;
    // Progress and reports are dropped on purpose: a refusal that spoke through them would leave
    // the text empty and fail the check in refusal().
    void progress(const std::string&) override {}
    void report(const std::string&, const stvcc::Diagnostics&) override {}
    void message(const std::string& line) override { text += line + "\n"; }
};

using Sink = stvcc::ICompileSink;

// Runs a refusal and returns what it told its sink, "" when it let the run go on.
template <typename Refusal>
std::string refusal(Refusal refuse) {
    MessageSink sink;
    const bool refused = refuse(sink);
    // The return value and the message must agree: a refusal without a message, or a message
    // without a refusal, fails here.
    EXPECT_EQ(refused, !sink.text.empty());
    return sink.text;
}

TEST_F(PathsAndFiles, SameFileComparesFilesNotTexts) {
    write("a.twc");
    // The directory sub was never created, so the path has to be resolved without it being there.
    EXPECT_TRUE(stvcc::isSameFile(path("a.twc"), path("sub/../a.twc")));
    // Neither spelling exists yet; outputs must be comparable before they are written.
    EXPECT_TRUE(stvcc::isSameFile(path("new.bin"), path("./new.bin")));
    EXPECT_TRUE(stvcc::isSameFile("missing/x", "missing/x"));
    EXPECT_FALSE(stvcc::isSameFile(path("a.twc"), path("A.twc")));
    // An empty path names no file, so it does not even equal itself.
    EXPECT_FALSE(stvcc::isSameFile("", ""));

    stvcc::PathLedger ledger;
    // Reserving an empty path leaves no entry, so an unset option cannot clash with another; the
    // lookups of "" below confirm it.
    ledger.reserve("", "ignored");
    ledger.reserve(path("a.twc"), "first");
    ledger.reserve(path("./a.twc"), "second");
    // Both spellings lead to one file. roleOf gives the role reserved first, and rolesOf gives all
    // of them in the order of reservation.
    EXPECT_EQ(ledger.roleOf(path("a.twc")), "first");
    EXPECT_EQ(ledger.rolesOf(path("a.twc")), (std::vector<std::string>{"first", "second"}));
    EXPECT_TRUE(ledger.rolesOf("").empty());
    EXPECT_EQ(ledger.roleOf(""), "");
}

TEST_F(PathsAndFiles, ConversionOutputRefusals) {
    const std::string input = path("box.tws");
    write("box.tws");
    Options options;
    options.input = input;
    options.toTws = true;
    options.output = input;
    stvcc::PathLedger ledger = buildPathLedger(options);
    ledger.reserve(path("src/a.p"), ROLE_SCRIPT_READ);
    // Writing over the input is let through here, because --to-tws updates a container and may do
    // so in place. A script it reads gets no such exception.
    EXPECT_EQ(refusal([&](Sink& sink) { return refuseOutputClash(input, ledger, sink); }), "");
    EXPECT_EQ(refusal([&](Sink& sink) { return refuseOutputClash(path("src/a.p"), ledger, sink); }),
              "Error: -o " + path("src/a.p") + " is a script file this conversion reads; it would be overwritten\n");

    options.toTws = false;
    options.toTwc = true;
    options.output = path("out/prog.twc");
    stvcc::PathLedger twc = buildPathLedger(options);
    const std::vector<std::string> scripts{path("out/a.p"), path("out/b.p")};
    // Each script is reserved once under its own role. That single reservation must not count as a
    // clash when the same path is then checked as a target.
    for (const std::string& script : scripts) twc.reserve(script, ROLE_INLINE_SCRIPT);
    EXPECT_EQ(refusal([&](Sink& sink) { return refuseTargetClash(options.output, scripts, twc, sink); }), "");
    EXPECT_EQ(refusal([&](Sink& sink) { return refuseTargetClash(input, scripts, twc, sink); }),
              "Error: -o " + input + " is the input file of this run; it would be overwritten\n");
    EXPECT_EQ(refusal([&](Sink& sink) {
                  return refuseTargetClash(options.output, {path("out/a.p"), path("other/A.p")}, twc, sink);
              }),
              "Error: output files " + path("out/a.p") + " and " + path("other/A.p") + " differ only in letter case\n");
    // A second reservation of the same path means that two inline scripts would land in one file,
    // and this turns the accepted call from above into a refusal.
    twc.reserve(path("out/a.p"), ROLE_INLINE_SCRIPT);
    EXPECT_EQ(refusal([&](Sink& sink) { return refuseTargetClash(options.output, scripts, twc, sink); }),
              "Error: script file " + path("out/a.p") +
                  " is also an inline script of this conversion; it would be overwritten\n");

    Options both;
    both.toTwc = both.toTws = true;
    EXPECT_EQ(refusal([&](Sink& sink) { return refuseConflictingModes(both, sink); }),
              "Error: --to-twc and --to-tws are different conversions of the same input; name one of them\n");
}

TEST_F(PathsAndFiles, DiscoveryOrderAndExplicitFiles) {
    const fs::path bin = m_dir / "opt" / "bin";
    fs::create_directories(bin);
    const auto paths = ConfigResolver::buildDiscoveryPaths(ConfigKind::LocalConst, bin.string());
    // Eleven is two candidates for each of five directories, from bin upwards, plus one relative
    // to the working directory. The relative name "rel" below has no parent to climb to, which
    // leaves 2 + 1 = 3.
    ASSERT_EQ(paths.size(), 11u);
    EXPECT_EQ(paths[0], (bin / "config" / "localConst.json").string());
    EXPECT_EQ(paths[1], (bin / "share" / "stvcc" / "config" / "localConst.json").string());
    EXPECT_EQ(paths[3], (m_dir / "opt" / "share" / "stvcc" / "config" / "localConst.json").string());
    EXPECT_EQ(paths[10], "config/localConst.json");
    EXPECT_EQ(ConfigResolver::buildDiscoveryPaths(ConfigKind::PawnNatives, "rel").size(), 3u);

    write("opt/share/stvcc/config/localConst.json");
    const auto found = ConfigResolver({bin.string(), "", "", ""}).resolveLocalConst();
    ASSERT_TRUE(found.isOk());
    EXPECT_EQ(found.value().path, paths[3]);
    EXPECT_FALSE(found.value().explicitlyNamed);
    // A file nearer to the executable takes over from the one found before, since candidates are
    // tried in list order.
    write("opt/bin/config/localConst.json");
    EXPECT_EQ(ConfigResolver({bin.string(), "", "", ""}).resolveLocalConst().value().path, paths[0]);
    // With a schema file the catalogue is beside it, found or not.
    EXPECT_EQ(ConfigResolver({bin.string(), path("s/schema.json"), "", ""}).resolveLocalConst().value().path,
              path("s/localConst.json"));

    // An explicitly named file that is missing is an error; the search does not fall back to the
    // files that discovery would find here.
    EXPECT_EQ(ConfigResolver({bin.string(), "", path("none.json"), ""}).resolveLocalConst().error(),
              "--local-const: " + path("none.json") + ": file not found");
    EXPECT_EQ(ConfigResolver::validateExplicitPath(ConfigKind::PawnNatives, m_dir.string()),
              "--pawn-natives: " + m_dir.string() + ": not a regular file");

    // Deep enough that the search stops short of the build tree, which has a natives file.
    const fs::path deepBin = m_dir / "a" / "b" / "c" / "d" / "bin";
    const auto natives = ConfigResolver({deepBin.string(), "", "", ""}).resolvePawnNatives();
    // Fatal, because the error text below exists only on a failed result.
    ASSERT_FALSE(natives.isOk());
    std::string expected = "cannot find pawn_natives.json\nSearched:";
    for (const auto& candidate : ConfigResolver::buildDiscoveryPaths(ConfigKind::PawnNatives, deepBin.string())) {
        expected += "\n  " + candidate;
    }
    EXPECT_EQ(natives.error(), expected + "\nUse --pawn-natives <file> to select it explicitly");
}

TEST_F(PathsAndFiles, ImportsAreReadFromTheInputDirectoryAndReported) {
    write("lib/tools.p", "tools");
    std::vector<std::string> told;
    FilesystemFileReader reader((m_dir / "lib").string(), [&told](const std::string& p) { told.push_back(p); });
    // A relative name is joined to the reader's directory, while the absolute path in the next
    // check is used as it is. Both are told in resolved form.
    EXPECT_EQ(reader.readFile("tools.p").value(), "tools");
    EXPECT_EQ(reader.readFile(path("lib/tools.p")).value(), "tools");
    EXPECT_EQ(reader.readFile("missing.p").error().message, "Cannot open file: " + path("lib/missing.p"));
    // Even a file that cannot be opened is told, before the attempt.
    EXPECT_EQ(told, (std::vector<std::string>{path("lib/tools.p"), path("lib/tools.p"), path("lib/missing.p")}));
}

TEST_F(PathsAndFiles, ReplacingFilesIsAllOrNothing) {
    write("a.txt", "old a");
    EXPECT_EQ(stvcc::writeFileReplacing(path("a.txt"), "new a"), "");
    EXPECT_EQ(read("a.txt"), "new a");
    // The listing shows that no temporary entry stays beside the replaced file.
    EXPECT_EQ(listing(), std::vector<std::string>{"a.txt"});

    // The temporary directory of a run still going moves the claim on to the next name; one changed
    // after this run began is such a run's (one that a run killed left behind is older).
    const auto takenByAnotherRun = [this](const std::string& name) {
        fs::create_directory(m_dir / name);
        // An hour ahead is clearly later than the start of this run, whatever the resolution of
        // file times.
        fs::last_write_time(m_dir / name, fs::file_time_type::clock::now() + std::chrono::hours(1));
    };
    takenByAnotherRun("b.txt.stvcc-new");
    const stvcc::TemporaryClaim claim = stvcc::claimTemporaryBeside(m_dir / "b.txt", 64);
    EXPECT_EQ(claim.directory, m_dir / "b.txt.stvcc-new-1");
    // The claim is given back before the loop below takes the names from -1 to -63, which with the
    // unnumbered one fill all 64.
    stvcc::releaseTemporary(claim);
    for (int n = 1; n < 64; ++n) takenByAnotherRun("b.txt.stvcc-new-" + std::to_string(n));
    EXPECT_EQ(stvcc::writeFileReplacing(path("b.txt"), "b"),
              "cannot write " + path("b.txt") + ": every temporary name beside it is taken");
    EXPECT_FALSE(fs::exists(m_dir / "b.txt"));

    fs::create_directory(m_dir / "dir");
    EXPECT_EQ(stvcc::writeFileReplacing(path("dir"), "x"),
              "cannot write " + path("dir") + ": the path is taken by something that is not a file");
    // The second file cannot be written because its directory is missing. The check afterwards
    // shows that the first one, though writable, was not put in place either.
    EXPECT_EQ(stvcc::writeFilesReplacing({{m_dir / "c.txt", "c", false}, {m_dir / "no" / "d.txt", "d", true}}),
              "cannot write " + path("no/d.txt") + ": directory " + path("no") + " does not exist");
    EXPECT_FALSE(fs::exists(m_dir / "c.txt"));
}

}  // namespace
