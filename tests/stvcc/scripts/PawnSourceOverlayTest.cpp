// Tests of the source overlay: one prepared copy per file, what it leaves alone, and write failures.
#include <gtest/gtest.h>

#include "stvcc/scripts/PawnSourceOverlay.h"
#include "tests/stvcc/scripts/ScriptFixtures.h"

namespace stvcc::adapters {
namespace {

using scripts_test::readText;
using scripts_test::ScratchDir;

class Overlay : public ::testing::Test {
protected:
    // The tests expect GetVar(speed) to come out as GetVar(0xC001), which needs this one entry in
    // the map.
    Overlay() { m_map.globals["speed"] = 0xC001; }

    // Each call gives a new overlay that has served nothing yet, writing into "work" below the
    // scratch folder. It has no include paths, and the flag set to true makes comments disappear
    // from the copies.
    PawnSourceOverlay make() { return PawnSourceOverlay(m_dir / "work", PawnSourceTransformOptions{{}, true}, m_map); }

    ScratchDir m_dir;
    VariableIndexMap m_map;
};

TEST_F(Overlay, ServesOnePreparedCopyPerFile) {
    // "скорость" in UTF-8 becomes Windows-1251 in the copy; the include line keeps its UTF-8 name.
    const std::string speedWord = "\xD1\x81\xD0\xBA\xD0\xBE\xD1\x80\xD0\xBE\xD1\x81\xD1\x82\xD1\x8C";
    // One source holds all the cases at once: a comment to drop, a variable to number, an include
    // name that must stay UTF-8 so the file can still be found, and a string that must change
    // encoding.
    const std::string lib = m_dir.write("inc/My-Lib.inc", "/* " + speedWord + " */ x = GetVar(speed); // y\n"
                                                           "#include \"" + speedWord + ".inc\"\nnew s[] = \"" +
                                                           speedWord + "\";\n");
    PawnSourceOverlay overlay = make();
    const auto copy = overlay.rewritePath(lib);
    ASSERT_TRUE(copy.has_value());
    EXPECT_EQ(std::filesystem::path(*copy).parent_path(), std::filesystem::path(m_dir / "work"));
    // The hyphen of "My-Lib" is dropped, so the fixed part is "overlay_" (8), "MyLib" (5) and "_"
    // (1), 14 characters. What follows is derived from the path and is not spelled out here.
    EXPECT_EQ(std::filesystem::path(*copy).filename().string().substr(0, 14), "overlay_MyLib_");
    EXPECT_EQ(readText(*copy), " x = GetVar(0xC001); \n#include \"" + speedWord +
                                   ".inc\"\nnew s[] = \"\xF1\xEA\xEE\xF0\xEE\xF1\xF2\xFC\";\n");
    // The same file by another spelling of its path: served from the cache, not written again.
    std::filesystem::remove(*copy);
    // The path with ".." leads to the same file, so the answer must be the same copy. Since that
    // copy was just deleted, its absence afterwards shows that nothing was written a second time.
    EXPECT_EQ(overlay.rewritePath(m_dir / "inc/../inc/My-Lib.inc"), copy);
    EXPECT_FALSE(std::filesystem::exists(*copy));
}

TEST_F(Overlay, LeavesAloneWhatItMustNotRewrite) {
    const std::string excluded = m_dir.write("script.p", "main() {}\n");
    // A NUL byte marks a file as binary when it comes early. Offset 50 is refused and offset 8500
    // is accepted, so the check covers a leading part of the file and a late NUL does not stop the
    // rewrite.
    std::string early(100, 'x');
    early[50] = '\0';
    std::string late(9000, 'x');
    late[8500] = '\0';
    const std::string binary = m_dir.write("early.bin", early);
    const std::string lateNul = m_dir.write("late.inc", late);
    PawnSourceOverlay overlay = make();
    // The exclusion has to be registered before the path is asked for; the file itself is plain
    // text that would otherwise be copied.
    overlay.addExcludedPath(excluded);
    EXPECT_FALSE(overlay.rewritePath(m_dir / "missing.inc").has_value());
    EXPECT_FALSE(overlay.rewritePath(excluded).has_value());
    EXPECT_FALSE(overlay.rewritePath(binary).has_value());
    EXPECT_TRUE(overlay.rewritePath(lateNul).has_value());
    // A missing, excluded or binary file is a normal refusal, so it must not show up among the
    // write errors.
    EXPECT_TRUE(overlay.writeErrors().empty());
}

TEST_F(Overlay, ACopyThatCannotBeWrittenIsReported) {
    const std::string lib = m_dir.write("lib.inc", "x = 1;\n");
    PawnSourceOverlay overlay = make();
    // Something that is not a file already holds the copy's name.
    std::filesystem::create_directories(std::filesystem::path(m_dir / "work") /
                                        PawnSourceOverlay::generateTempFilename(std::filesystem::canonical(lib)));
    // The blocking folder is named from the canonical path, the form the overlay uses for its own
    // names. With a folder there the copy cannot be opened for writing, and the caller gets no
    // path instead of one to a missing copy.
    EXPECT_FALSE(overlay.rewritePath(lib).has_value());
    ASSERT_EQ(overlay.writeErrors().size(), 1u);
    EXPECT_NE(overlay.writeErrors()[0].find("cannot write "), std::string::npos) << overlay.writeErrors()[0];
}

TEST(PawnSourceOverlayNames, KeepAReadableStemAndTheExtension) {
    struct Case {
        const char* path;
        std::string prefix;
        std::string suffix;
    };
    // The stem keeps its letters, "--" has nothing left and becomes "file", a path without
    // extension gets ".p", and a long stem is cut to 32 characters: the 26 small letters and
    // "ABCDEF".
    const Case cases[] = {
        {"/w/inc/My-Lib.inc", "overlay_MyLib_", ".inc"},
        {"/w/--.inc", "overlay_file_", ".inc"},
        {"/w/noext", "overlay_noext_", ".p"},
        {"/w/abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN.p", "overlay_abcdefghijklmnopqrstuvwxyzABCDEF_", ".p"},
    };
    for (const Case& c : cases) {
        const std::string name = PawnSourceOverlay::generateTempFilename(c.path);
        // Eight characters stand between prefix and suffix, so the first case has 14 + 8 + 4 = 26.
        // The size is asserted first because the substr calls below rely on it.
        ASSERT_EQ(name.size(), c.prefix.size() + 8 + c.suffix.size()) << name;
        EXPECT_EQ(name.substr(0, c.prefix.size()), c.prefix) << name;
        EXPECT_EQ(name.substr(name.size() - c.suffix.size()), c.suffix) << name;
    }
    // Equal file names in different folders must not share a copy, so the eight characters have to
    // depend on the whole path.
    EXPECT_NE(PawnSourceOverlay::generateTempFilename("/a/x.inc"), PawnSourceOverlay::generateTempFilename("/b/x.inc"));
}

}  // namespace
}  // namespace stvcc::adapters
