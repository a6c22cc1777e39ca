// CompileJob: the single entry into the script compiler core, with its source hooks and its results.
#pragma once

// The one way into the script compiler core from outside stvcc/pawn: a command line and two source
// hooks in, the image, the log and the messages out. The core keeps its state in process-wide
// variables; this entry is what serialises, resets and hooks them, so no caller touches them.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace stvcc::pawn {

// Asked for every source the core opens: a path to read instead, or nothing to read it as named.
using SourceRewriteFn = std::function<std::optional<std::string>(const std::string&)>;
// Told of every source the core opens: the name asked for, then the path read instead when rewritten.
using SourceObserverFn = std::function<void(const std::string&)>;

struct CompileJob {
    // The core's command line, the program name first; the core takes the program's folder as its own.
    std::vector<std::string> arguments;
    SourceRewriteFn rewrite;    // may be empty
    SourceObserverFn observer;  // may be empty
    // The image takes the stack the size report estimates plus 32 cells where that is more than
    // the "-S" stack: the image a second compilation with that "-S" would make, and its log.
    bool stackFromEstimate = false;
    // Files inside this folder are named relative to it in the debug information (a working
    // folder of a random name would make every image differ); empty names every file as opened.
    std::string debugFolder;
};

struct CompileRun {
    // 0 success (warnings allowed), 1 at least one error, 3 usage text shown or aborted.
    int status = 0;
    // The image; empty unless the status is 0.
    std::vector<std::uint8_t> image;
    // What the core printed (the size report among it) and its message lines.
    std::string log;
    std::string messages;
};

// One whole compilation, started from the state every compilation starts from. Waits while another
// compilation runs; the hooks exist only for the length of the call, also when a hook throws.
CompileRun runCompileJob(const CompileJob& job);

}  // namespace stvcc::pawn
