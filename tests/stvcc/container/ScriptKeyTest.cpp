// Tests of the script key: option and environment precedence, key files and their errors, texts, wiping.
#include "stvcc/container/ScriptKey.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <new>

namespace {

namespace fs = std::filesystem;
using stvcc::ScriptKeySource;

// Checks how a 32-byte script key is chosen, read and described. resolveScriptKey takes the
// options and an environment lookup and returns either a selection (key, source, origin, flags) or
// an error text; the describe functions then turn a selection into messages. Passing the lookup in
// keeps the tests independent of the real process environment, except for the one that sets the
// variable itself. Successful rows with a supplied key expect the bytes 0 to 31, which KEY_HEX
// spells out and countingKey() builds.
const char* const KEY_HEX = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
const char* const HEX_MESSAGE = "--script-key-hex: expected 64 hex digits (32 bytes)";
const char* const ENV_MESSAGE = "STAVROLUX_SCRIPT_KEY_HEX: expected 64 hex digits (32 bytes)";
// The reason alone; the file tests put the option name and the path in front of it.
const char* const UNKNOWN_FORM =
    "expected an enckey.h-style #define SCRIPT_ENC_KEY, 64 hex digits, or 32 raw bytes";

// Byte i holds the value i, so a swapped, skipped or repeated byte shows up in the comparison.
stvcc::ScriptKeyArray countingKey() {
    stvcc::ScriptKeyArray key{};
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i);
    return key;
}

stvcc::EnvironmentLookup environmentOf(std::map<std::string, std::string> values) {
    // The map is captured by value because the parameter is gone once this function returns. An
    // absent name gives nullopt, which differs from a variable set to an empty text.
    return [values](const std::string& name) -> std::optional<std::string> {
        const auto it = values.find(name);
        if (it == values.end()) return std::nullopt;
        return it->second;
    };
}

// Keeps a variable set in the developer's shell from influencing the file tests.
const stvcc::EnvironmentLookup NO_ENVIRONMENT = environmentOf({});

// Every key file case gets its own file in a fresh directory.
class ScriptKeyFiles : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::path(::testing::TempDir()) / "stv-script-key-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so pattern holds the real directory name
        // afterwards and has to be a writable buffer.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        // TearDown also runs when the assertion in SetUp failed, and m_dir is empty then. The
        // overloads taking an error_code report trouble there instead of throwing out of the
        // fixture.
        fs::permissions(m_dir, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(m_dir, ignored);
    }

    std::string write(const std::string& name, const std::string& content) {
        const fs::path path = m_dir / name;
        // The temporary stream closes at the end of this statement, so the content is on file
        // before the path is used. Binary mode keeps line feeds and raw key bytes unchanged.
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }

    stvcc::Result<stvcc::ScriptKeySelection, std::string> resolveFile(const std::string& path) {
        return stvcc::resolveScriptKey({.hex = "", .keyFile = path}, NO_ENVIRONMENT);
    }

    fs::path m_dir;
};

std::string header(const std::string& list) {
    return "#pragma once\n#define SCRIPT_ENC_KEY { " + list + " }\n";
}

// Lists 0 to count - 1, each followed by ", ", with the entry at index `at` replaced; the default
// -1 matches no index. For example, entries(3, 1, "256") gives "0, 256, 2, ", so the list ends in
// a trailing comma.
std::string entries(int count, int at = -1, const std::string& replacement = "") {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += (i == at ? replacement : std::to_string(i)) + ", ";
    }
    return text;
}

TEST(ScriptKeyResolution, OptionsAndEnvironmentFollowTheirPrecedence) {
    struct Row {
        const char* name;
        stvcc::ScriptKeyOptions options;
        std::map<std::string, std::string> environment;
        std::string error;  // empty: success with `source`
        ScriptKeySource source;
        std::string origin;
    };
    // The 32 counting bytes once more, with colons, spaces, a tab, a CR LF pair and line feeds
    // between the digits.
    const std::string split = "00:01:02:03 04 05\t06 07\r\n08090A0B0C0D0E0F\n101112131415161718191A1B1C1D1E1F";
    const std::string env = "STAVROLUX_SCRIPT_KEY_HEX";
    // Options come before the environment variable, and that before the built-in key. A source
    // that is given but malformed or missing ends the search with its own error, even if a lower
    // one holds a good key; a blank variable counts as not given. Vertical tabs are accepted
    // around the digits but not between them. Rows with an error leave the source
    // value-initialised, since it is not compared.
    const Row rows[] = {
        {"both options, even malformed", {"zz", "some.key"}, {}, "--script-key-hex and --script-key-file are mutually exclusive", {}, ""},
        {"hex option", {KEY_HEX, ""}, {}, "", ScriptKeySource::HexOption, ""},
        {"hex split by colons, blanks, line breaks, upper case", {split, ""}, {}, "", ScriptKeySource::HexOption, ""},
        {"hex with surrounding white space", {std::string("\v\f ") + KEY_HEX + " \n", ""}, {}, "", ScriptKeySource::HexOption, ""},
        {"hex of 63 digits", {std::string(KEY_HEX).substr(1), ""}, {}, HEX_MESSAGE, {}, ""},
        {"hex of 65 digits", {std::string(KEY_HEX) + "0", ""}, {}, HEX_MESSAGE, {}, ""},
        {"hex with 0x prefix", {std::string("0x") + KEY_HEX, ""}, {}, HEX_MESSAGE, {}, ""},
        {"hex with a dash", {std::string(KEY_HEX).substr(0, 32) + "-" + std::string(KEY_HEX).substr(32), ""}, {}, HEX_MESSAGE, {}, ""},
        {"hex with an inner vertical tab", {std::string(KEY_HEX).substr(0, 32) + "\v" + std::string(KEY_HEX).substr(32), ""}, {}, HEX_MESSAGE, {}, ""},
        {"hex of blanks only", {"   ", ""}, {}, HEX_MESSAGE, {}, ""},
        {"hex option wins over a malformed variable", {KEY_HEX, ""}, {{env, "nonsense"}}, "", ScriptKeySource::HexOption, ""},
        {"missing key file does not fall back", {"", "/nonexistent/stv.key"}, {{env, KEY_HEX}}, "--script-key-file: /nonexistent/stv.key: no such file", {}, ""},
        {"environment variable", {}, {{env, KEY_HEX}}, "", ScriptKeySource::Environment, env},
        {"environment variable with white space", {}, {{env, std::string("\t") + KEY_HEX + "\n"}}, "", ScriptKeySource::Environment, env},
        {"malformed environment variable does not fall back", {}, {{env, "0x1234"}}, ENV_MESSAGE, {}, ""},
        {"blank environment variable is ignored", {}, {{env, " \t\r\n"}}, "", ScriptKeySource::BuiltIn, ""},
        {"empty environment variable is ignored", {}, {{env, ""}}, "", ScriptKeySource::BuiltIn, ""},
        {"nothing given", {}, {}, "", ScriptKeySource::BuiltIn, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto result = stvcc::resolveScriptKey(row.options, environmentOf(row.environment));
        if (!row.error.empty()) {
            ASSERT_FALSE(result.isOk());
            EXPECT_EQ(result.error(), row.error);
            continue;
        }
        ASSERT_TRUE(result.isOk()) << result.error();
        const stvcc::ScriptKeySelection& selection = result.value();
        EXPECT_EQ(selection.source, row.source);
        EXPECT_EQ(selection.origin, row.origin);
        // No successful row in this table uses a key file, so the hex option is the one source
        // here that sets the flag.
        EXPECT_EQ(selection.fromOption, row.source == ScriptKeySource::HexOption);
        // The built-in key may differ between builds, so the flag is compared with the key
        // actually found and not with a fixed answer.
        if (row.source == ScriptKeySource::BuiltIn) {
            EXPECT_EQ(selection.isPlaceholder, stvcc::isZeroScriptKey(selection.key.data()));
        } else {
            EXPECT_FALSE(selection.isPlaceholder);
            EXPECT_EQ(selection.key, countingKey());
        }
    }
}

TEST(ScriptKeyResolution, ProcessEnvironmentIsReadByDefault) {
    ASSERT_EQ(::setenv("STAVROLUX_SCRIPT_KEY_HEX", KEY_HEX, 1), 0);
    const auto fromEnvironment = stvcc::resolveScriptKey({});
    // The variable is removed before the first check on the result, so a failing assertion cannot
    // leave it set for later tests.
    ASSERT_EQ(::unsetenv("STAVROLUX_SCRIPT_KEY_HEX"), 0);
    ASSERT_TRUE(fromEnvironment.isOk());
    EXPECT_EQ(fromEnvironment.value().source, ScriptKeySource::Environment);
    EXPECT_EQ(fromEnvironment.value().key, countingKey());
}

TEST(ScriptKeyResolution, BuiltInKeyIsDescribedAsPlaceholderWhenAllZero) {
    const auto result = stvcc::resolveScriptKey({}, NO_ENVIRONMENT);
    ASSERT_TRUE(result.isOk());
    const stvcc::ScriptKeySelection& selection = result.value();
    // The expected texts below hold only for an all-zero built-in key; a build with another key
    // skips them.
    if (!selection.isPlaceholder) {
        GTEST_SKIP() << "built with a real built-in key";
    }
    EXPECT_EQ(stvcc::describeScriptKeySource(selection), "built-in (zero placeholder)");
    // rfind with start position 0 can match only at the very beginning, so this is a prefix test
    // that leaves the rest of the note open.
    EXPECT_EQ(stvcc::describeScriptKeyFailure(selection).rfind("note: script key from built-in (zero placeholder) - ", 0), 0u);
}

TEST_F(ScriptKeyFiles, EveryFileFormAndItsErrors) {
    // Built with an explicit length because the content includes a zero byte, which would end a C
    // string.
    std::string rawBytes(32, '\0');
    for (std::size_t i = 0; i < rawBytes.size(); ++i) rawBytes[i] = static_cast<char>(i);  // not hex text
    // The first three entries use hex, plain decimal and a leading zero; the loop adds 3 to 31 in
    // hex, one per line, with a comma after the last.
    std::string headerKey = "0x00, 1, 02,\n";
    for (int i = 3; i < 32; ++i) {
        char entry[16];
        std::snprintf(entry, sizeof entry, "  0x%02X,\n", i);
        headerKey += entry;
    }
    struct Row {
        const char* name;
        std::string content;
        std::string reason;  // empty: accepted as the counting key
    };
    // Byte positions in the messages count from 0. In the row with the glued suffix the bad entry
    // stands at index 3 but the error names byte 4: 0x1F is taken as byte 3 and the leftover "u"
    // is refused as the next entry. The row with mixed notations cuts the first five entries off
    // the generated list and writes them by hand. The last row shows that the name SCRIPT_ENC_KEY
    // anywhere in the text, even in a comment, selects the header form before the hex form is
    // tried.
    const Row rows[] = {
        {"hex with final line feed", std::string(KEY_HEX) + "\n", ""},
        {"hex in colon pairs over lines", "00:01:02:03:04:05:06:07\n08:09:0a:0b:0c:0d:0e:0f\n10:11:12:13:14:15:16:17\n18:19:1a:1b:1c:1d:1e:1f\n", ""},
        {"32 raw bytes", rawBytes, ""},
        {"header over lines with trailing comma", "#define SCRIPT_ENC_KEY {\n" + headerKey + "}\n", ""},
        {"header with mixed bases and signs", header("0, +1, 0x2, 0X03, 04, " + entries(32).substr(std::string("0, 1, 2, 3, 4, ").size())), ""},
        {"33 bytes of no known form", std::string(33, 'q'), UNKNOWN_FORM},
        {"empty file", "", UNKNOWN_FORM},
        {"header with 31 entries", header(entries(31)), "expected 32 bytes, got 31"},
        {"header with 33 entries", header(entries(33)), "expected 32 bytes, got 33"},
        {"header with 256 at byte 5", header(entries(32, 5, "256")), "byte 5 is out of range 0..255: 256"},
        {"header with -1 at byte 5", header(entries(32, 5, "-1")), "byte 5 is out of range 0..255: -1"},
        {"header with a glued suffix", header(entries(32, 3, "0x1Fu")), "byte 4 is not a number"},
        {"header with a word entry", header(entries(32, 0, "KEY")), "byte 0 is not a number"},
        {"header without an opening brace", "#define SCRIPT_ENC_KEY 0x01\n", "no '{' after SCRIPT_ENC_KEY"},
        {"brace only before the name", "{ 1 }\n#define SCRIPT_ENC_KEY\n", "no '{' after SCRIPT_ENC_KEY"},
        {"header without a closing brace", "#define SCRIPT_ENC_KEY { 1, 2, 3\n", "unterminated byte list, no '}'"},
        {"header name beats hex content", std::string(KEY_HEX) + "\n// SCRIPT_ENC_KEY\n", "no '{' after SCRIPT_ENC_KEY"},
    };
    int index = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new name per row keeps the files apart, and the same path must come back in the error
        // text or in the origin.
        const std::string path = write("key" + std::to_string(index++), row.content);
        const auto result = resolveFile(path);
        if (!row.reason.empty()) {
            ASSERT_FALSE(result.isOk());
            EXPECT_EQ(result.error(), "--script-key-file: " + path + ": " + row.reason);
            continue;
        }
        ASSERT_TRUE(result.isOk()) << result.error();
        EXPECT_EQ(result.value().key, countingKey());
        EXPECT_EQ(result.value().source, ScriptKeySource::KeyFile);
        EXPECT_EQ(result.value().origin, path);
        EXPECT_TRUE(result.value().fromOption);
        EXPECT_FALSE(result.value().isPlaceholder);
    }
}

TEST_F(ScriptKeyFiles, PathsThatAreNotReadableRegularFiles) {
    const std::string key = write("real.key", KEY_HEX);
    const fs::path link = m_dir / "link.key";
    fs::create_symlink(key, link);
    const fs::path fifo = m_dir / "fifo.key";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path dangling = m_dir / "dangling.key";
    // The target "gone" is never created, so following this link leads nowhere and must read as a
    // missing file.
    fs::create_symlink(m_dir / "gone", dangling);

    struct Row {
        std::string path;
        std::string reason;
    };
    const Row rows[] = {
        {m_dir.string(), "not a regular file"},
        {fifo.string(), "not a regular file"},  // must not block waiting for a writer
        {"/dev/null", "not a regular file"},
        {(m_dir / "missing.key").string(), "no such file"},
        {dangling.string(), "no such file"},
    };
    for (const Row& row : rows) {
        const auto result = resolveFile(row.path);
        ASSERT_FALSE(result.isOk()) << row.path;
        EXPECT_EQ(result.error(), "--script-key-file: " + row.path + ": " + row.reason);
    }

    // A link to a regular file is followed, but the origin keeps the path as the user gave it, not
    // the target.
    const auto followed = resolveFile(link.string());
    ASSERT_TRUE(followed.isOk()) << followed.error();
    EXPECT_EQ(followed.value().origin, link.string());
    EXPECT_EQ(followed.value().key, countingKey());
}

TEST_F(ScriptKeyFiles, UnopenableFile) {
    // Root can open a file whatever its permission bits say, so the expected error would not
    // occur.
    if (::geteuid() == 0) {
        GTEST_SKIP() << "permissions do not stop root";
    }
    const std::string path = write("locked.key", KEY_HEX);
    // Deleting the file later depends on the permissions of its directory, so TearDown can still
    // remove it.
    fs::permissions(path, fs::perms::none);
    const auto result = resolveFile(path);
    ASSERT_FALSE(result.isOk());
    EXPECT_EQ(result.error(), "--script-key-file: " + path + ": cannot be opened");
}

TEST(ScriptKeyText, SourceDescriptions) {
    struct Row {
        ScriptKeySource source;
        std::string origin;
        bool isPlaceholder;
        std::string expected;
    };
    // The last row casts in a value outside the named sources, which must give "unknown". Of the
    // two built-in rows only the flag differs, so the flag alone picks the longer text.
    const Row rows[] = {
        {ScriptKeySource::HexOption, "", false, "--script-key-hex"},
        {ScriptKeySource::KeyFile, "keys/enckey.h", false, "--script-key-file keys/enckey.h"},
        {ScriptKeySource::Environment, "STAVROLUX_SCRIPT_KEY_HEX", false, "STAVROLUX_SCRIPT_KEY_HEX"},
        {ScriptKeySource::BuiltIn, "", false, "built-in"},
        {ScriptKeySource::BuiltIn, "", true, "built-in (zero placeholder)"},
        {static_cast<ScriptKeySource>(9), "", false, "unknown"},
    };
    for (const Row& row : rows) {
        stvcc::ScriptKeySelection selection;
        selection.source = row.source;
        selection.origin = row.origin;
        selection.isPlaceholder = row.isPlaceholder;
        EXPECT_EQ(stvcc::describeScriptKeySource(selection), row.expected);
    }
}

TEST(ScriptKeyText, FailureNoteDependsOnWhetherTheKeyIsAllZero) {
    // The key is left as constructed, and the first expected text treats it as all zero.
    // isPlaceholder is not touched in either half: the key bytes decide which note is written, and
    // the source only fills in the name.
    stvcc::ScriptKeySelection selection;
    selection.source = ScriptKeySource::HexOption;
    EXPECT_EQ(stvcc::describeScriptKeyFailure(selection),
              "note: script key from --script-key-hex - an all-zero key means the file is stored as plaintext, so "
              "nothing was decrypted; supply the real key with --script-key-hex or --script-key-file if the file is "
              "encrypted");
    selection.key = countingKey();
    selection.source = ScriptKeySource::KeyFile;
    selection.origin = "k.bin";
    EXPECT_EQ(stvcc::describeScriptKeyFailure(selection),
              "note: decrypted with the script key from --script-key-file k.bin; a different key produces exactly this "
              "failure, and so does a file the Configurator saved with encryption off - such a file is read with an "
              "all-zero --script-key-hex");
}

TEST(ScriptKeyText, ZeroKeyTest) {
    EXPECT_TRUE(stvcc::isZeroScriptKey(stvcc::ZERO_KEY.data()));
    stvcc::ScriptKeyArray key{};
    // Only the last byte differs from zero, so the scan has to reach index 31 to give the right
    // answer. A null pointer is not reported as a zero key.
    key[31] = 1;
    EXPECT_FALSE(stvcc::isZeroScriptKey(key.data()));
    EXPECT_FALSE(stvcc::isZeroScriptKey(nullptr));
}

TEST(ScriptKeyMemory, KeyBytesAreWipedWhenACopyIsDestroyed) {
    // The objects are built in these buffers so that the storage outlives them and can be
    // inspected after the destructors have run. alignas is needed because a plain byte array need
    // not be aligned for a ScriptKey.
    alignas(stvcc::ScriptKey) unsigned char original[sizeof(stvcc::ScriptKey)];
    alignas(stvcc::ScriptKey) unsigned char copy[sizeof(stvcc::ScriptKey)];
    auto* key = new (original) stvcc::ScriptKey(countingKey());
    auto* duplicate = new (copy) stvcc::ScriptKey(*key);
    (*duplicate)[0] = 0xEE;
    // Placement new calls for explicit destructor calls; delete would try to free memory that did
    // not come from the heap. Original and copy are destroyed separately, since each holds its own
    // bytes.
    key->~ScriptKey();
    duplicate->~ScriptKey();
    // Reads the key from the start of each buffer, so the test relies on the key bytes being at
    // the front of the object.
    for (std::size_t i = 0; i < stvcc::SCRIPT_KEY_SIZE; ++i) {
        EXPECT_EQ(original[i], 0) << i;
        EXPECT_EQ(copy[i], 0) << i;
    }
}

}  // namespace
