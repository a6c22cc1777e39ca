// The fixture of the qorcc end-to-end tests: each test works in a fresh folder of its own on a
// copy of a shipped example project, and runs the real qorcc with the stand-in compiler worker,
// told through its environment how to behave.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include <nlohmann/json.hpp>

#include "tests/e2e/ExamplesDir.h"
#include "tests/e2e/qorcc/QorccProcess.h"

namespace qorcc::e2e {

const fs::path SOURCE_DIR = fs::path(STV_SOURCE_DIR);
const fs::path EXECUTABLE = fs::path(STV_BINARY_DIR) / "qorcc";
const fs::path WORKER = QORCC_TEST_WORKER;

inline std::uint32_t u32(const std::string& bytes, std::size_t at) {
    const auto b = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])); };
    return b(0) | (b(1) << 8) | (b(2) << 16) | (b(3) << 24);
}

// The public function names of a script image.
inline std::vector<std::string> publicNames(const std::string& image) {
    std::vector<std::string> names;
    const std::uint32_t recordSize = static_cast<unsigned char>(image[10]) | (static_cast<unsigned char>(image[11]) << 8);
    for (std::uint32_t at = u32(image, 0x20); at < u32(image, 0x24); at += recordSize) {
        names.emplace_back(image.c_str() + u32(image, at + 4));
    }
    return names;
}

// The codes of a document's diagnostics, each followed by a blank.
inline std::string codes(const nlohmann::json& document) {
    std::string text;
    for (const auto& diagnostic : document["diagnostics"]) text += diagnostic.value("code", "") + " ";
    return text;
}

class QorccRun : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root_ = fs::path(STV_BINARY_DIR) / "e2e-work" / "qorcc" / (std::string(info->test_suite_name()) + "." + info->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "capture");
        fs::create_directories(root_ / "tmp");
        root_ = fs::canonical(root_);
        project = root_ / "project";
        useExample("coldchain");
    }

    // The project folder becomes a fresh copy of a shipped example: the files a project is made
    // of, not whatever else a user's own runs left in the example's folder (its project.inc).
    void useExample(const std::string& name) const {
        fs::remove_all(project);
        fs::create_directories(project);
        for (const char* file : {"tw_project.json", "main.p", "tw_natives.inc"}) {
            fs::copy_file(example(name) / file, project / file);
        }
    }

    static fs::path example(const std::string& name) { return ::e2e::examplesDir() / "qorcc" / name; }

    void TearDown() override {
        if (!HasFailure()) fs::remove_all(root_);
    }

    // A run from the test's folder with the stand-in worker and a private temporary folder.
    Invocation invocation(std::vector<std::string> args) const {
        Invocation run;
        run.executable = EXECUTABLE;
        run.args = std::move(args);
        run.workDir = root_;
        run.env["QORCC_PAWN_WORKER_PATH"] = WORKER.string();
        run.env["QORCC_NATIVES_INC_PATH"] = std::nullopt;
        run.env["QORCC_TEST_WORKER_MODE"] = std::nullopt;
        run.env["QORCC_TEST_WORKER_PASS"] = std::nullopt;
        run.env["TMPDIR"] = (root_ / "tmp").string();
        return run;
    }

    Outcome launch(const Invocation& invocation) const { return runProcess(invocation, root_ / "capture"); }
    Outcome run(std::vector<std::string> args) const { return launch(invocation(std::move(args))); }

    // A run whose standard output must be one document.
    nlohmann::json document(const Outcome& outcome) const {
        EXPECT_EQ(outcome.out.find('\n'), outcome.out.size() - 1) << outcome.out;
        return nlohmann::json::parse(outcome.out);
    }

    void write(const fs::path& path, const std::string& text) const { std::ofstream(path, std::ios::binary) << text; }

    std::string earlyFailure(const std::string& code, const std::string& message) const {
        return R"({"diagnostics":[{"code":")" + code + R"(","message":")" + message +
               R"(","severity":"error","source":"qorcc"}],"ok":false})" + "\n";
    }

    // Every entry under a folder, relative.
    static std::vector<std::string> listing(const fs::path& folder) {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            names.push_back(fs::relative(entry.path(), folder).string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path root_;
    fs::path project;
};

}  // namespace qorcc::e2e
