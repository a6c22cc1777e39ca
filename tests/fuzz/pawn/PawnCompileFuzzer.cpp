// libFuzzer target for the script compiler core: the input is a whole script.
// Build: cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DSTV_BUILD_FUZZ=ON
//        cmake --build build-fuzz --target stvcc_pawn_fuzzer
// Run:   ASAN_OPTIONS=max_malloc_fill_size=1000000 build-fuzz/stvcc_pawn_fuzzer -max_total_time=300 -timeout=10
//        (the script file lives in a folder of its own under $TMPDIR, removed at exit)
//        (filling whole fresh blocks, not just their first 4 KiB, makes a read past the
//        end of a line buffer show at once instead of depending on earlier inputs)
// Every include name resolves to the script itself (through the rewrite hook), so
// include, once-guard and nesting paths are reached without a file tree.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "stvcc/pawn/sc.h"

namespace {

// The folder of this process's script file, under $TMPDIR. It goes when the process exits
// normally; a crash or timeout ends the process at once and leaves it with the reproducer.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "pawnfuzzXXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        m_path = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

const std::string& workDir() {
    static const ScratchFolder folder;
    return folder.path();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string script = workDir() + "/script.p";
    FILE* fp = std::fopen(script.c_str(), "wb");
    if (fp == nullptr) return 0;
    std::fwrite(data, 1, size, fp);
    std::fclose(fp);

    auto lock = stvcc::pawn::acquireCompilerLock();
    stvcc::pawn::resetCompilerState();
    stvcc::pawn::setSourceRewrite([script](const std::string& name) -> std::optional<std::string> {
        if (name == script) return std::nullopt;
        return script;
    });
    std::string program = workDir() + "/scriptcc";
    std::string sflag = "-S=33", oflag = "-O3", pflag = "-p", dflag = "-d2";
    std::string scriptArg = script;
    char* argv[] = {program.data(), scriptArg.data(), sflag.data(), oflag.data(), pflag.data(), dflag.data(), nullptr};
    int code = pc_compile(6, argv);
    stvcc::pawn::clearSourceRewrite();
    if (code < 0 || code > 3) std::abort();
    return 0;
}
