// Runs the compiler core the way the script adapter does: lock, reset, pc_compile,
// copy out image, log and messages. Scripts live in a private temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "stvcc/pawn/sc.h"

namespace pawntest {

struct RunResult {
    int code = -1;
    std::vector<unsigned char> image;
    std::string log;
    std::string errors;
};

class ScriptDir {
public:
    ScriptDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "pawnfrontXXXXXX").string();
        if (char* made = ::mkdtemp(pattern.data())) path_ = made;
    }
    ~ScriptDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScriptDir(const ScriptDir&) = delete;
    ScriptDir& operator=(const ScriptDir&) = delete;

    std::string write(const std::string& name, const std::string& text) const {
        std::filesystem::path file = path_ / name;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
        return file.string();
    }
    std::string path(const std::string& name = "") const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

inline RunResult runCompiler(const std::vector<std::string>& args) {
    auto lock = stvcc::pawn::acquireCompilerLock();
    stvcc::pawn::resetCompilerState();
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    RunResult result;
    result.code = pc_compile(static_cast<int>(copy.size()), argv.data());
    result.image = stvcc::pawn::getBytecode();
    result.log = stvcc::pawn::getLog();
    result.errors = stvcc::pawn::getErrors();
    // Every image must hold exactly the code the emitters counted: a peephole rule
    // that misstates the cells it saves shows up here.
    if (result.code == 0 && !result.image.empty()) {
        EXPECT_EQ(asm_measured_codesize, code_idx) << "code generator count and assembled code differ";
    }
    return result;
}

// Little-endian fields of an image.
inline std::uint32_t u32(const std::vector<unsigned char>& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

inline std::uint16_t u16(const std::vector<unsigned char>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

// Compiles one script the way the adapter calls the core.
inline RunResult compileScript(const ScriptDir& dir, const std::string& source, std::vector<std::string> extra = {},
                               const std::string& debug = "-d0") {
    std::string script = dir.write("script.p", source);
    std::vector<std::string> args = {dir.path("scriptcc"), script, "-S=33", "-O3", "-p", debug, "-i" + dir.path()};
    args.insert(args.end(), extra.begin(), extra.end());
    return runCompiler(args);
}

}  // namespace pawntest
