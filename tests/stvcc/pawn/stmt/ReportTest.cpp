// The documentation report of option -r and the state-graph run behind its spawner.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/stvcc/pawn/front/PawnRun.h"

namespace {

// Compiles scripts with the report option, reads the XML back and searches it for the expected
// elements. The compiler's global spawner is swapped for one that records its calls, so the
// state-graph tool is never started and the tests can inspect the command it would have received.
// The recorded calls are shared by the tests and must be cleared before each compile.
std::vector<std::vector<std::string>> g_spawns;

// Stores the path first and then the arguments from argv[1] up to the null pointer, so a call with
// two arguments gives three strings. Returning 0 reports success to the compiler.
int recordSpawn(const char* path, char* const argv[]) {
    std::vector<std::string> call = {path};
    for (int i = 1; argv[i] != nullptr; ++i) call.emplace_back(argv[i]);
    g_spawns.push_back(call);
    return 0;
}

struct Report {
    pawntest::RunResult run;
    std::string xml;
    std::string path;
};

// The caller owns the directory, so the paths in the result stay valid for its checks. The XML is
// read after the compiler has returned; if no report was written, the text is just empty.
Report compileWithReport(const pawntest::ScriptDir& dir, const std::string& source) {
    g_spawns.clear();
    const pc_spawner_t saved = pc_spawner;
    pc_spawner = recordSpawn;
    Report r;
    r.path = dir.path("doc.xml");
    const std::string script = dir.write("script.p", source);
    r.run = pawntest::runCompiler({dir.path("scriptcc"), script, "-O3", "-p", "-d0", "-r" + r.path, "-o" + dir.path("script")});
    // The spawner is a global, so the saved one goes back before other tests compile.
    pc_spawner = saved;
    std::ifstream in(r.path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    r.xml = text.str();
    return r;
}

TEST(PawnReport, FunctionsWithSummaryParametersAndDependencies) {
    pawntest::ScriptDir dir;
    const Report r = compileWithReport(dir,
                                       "native SetOutput(pin, level);\n"
                                       "/** Computes the next level. Inverts it.\n"
                                       "    <param name=\"x\">current level</param> */\n"
                                       "next(x) { return !x; }\n"
                                       "main() { SetOutput(1, next(0)); }\n");
    ASSERT_EQ(r.run.code, 0) << r.run.errors;
    EXPECT_EQ(r.xml.rfind("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n", 0), 0u) << r.xml;
    EXPECT_NE(r.xml.find("\t\t<member name=\"M:next\" syntax=\"next(x)\">\n"), std::string::npos) << r.xml;
    EXPECT_NE(r.xml.find("\t\t\t<summary>Computes the next level.</summary>\n"), std::string::npos) << r.xml;
    EXPECT_NE(r.xml.find("\t\t\t<param name=\"x\">\n\t\t\t\tcurrent level\n\t\t\t</param>\n"), std::string::npos) << r.xml;
    EXPECT_NE(r.xml.find("\t\t\t<referrer name=\"main\"/>\n"), std::string::npos) << r.xml;
    EXPECT_NE(r.xml.find("\t\t\t<attribute name=\"native\"/>\n"), std::string::npos) << r.xml;
    EXPECT_NE(r.xml.find("\t\t\t<attribute name=\"init\"/>\n"), std::string::npos) << r.xml;
    // The closing text is exactly 20 characters long, so this also shows that nothing follows it.
    EXPECT_EQ(r.xml.substr(r.xml.size() - 20), "\n\t</members>\n</doc>\n");
    EXPECT_TRUE(g_spawns.empty());   // no automaton: no state graph
}

TEST(PawnReport, StatefulProgramRunsTheStateGraphTool) {
    pawntest::ScriptDir dir;
    const Report r = compileWithReport(dir,
                                       "forward OnTick();\n"
                                       "main() { state idle; }\n"
                                       "public OnTick() <idle> { state busy; }\n"
                                       "public OnTick() <busy> { state idle; }\n");
    ASSERT_EQ(r.run.code, 0) << r.run.errors;
    EXPECT_NE(r.xml.find("\t\t\t<automaton name=\"(anonymous)\"/>\n"), std::string::npos) << r.xml;
    EXPECT_NE(r.xml.find("<transition target=\"busy\" source=\"idle\"/>"), std::string::npos) << r.xml;
    ASSERT_EQ(g_spawns.size(), 1u);
    ASSERT_EQ(g_spawns[0].size(), 3u);
    // Only the last 11 characters are compared, since the directory in front varies.
    EXPECT_EQ(g_spawns[0][0].substr(g_spawns[0][0].size() - 11), "/stategraph");
    EXPECT_EQ(g_spawns[0][1], r.path);
    // The graph file takes the report's name with another extension: doc.xml gives doc.dot.
    EXPECT_EQ(g_spawns[0][2], dir.path("doc.dot"));
}

// Group numbers are taken by local and empty groups too; a gap in the global ones must not end the list.
TEST(PawnReport, GlobalEnumerationAfterALocalGroupIsListed) {
    pawntest::ScriptDir dir;
    const Report r = compileWithReport(dir,
                                       "main() { const { A = 1, B }; return A + B + f(); }\n"
                                       "const { };\n"
                                       "const { X = 1, Y };\n"
                                       "const { Unread = 5 };\n"
                                       "f() { return X; }\n");
    ASSERT_EQ(r.run.code, 0) << r.run.errors;
    const std::size_t group = r.xml.find("\t\t<member name=\"T:anonymous\">\n");
    ASSERT_NE(group, std::string::npos) << r.xml;
    EXPECT_NE(r.xml.find("\t\t\t<member name=\"C:X\" value=\"1\">\n", group), std::string::npos) << r.xml;
    EXPECT_NE(r.xml.find("\t\t\t<member name=\"C:Y\" value=\"2\">\n", group), std::string::npos) << r.xml;
    EXPECT_EQ(r.xml.find("C:A\""), std::string::npos) << r.xml;       // local: gone with the function
    EXPECT_EQ(r.xml.find("C:Unread\""), std::string::npos) << r.xml;  // no member of the group is read
    // The search starts 20 characters on, past the "T:" at offset 16 of the group's own tag, so a
    // hit would be a second group.
    EXPECT_EQ(r.xml.find("T:", group + 20), std::string::npos) << r.xml;  // only the one group
}

TEST(PawnReport, NoReportWithoutTheOption) {
    pawntest::ScriptDir dir;
    g_spawns.clear();
    const pc_spawner_t saved = pc_spawner;
    pc_spawner = recordSpawn;
    // The script has a state, so the spawner stays idle for lack of the option and not for lack of
    // an automaton.
    const auto run = pawntest::compileScript(dir, "/** Entry. */\nmain() { state a; }\nf() <a> {}\n");
    pc_spawner = saved;
    EXPECT_EQ(run.code, 0) << run.errors;
    EXPECT_TRUE(g_spawns.empty());
    EXPECT_FALSE(std::ifstream(dir.path("script.xml")).good());
}

}  // namespace
