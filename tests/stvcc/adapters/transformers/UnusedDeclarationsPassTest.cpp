// Tests of dropping unused declarations, following script includes on disk and in include folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "stvcc/adapters/transformers/UnusedDeclarationsPass.h"
#include "tests/stvcc/adapters/PassFixtures.h"

namespace stvcc::test {
namespace {

namespace fs = std::filesystem;
using adapters::transformers::UnusedDeclarationsPass;
using Names = std::vector<std::string>;

// Works for variables, constants and scripts alike, since it only needs a `name`. The order is
// kept, so the expectations also check that pruning does not reorder what remains.
template <typename Declarations>
Names namesOf(const Declarations& declarations) {
    Names names;
    for (const auto& declaration : declarations) {
        names.push_back(declaration.name);
    }
    return names;
}

// A fresh directory under the system's temporary directory, removed afterwards.
class ScratchDir {
public:
    ScratchDir() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The test name and the address of this object keep directories apart. An address can
        // recur in a later run, so whatever is left at that path is removed before the directory
        // is created.
        m_path = fs::temp_directory_path() / (std::string("stvcc-prune-") + info->name() + "-" +
                                              std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        fs::remove_all(m_path);
        fs::create_directories(m_path);
    }
    ~ScratchDir() {
        std::error_code ignored;
        // The overload taking an error code reports a failed removal without throwing, which
        // matters in a destructor.
        fs::remove_all(m_path, ignored);
    }
    const fs::path& path() const { return m_path; }
    void write(const std::string& relative, const std::string& content) const {
        // An ofstream does not create directories, so the parents are made first. The stream is a
        // temporary and is closed at the end of its statement, so the content is on disk before
        // prune reads it.
        fs::create_directories((m_path / relative).parent_path());
        std::ofstream(m_path / relative, std::ios::binary) << content;
    }

private:
    fs::path m_path;
};

// Each declaration has its own way of being used, or of not being used. Two drops are easy to
// misread: IN_0 goes because the step refers to a local constant of that name, not the global, and
// `helper` goes although the text of `main` names it, since no step runs it.
TEST(UnusedDeclarationsPass, KeepsWhatChainsAndScriptsUse) {
    ast::Program p = program({
        chain("c", "timer", {[] {
                  // The block is unknown, so the text in its own parameter keeps nothing, and
                  // unknown_block_param is dropped. Its branch is still followed, which is what
                  // keeps used_in_branch and by_text.
                  ast::Step outer = step("beep", {{"value", "unknown_block_param"}});
                  outer.fields.thenBranch = ast::Branch(std::vector<ast::Step>{
                      step("set", {{"target", global("used_in_branch")}, {"value", "by_text"}})});
                  return outer;
              }()},
              0, {{"counter", global("trigger_var")}}),
        chain("d", "device_start",
              {step("run_script", {{"script", script("main")}}), step("pick", {{"label", "greeting text"}}),
               step("log", {{"values", std::vector<ast::Ref>{global("listed"), localConst("IN_0")}}}),
               step("parse_can", {{"map", std::vector<ast::ScalarValue>{global("in_tuple"), 1, 2,
                                                                        std::string("LITTLE")}}})}),
    });
    p.vars = {var("trigger_var"), var("used_in_branch"), var("by_text"),        var("listed"),
              var("in_tuple"),    var("script_var"),     var("commented_var"), var("unused"),
              var("unknown_block_param"), var("IN_0")};
    // The script says Speed, never script_var, so this variable survives through its source name
    // alone.
    p.vars[5].sourceName = "Speed";
    // The variable is kept despite its name: its source name is Shared, and the script contains
    // SHARED.
    p.vars[7].sourceName = "Shared";
    p.consts = {constDecl("ANY_TEXT", ""), constDecl("GREETING", "greeting text"), constDecl("SHARED", 1),
                constDecl("dead", "x")};
    p.consts[2].sourceName = "Shared";
    // The mention of commented_var stands in a comment and still counts as a use, so script text
    // is searched without regard to comments.
    p.scripts = {scriptDecl("main", "main() {\n  GetVar( Speed );\n  // SetVar(commented_var, 1)\n  "
                                    "GetVar(SHARED);\n  run(helper);\n}\n"),
                 scriptDecl("helper", "")};

    UnusedDeclarationsPass().prune(p, testSchema(), {}, {});
    EXPECT_EQ(namesOf(p.vars), (Names{"trigger_var", "used_in_branch", "by_text", "listed", "in_tuple", "script_var",
                                      "commented_var", "unused"}));
    // ANY_TEXT stays although nothing refers to it, and GREETING stays because its value equals
    // the text given to `pick`.
    EXPECT_EQ(namesOf(p.consts), (Names{"ANY_TEXT", "GREETING", "SHARED"}));
    EXPECT_EQ(namesOf(p.scripts), (Names{"main"}));
}

TEST(UnusedDeclarationsPass, FollowsIncludesOnDisk) {
    ScratchDir dir;
    // Includes may leave out the extension: "deeper" has to find deeper.p, as <only_lib> below has
    // to find only_lib.i.
    dir.write("scripts/util.inc", "#include \"deeper\"\nGetVar(from_util);\n");
    dir.write("scripts/deeper.p", "SetVar(from_deeper, 1);\n");
    // A second util.inc that must not be read. If it were, from_lib_util would survive.
    dir.write("lib/util.inc", "GetVar(from_lib_util);\n");
    dir.write("lib/shared.inc", "GetVar(from_shared);\n");
    dir.write("lib/only_lib.i", "GetVar(from_angle);\n");

    ast::Program p = program({});
    for (const char* name : {"from_util", "from_deeper", "from_lib_util", "from_shared", "from_angle", "nothing"}) {
        p.vars.push_back(var(name));
    }
    ast::ScriptDecl first = scriptDecl("a", "#include \"util\"\n#tryinclude <shared>\n#include <only_lib>\n"
                                            "#include \"missing\"\n");
    // A relative path, and the test never changes the working directory. Taken from the include
    // directory `lib` it leads to scripts/a.p, which is how "util" is found beside the script.
    first.filePath = "../scripts/a.p";
    // Names shared.inc twice more, the second time by an absolute path with a detour through "..",
    // to check that different spellings count as one file.
    ast::ScriptDecl second = scriptDecl("b", "#include <shared.inc>\n#include \"" +
                                                 (dir.path() / "lib" / ".." / "lib" / "shared.inc").string() + "\"\n");
    p.scripts = {first, second};
    p.pages[0].chains = {chain("c", "device_start", {step("run_script", {{"script", script("a")}}),
                                                    step("run_script", {{"script", script("b")}})})};

    std::vector<std::string> read;
    const std::vector<std::string> includeDirs = {(dir.path() / "lib").string()};
    UnusedDeclarationsPass().prune(p, testSchema(), includeDirs, [&](const std::string& path) { read.push_back(path); });

    // The quoted util resolves beside the script before the include directories are tried.
    EXPECT_EQ(namesOf(p.vars), (Names{"from_util", "from_deeper", "from_shared", "from_angle"}));
    // The expected paths are canonical because the temporary directory may itself be reached
    // through a symbolic link.
    const fs::path root = fs::canonical(dir.path());
    // The order is depth first: deeper.p follows the util.inc that includes it. Three includes
    // lead to shared.inc, yet it is listed once, and "missing" leaves no entry.
    EXPECT_EQ(read, (std::vector<std::string>{(root / "scripts/util.inc").string(), (root / "scripts/deeper.p").string(),
                                              (root / "lib/shared.inc").string(), (root / "lib/only_lib.i").string()}));
}

TEST(UnusedDeclarationsPass, AngleIncludesLookOnlyInIncludeDirectories) {
    ScratchDir dir;
    dir.write("beside.inc", "GetVar(beside);\n");
    ast::Program p = program({chain("c", "device_start", {step("run_script", {{"script", script("s")}})})});
    p.vars = {var("beside")};
    ast::ScriptDecl s = scriptDecl("s", "#include <beside>\n");
    s.filePath = (dir.path() / "s.p").string();
    p.scripts = {s};
    // With no include directories the angle form has nowhere to look, so beside.inc is not found
    // even though it lies next to the script's path.
    UnusedDeclarationsPass().prune(p, testSchema(), {}, {});
    EXPECT_TRUE(p.vars.empty());

    s.code = "#include \"beside\"\n";
    // The program holds a copy of the script, so the changed code must be assigned again. The
    // variable is declared anew as well, because the first prune removed it in place.
    p.scripts = {s};
    p.vars = {var("beside")};
    UnusedDeclarationsPass().prune(p, testSchema(), {}, {});
    EXPECT_EQ(namesOf(p.vars), (Names{"beside"}));
}

}  // namespace
}  // namespace stvcc::test
