// Tests of the server's pipelines: strict Base64, text pipeline stages, include folders, containers.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "stvcc/server/IncludePathFileReader.h"
#include "stvcc/server/EditorService.h"
#include "stvcc/server/StrictBase64.h"
#include "tests/stvcc/server/Base64Text.h"

namespace stvcc::server {
namespace {

namespace fs = std::filesystem;
using testing::encodeBase64;

const fs::path FIXTURES = fs::path(STV_SOURCE_DIR) / "tests" / "stvcc" / "container" / "TwsFixtures";
const std::string KEY_HEX = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";

std::string slurp(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::string> messages(const Diagnostics& diagnostics) {
    std::vector<std::string> found;
    for (const Diagnostic& diagnostic : diagnostics) found.push_back(diagnostic.message);
    return found;
}

// "severity code" of each diagnostic, in order.
std::vector<std::string> codes(const Diagnostics& diagnostics) {
    std::vector<std::string> found;
    for (const Diagnostic& diagnostic : diagnostics) {
        found.push_back(std::string(severityText(diagnostic.severity)) + " " +
                        std::to_string(codeNumber(diagnostic.code)));
    }
    return found;
}

class ServerPipelines : public ::testing::Test {
protected:
    std::ostringstream m_log;
    EditorService m_service{m_log};
};

TEST(StrictBase64, DecodesOnlyCanonicalStandardBase64) {
    const struct {
        const char* text;
        const char* expected;  // the bytes, or the failure message
    } rows[] = {
        {"QQ==", "A"},
        {"QUI=", "AB"},
        {"QUJD", "ABC"},
        {"QUJDQUJD", "ABCABC"},
        {"", "Invalid TWS base64 payload"},
        {"QUJ", "Invalid TWS base64 payload"},
        {"QR==", "Invalid TWS base64 padding bits"},
        {"QUJ=", "Invalid TWS base64 padding bits"},
        {"QQ==QUJD", "Invalid TWS base64 padding"},
        {"=QUJ", "Invalid TWS base64 padding"},
        {"Q===", "Invalid TWS base64 padding"},
        {"QUJDQ=JD", "Invalid TWS base64 padding"},
        {"QQ=A", "Invalid TWS base64 character"},
        {"QU-D", "Invalid TWS base64 character"},
        {"QU_D", "Invalid TWS base64 character"},
        {"QU D", "Invalid TWS base64 character"},
        {"QUJD\nQUJ", "Invalid TWS base64 character"},
        // The first faulty group decides.
        {"Q!JDQR==", "Invalid TWS base64 character"},
    };
    for (const auto& row : rows) {
        const auto decoded = decodeStrictBase64(row.text);
        const std::string got = decoded.isOk() ? std::string(decoded.value().begin(), decoded.value().end())
                                               : decoded.error();
        EXPECT_EQ(got, row.expected) << row.text;
    }
}

// Each method runs the text pipeline to its own stage: formatting parses, the graphs read the AST
// passes too, validation the lowering and the graph checks as well.
TEST_F(ServerPipelines, TheTextPipelineStopsWhereItsStageOrAnErrorSaysSo) {
    const std::string syntaxError = "program \"x\" {";
    const std::string passError = "program \"x\"\nchain a on device_start {\n  set(speed, 5)\n}\n";
    const std::string unreachable =
        "program \"x\"\nint n = 0\nchain a on device_start {\nstart:\n  n += 1\n  goto start\n  delay(1s)\n}\n";

    EXPECT_EQ(codes(m_service.validateTwc(syntaxError).diagnostics), (std::vector<std::string>{"error 629", "error 628"}));
    // Pass errors stop the road before the graph checks.
    EXPECT_EQ(codes(m_service.validateTwc(passError).diagnostics), (std::vector<std::string>{"error 101", "error 104"}));
    const GraphResult beforeTheChecks = m_service.parseToFlowGraph(passError, SourceFormat::Twc, {});
    EXPECT_FALSE(beforeTheChecks.editable);
    EXPECT_TRUE(beforeTheChecks.graphJson.empty());

    // The unreachable step is found only by the graph checks.
    EXPECT_TRUE(m_service.formatTwc(unreachable).ok);
    const GraphResult graph = m_service.parseToEditorGraph(unreachable, SourceFormat::Twc, true, {});
    EXPECT_TRUE(graph.editable);
    EXPECT_TRUE(graph.diagnostics.empty());
    const Diagnostics checked = m_service.validateTwc(unreachable).diagnostics;
    EXPECT_EQ(codes(checked), std::vector<std::string>{"error 301"});
    // Spans of the request's own text name no file.
    EXPECT_EQ(checked.at(0).spans.at(0).file, "");
}

class IncludeFolders : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_root = fs::path(STV_BINARY_DIR) / "server-work" / info->name();
        fs::remove_all(m_root);
        for (const char* folder : {"a", "b", "a/sub", "outside/sub"}) {
            fs::create_directories(m_root / folder);
        }
        m_root = fs::canonical(m_root);
        write("a/both.p", "from a");
        write("b/both.p", "from b");
        write("b/only_b.p", "only b");
        write("a/sub/deep.p", "deep");
        write("outside/secret.p", "secret");
        write("outside/sub/deep.p", "secret");
        fs::create_symlink(m_root / "outside" / "secret.p", m_root / "a" / "link.p");
        fs::create_symlink(m_root / "a" / "both.p", m_root / "b" / "link_to_a.p");
        ASSERT_EQ(mkfifo((m_root / "a" / "fifo.p").c_str(), 0600), 0);
        write("b/fifo.p", "regular in b");
    }
    void TearDown() override { fs::remove_all(m_root); }

    void write(const std::string& name, const std::string& text) const {
        std::ofstream(m_root / name, std::ios::binary) << text;
    }
    std::string read(const std::string& name, io::LinkFreeOpen by = io::LinkFreeOpen::Kernel) const {
        IncludePathFileReader reader({(m_root / "a").string(), (m_root / "b").string()}, by);
        const auto result = reader.readFile(name);
        return result.isOk() ? result.value() : result.error().message;
    }

    fs::path m_root;
};

// Both ways of opening without links (the kernel's, and the walk older kernels get) read the same.
TEST_F(IncludeFolders, ImportsAreReadOnlyFromInsideTheFoldersInTheirOrder) {
    for (const io::LinkFreeOpen by : {io::LinkFreeOpen::Kernel, io::LinkFreeOpen::Walk}) {
        SCOPED_TRACE(by == io::LinkFreeOpen::Kernel ? "kernel" : "walk");
        EXPECT_EQ(read("both.p", by), "from a");
        EXPECT_EQ(read("only_b.p", by), "only b");
        EXPECT_EQ(read("sub/deep.p", by), "deep");
        EXPECT_EQ(read("sub/../both.p", by), "from a");
        EXPECT_EQ(read((m_root / "b" / "only_b.p").string(), by), "only b");
        // A link that stays inside the folders is followed.
        EXPECT_EQ(read("link_to_a.p", by), "from a");
        // A pipe would hang the server: skipped, the next folder's regular file is read.
        EXPECT_EQ(read("fifo.p", by), "regular in b");
        EXPECT_EQ(read("missing.p", by), "Cannot open file: missing.p (searched 2 include paths)");

        const std::string outside = (m_root / "outside" / "secret.p").string();
        EXPECT_EQ(read(outside, by), "Cannot open file: " + outside + " (outside the 2 include paths)");
        EXPECT_EQ(read("../outside/secret.p", by), "Cannot open file: ../outside/secret.p (outside the 2 include paths)");
        EXPECT_EQ(read("link.p", by), "Cannot open file: link.p (outside the 2 include paths)");
    }
}

// A folder inside an include folder is swapped with a link to a folder outside, back and forth for
// a fixed number of rounds, while imports are read through it. A read finds the folder's own file
// or fails; it never gets the outside file, which a check followed by an open by name would give
// whenever the swap falls between the two.
TEST_F(IncludeFolders, AFolderSwappedForALinkWhileImportsAreReadNeverLeadsOutside) {
    const fs::path folder = m_root / "a" / "sub";
    const fs::path link = m_root / "a" / "swap";
    fs::create_symlink(m_root / "outside" / "sub", link);
    constexpr int ROUNDS = 40000;  // even: the folder ends where it started
    for (const io::LinkFreeOpen by : {io::LinkFreeOpen::Kernel, io::LinkFreeOpen::Walk}) {
        SCOPED_TRACE(by == io::LinkFreeOpen::Kernel ? "kernel" : "walk");
        IncludePathFileReader reader({(m_root / "a").string()}, by);
        std::atomic<bool> flipping = true;
        std::thread flipper([&] {
            for (int round = 0; round < ROUNDS; ++round) {
                ::renameat2(AT_FDCWD, folder.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE);
            }
            flipping = false;
        });
        int leaked = 0;
        do {
            const auto result = reader.readFile("sub/deep.p");
            leaked += result.isOk() && result.value() != "deep" ? 1 : 0;
        } while (flipping);
        flipper.join();
        EXPECT_EQ(leaked, 0);
        EXPECT_EQ(read("sub/deep.p", by), "deep");
    }
}

TEST_F(IncludeFolders, TheParseMethodsReadImportsThroughTheFolders) {
    std::ostringstream log;
    EditorService service(log);
    const std::string text = "program \"x\"\nimport \"only_b.p\" as helper\nimport \"../outside/secret.p\" as leak\n";
    const GraphResult withFolders = service.parseToFlowGraph(
        text, SourceFormat::Twc, {(m_root / "a").string(), (m_root / "b").string()});
    ASSERT_TRUE(withFolders.editable);
    EXPECT_NE(withFolders.graphJson.find("only b"), std::string::npos);
    EXPECT_EQ(messages(withFolders.diagnostics),
              std::vector<std::string>{"could not read import '../outside/secret.p': Cannot open file: "
                                       "../outside/secret.p (outside the 2 include paths)"});

    // Without folders the parser has no reader: nothing is read, nothing is reported.
    const GraphResult without = service.parseToFlowGraph(text, SourceFormat::Twc, {});
    ASSERT_TRUE(without.editable);
    EXPECT_EQ(without.graphJson.find("only b"), std::string::npos);
    EXPECT_TRUE(without.diagnostics.empty());
}

TEST_F(ServerPipelines, ContainersAreDecodedStrictlyThenReadWithTheKeyOfTheirRequest) {
    const auto container = [&](const std::string& text) {
        return m_service.parseToFlowGraph(text, SourceFormat::Tws, {});
    };
    // A decoding failure leaves the schema alone.
    const GraphResult empty = container("");
    EXPECT_FALSE(empty.editable);
    ASSERT_EQ(empty.diagnostics.size(), 1u);
    EXPECT_EQ(empty.diagnostics[0].message, "Invalid TWS base64 payload");
    EXPECT_EQ(codeNumber(empty.diagnostics[0].code), 10);
    EXPECT_EQ(m_log.str(), "");

    const GraphResult open = container(encodeBase64(slurp(FIXTURES / "demo.tws")));
    EXPECT_TRUE(open.editable) << (open.diagnostics.empty() ? "" : open.diagnostics[0].message);
    EXPECT_FALSE(open.graphJson.empty());

    // Enciphered: the reader's own failure under the wrong key, a program under the right one.
    const std::string enciphered = encodeBase64(slurp(FIXTURES / "demo.enc.tws"));
    const GraphResult wrongKey = container(enciphered);
    EXPECT_FALSE(wrongKey.editable);
    ASSERT_FALSE(wrongKey.diagnostics.empty());
    EXPECT_EQ(wrongKey.diagnostics[0].message, "Cannot decode TWS payload: invalid data or incorrect script key");
    m_service.setScriptKeyOptions(ScriptKeyOptions{KEY_HEX, ""});
    EXPECT_TRUE(container(enciphered).editable);

    m_service.setScriptKeyOptions(ScriptKeyOptions{"zz", ""});
    const GraphResult badKey = container(enciphered);
    EXPECT_FALSE(badKey.editable);
    ASSERT_EQ(badKey.diagnostics.size(), 1u);
    EXPECT_EQ(badKey.diagnostics[0].message, "--script-key-hex: expected 64 hex digits (32 bytes)");
}

}  // namespace
}  // namespace stvcc::server
