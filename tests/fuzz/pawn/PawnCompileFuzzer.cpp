// libFuzzer target for the script compiler core: the input is a whole script.
// Build: cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DSTV_BUILD_FUZZ=ON
//        cmake --build build-fuzz --target stvcc_pawn_fuzzer
// Run:   ASAN_OPTIONS=max_malloc_fill_size=1000000 build-fuzz/stvcc_pawn_fuzzer -max_total_time=300 -timeout=10
//        (the script file lives in a folder of its own under $TMPDIR, removed at exit)
//        (filling whole fresh blocks, not just their first 4 KiB, makes a read past the
//        end of a line buffer show at once instead of depending on earlier inputs)
// Every include name resolves to the script itself (through the rewrite hook), so
// include, once-guard and nesting paths are reached without a file tree.
//
// After every input a fixed probe script is compiled and must give exactly what it gave in
// the fresh process: whatever an input leaves behind in the compiler's state is reported at
// that input, not as a stray fault many inputs later.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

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

struct Compiled {
    int code = -1;
    std::vector<unsigned char> image;
    std::string errors;
    std::string log;

    bool operator==(const Compiled&) const = default;
};

Compiled compileFile(const std::string& script) {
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
    Compiled result;
    result.code = pc_compile(6, argv);
    stvcc::pawn::clearSourceRewrite();
    result.image = stvcc::pawn::getBytecode();
    result.errors = stvcc::pawn::getErrors();
    result.log = stvcc::pawn::getLog();
    return result;
}

bool writeFile(const std::string& path, const void* data, std::size_t size) {
    FILE* fp = std::fopen(path.c_str(), "wb");
    if (fp == nullptr) return false;
    std::fwrite(data, 1, size, fp);
    std::fclose(fp);
    return true;
}

// Touches what inputs may leave behind: strings and escapes, packed characters, arrays with
// indirection tables, states, switch tables, a warning and the stack estimate.
constexpr char kProbe[] = R"(native print(const s[]);
#pragma rational Float(2)
new table[][] = [''one'', ''three''];
new Float:ratio = 1.25;
main() {
    new s{} = "a\tb";
    s{0}++;
    print(s);
    print(table[1]);
    state on;
    tick(3);
}
tick(n) <on> {
    switch (n) {
        case 1 .. 3: print("low");
        default: print("high");
    }
    new unused;
}
)";

const std::string& probePath() {
    static const std::string path = workDir() + "/probe.p";
    return path;
}

const Compiled& probeReference() {
    static const Compiled reference = [] {
        if (!writeFile(probePath(), kProbe, sizeof kProbe - 1)) std::abort();
        return compileFile(probePath());
    }();
    return reference;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Compiled& reference = probeReference();   // the first call compiles it in the fresh process
    const std::string script = workDir() + "/script.p";
    if (!writeFile(script, data, size)) return 0;
    const int code = compileFile(script).code;
    if (code < 0 || code > 3) std::abort();

    const Compiled probe = compileFile(probePath());
    if (!(probe == reference)) {
        std::fprintf(stderr, "state carried into the next compilation: the probe script compiled differently\n"
                             "expected %d, %zu image bytes, messages:\n%s\ngot %d, %zu image bytes, messages:\n%s\n",
                     reference.code, reference.image.size(), reference.errors.c_str(), probe.code,
                     probe.image.size(), probe.errors.c_str());
        std::abort();
    }
    return 0;
}
