// What the generator writes must be valid script code: project.inc is compiled, with a
// main script and stand-ins for the device includes, by the script compiler core, and the
// image is read back: its public functions, the natives it calls and the texts in its data.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "qorcc/domain/Project.h"
#include "qorcc/infrastructure/CppCodeGenerator.h"
#include "qorcc/infrastructure/JsonProjectLoader.h"
#include "qorcc/infrastructure/StdFilesystem.h"
#include "qorcc/usecases/ValidateProjectUseCase.h"
#include "stvcc/pawn/CompileJob.h"
#include "tests/e2e/ExamplesDir.h"
#include "tests/qorcc/infrastructure/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace qorcc::domain;

const fs::path kFixtures = fs::path(STV_SOURCE_DIR) / "tests/qorcc/infrastructure";

struct Image {
    int code = -1;
    std::string messages;
    std::vector<unsigned char> bytes;

    std::uint32_t u32(std::size_t at) const {
        return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (std::uint32_t{bytes[at + 3]} << 24);
    }

    // Names of the records of one header table (publics at 0x20, natives at 0x24).
    std::set<std::string> names(std::size_t table) const {
        std::set<std::string> found;
        const std::uint32_t recordSize = bytes[10] | (bytes[11] << 8);
        for (std::uint32_t at = u32(table); at < u32(table + 4); at += recordSize) {
            found.insert(reinterpret_cast<const char*>(bytes.data() + u32(at + 4)));
        }
        return found;
    }

    // The data section read as text twice: packed strings (four characters per cell, the
    // first in the highest byte) and unpacked ones (one character per cell).
    std::string dataText() const {
        const std::uint32_t data = u32(16), heap = u32(20);
        std::string packed, unpacked;
        for (std::uint32_t at = data; at + 4 <= heap; at += 4) {
            const std::uint32_t cell = u32(at);
            for (int shift = 24; shift >= 0; shift -= 8) packed.push_back(static_cast<char>((cell >> shift) & 0xFF));
            unpacked.push_back(static_cast<char>(cell & 0xFF));
        }
        return packed + '\x01' + unpacked;
    }
};

// The message lines other than the warning this compiler gives every generated include: 229 for
// array locals initialised in braces, which it reads as packed. `init` draws none, as the natives
// include declares it.
std::string unexpectedMessages(const std::string& messages) {
    std::string unexpected;
    std::size_t start = 0;
    while (start < messages.size()) {
        const std::size_t end = messages.find('\n', start);
        const std::string line = messages.substr(start, end - start);
        const bool known = line.find(": warning 229: packed and unpacked arrays are mixed") != std::string::npos;
        if (!known) unexpected += line + "\n";
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return unexpected;
}

// Compiles main.p beside the generated include, the way the script adapter drives the core.
Image compile(const std::string& projectInc, const std::string& mainPrefix = "") {
    qorcctest::TempDir dir;
    dir.write("project.inc", projectInc);
    dir.write("tw_natives.inc",
              qorcctest::readWhole(e2e::examplesDir() / "qorcc/coldchain/tw_natives.inc"));
    dir.write("float.inc", qorcctest::readWhole(fs::path(STV_SOURCE_DIR) / "tests/qorcc/worker/include/float.inc"));
    const fs::path main = dir.write("main.p", mainPrefix + qorcctest::readWhole(kFixtures / "script/main.p"));

    stvcc::pawn::CompileJob job;
    job.arguments = {(dir.path() / "scriptcc").string(), main.string(), "-p", "-O3", "-d0",
                     "-S=1024", "-i" + dir.path().string(), "-o" + (dir.path() / "main").string()};
    const stvcc::pawn::CompileRun run = stvcc::pawn::runCompileJob(job);
    Image image;
    image.code = run.status;
    image.messages = run.messages;
    image.bytes = run.image;
    return image;
}

TEST(ProjectIncCompile, TrackerProjectCompilesWithoutMessages) {
    qorcc::infrastructure::StdFilesystem fileSystem;
    const auto loaded = qorcc::infrastructure::JsonProjectLoader(fileSystem).load(kFixtures / "golden/tracker");
    const auto validated = qorcc::usecases::ValidateProjectUseCase().validate(loaded.project);
    ASSERT_FALSE(validated.hasErrors());

    const Image image = compile(qorcc::infrastructure::CppCodeGenerator().generateProjectInc(validated.project));
    ASSERT_EQ(image.code, 0) << image.messages;
    EXPECT_EQ(unexpectedMessages(image.messages), "");
    ASSERT_GE(image.bytes.size(), 64u);
    EXPECT_EQ(image.names(0x20), (std::set<std::string>{"init", "onLive", "setMode"}));
    EXPECT_EQ(image.names(0x24),
              (std::set<std::string>{"AddOrUpdateConfig", "ArchiveClientIsRegistered", "ArchiveRegisterClient",
                                     "ConfigNewMeta", "DataMapNew", "Delay", "Diagnostics", "MetaAddField", "NewMeta",
                                     "RegisterEvent", "RegisterLiveDataCallback", "RegisterSignature", "SetVar",
                                     "Subscribe", "float"}));
    const std::string data = image.dataText();
    for (const char* text : {"TrackerCfg", "_cfg_trackercfg_desc", "gw.example \"main\"\\1", "sys/\"time\"",
                             "5f0c2a8e-7d41-4b9a-9c3e-2b8f6d1e4a70", "_arch_trip_id"}) {
        EXPECT_NE(data.find(text + std::string(1, '\0')), std::string::npos) << text;
    }
}

// Texts that try to leave their string literal or comment stay inside it: the injected call
// never reaches the image, and the device receives the texts as they were written.
TEST(ProjectIncCompile, HostileTextsStayInsideTheirLiterals) {
    Project project;
    project.configName = "Cfg\"); Injected(); //";
    project.version = "1.0\\";
    project.scriptId = "id\nInjected();";
    ConfigField text;
    text.name = "greeting";
    text.type = FieldType::STRING;
    text.defaultValue = std::string("line1\nline2 \"quoted\" \\");
    ConfigField mode;
    mode.name = "mode";
    mode.type = FieldType::ENUM;
    mode.enumOptions = {{"a\"b", 0}, {"tab\there", 1}};
    project.configFields = {text, mode};
    project.endpoints = {{"x\", 0, { FST_CELL }); Injected(); RegisterSignature(\"y", {}}};
    project.subscriptions = {{"path\nInjected();", "fn\r\nInjected();"}};
    project.events = {{"ev\\", {}}};

    const Image image = compile(qorcc::infrastructure::CppCodeGenerator().generateProjectInc(project),
                                "native Injected();\n");
    ASSERT_EQ(image.code, 0) << image.messages;
    EXPECT_EQ(unexpectedMessages(image.messages), "");
    EXPECT_FALSE(image.names(0x24).contains("Injected"));
    const std::string data = image.dataText();
    for (const std::string& expected : {project.configName, project.scriptId,
                                        std::get<std::string>(text.defaultValue), std::string("a\"b"),
                                        std::string("tab\there"), project.endpoints[0].name,
                                        project.subscriptions[0].path, project.subscriptions[0].function,
                                        std::string("ev\\")}) {
        EXPECT_NE(data.find(expected + '\0'), std::string::npos) << expected;
    }
}

}  // namespace
