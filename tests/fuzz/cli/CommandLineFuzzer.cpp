// libFuzzer target for the command line's two readers of outside text: the argument vector
// (the input split at NUL bytes) and the free text of standard error that the JSON diagnostics
// document classifies. The document must always be valid JSON.
// Build: scripts/build.sh fuzz   (or cmake with clang++ and -DSTV_BUILD_FUZZ=ON)
// Run:   build/fuzz/stvcc_command_line_fuzzer -max_total_time=300
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "stvcc/cli/ArtifactPlan.h"
#include "stvcc/cli/DiagnosticTranscript.h"
#include "stvcc/cli/Options.h"

namespace {

class NullBuffer : public std::streambuf {
protected:
    int_type overflow(int_type character) override { return traits_type::not_eof(character); }
    std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    std::vector<std::string> args{"stvcc"};
    std::size_t start = 0;
    while (start <= text.size() && args.size() < 64) {
        const std::size_t end = std::min(text.find('\0', start), text.size());
        args.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    std::vector<const char*> argv;
    for (const std::string& arg : args) argv.push_back(arg.c_str());

    NullBuffer sink;
    std::streambuf* previous = std::cerr.rdbuf(&sink);
    const Options options = parseArgs(static_cast<int>(argv.size()), argv.data());
    std::cerr.rdbuf(previous);
    if (options.argError && !options.showHelp) std::abort();  // every error shows the usage
    for (std::size_t i = 1; i < options.emit.size(); ++i) {
        if (!(options.emit[i - 1] < options.emit[i])) std::abort();  // sorted, no repeats
    }
    (void)planArtifacts(options);

    stvcc::DiagnosticTranscript transcript;
    transcript.freeText(text);
    const std::string document = transcript.toJson(1);
    if (!nlohmann::json::accept(document)) std::abort();
    return 0;
}
