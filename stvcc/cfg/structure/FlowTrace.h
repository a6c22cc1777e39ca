// FlowTrace: the trace tags, level and stream the flow analyses write their trace lines to.
#pragma once

#include <iosfwd>
#include <string>

namespace stvcc::cfg {

// Trace tags of the flow analyses, each with its one trailing blank.
inline constexpr const char* TRACE_LOOPS = "[CFG:LOOPS] ";
inline constexpr const char* TRACE_EDGES = "[CFG:EDGES] ";
inline constexpr const char* TRACE_INFER = "[CFG:INFER] ";
// U+2192 with a blank on each side, as the trace texts write an edge.
inline constexpr const char* TRACE_ARROW = " \u2192 ";

// Where the flow analyses write their trace lines, and how many: level 1 for -v, 2 for -vv, 3 for
// -vvv, nothing without a stream. The command line hands in its verbosity and standard error.
struct FlowTrace {
    int level = 0;
    std::ostream* out = nullptr;

    // Whether lines of this level are written; callers format a line only when they are.
    bool at(int lineLevel) const { return out && level >= lineLevel; }
    // One line: the tag, the text and a line feed.
    void write(const char* tag, const std::string& text) const;
};

}  // namespace stvcc::cfg
