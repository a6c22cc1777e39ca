// Where the compile road reports as it runs, and the observer of the files it reads.
#pragma once

#include <string>

#include "stvcc/Diagnostic.h"

namespace stvcc {

// Where the compile road's progress and reports go, as it runs; the caller decides how they are
// shown (the command line writes them out, tests collect them).
class ICompileSink {
public:
    virtual ~ICompileSink() = default;
    // A progress line ("Parsing: x.twc"), without its line feed.
    virtual void progress(const std::string& line) = 0;
    // A step's diagnostics under its header; an empty header stands for no header line.
    virtual void report(const std::string& header, const Diagnostics& diagnostics) = 0;
    // A message line as written, without its line feed ("Error: ...", "warning: ...").
    virtual void message(const std::string& line) = 0;
    // A message line that stands for one diagnostic: shown as the line, and kept as the diagnostic,
    // with its code, where reports are kept as diagnostics.
    virtual void codedMessage(const std::string& line, const Diagnostic& diagnostic) {
        (void)diagnostic;
        message(line);
    }
};

// Hears nothing: for callers that read the outcome alone.
class SilentCompileSink final : public ICompileSink {
public:
    void progress(const std::string&) override {}
    void report(const std::string&, const Diagnostics&) override {}
    void message(const std::string&) override {}
};

// Told of every file the road reads or depends on, and asked at the points where a run may refuse
// to go on because of them (a log or output that would overwrite one of them).
class IRunPathObserver {
public:
    virtual ~IRunPathObserver() = default;
    virtual void pathUsed(const std::string& path, const std::string& role) = 0;
    // True stops the road; the observer has said why.
    virtual bool refusesRun() = 0;
};

}  // namespace stvcc
