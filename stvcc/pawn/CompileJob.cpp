// Runs one compilation of the script compiler core: takes the lock, installs hooks, resets and collects.
#include "stvcc/pawn/CompileJob.h"

#include "stvcc/pawn/sc.h"

namespace stvcc::pawn {

namespace {

// Clears both hooks, the stack request and the debug folder when the compilation leaves, whichever way it leaves.
class InstalledHooks {
public:
    explicit InstalledHooks(const CompileJob& job) {
        setSourceRewrite(job.rewrite);
        setSourceObserver(job.observer);
        pc_stackfromestimate = job.stackFromEstimate;
        pc_debugfolder = job.debugFolder;
    }
    ~InstalledHooks() {
        clearSourceRewrite();
        clearSourceObserver();
        pc_stackfromestimate = false;
        pc_debugfolder.clear();
    }
    InstalledHooks(const InstalledHooks&) = delete;
    InstalledHooks& operator=(const InstalledHooks&) = delete;
};

}  // namespace

CompileRun runCompileJob(const CompileJob& job) {
    // The core keeps pointers into the argument texts for the whole call.
    std::vector<std::string> texts = job.arguments;
    std::vector<char*> argv;
    argv.reserve(texts.size() + 1);
    for (std::string& text : texts) {
        argv.push_back(text.data());
    }
    argv.push_back(nullptr);

    const auto lock = acquireCompilerLock();
    resetCompilerState();
    CompileRun run;
    {
        const InstalledHooks hooks(job);
        run.status = pc_compile(static_cast<int>(texts.size()), argv.data());
    }
    run.log = getLog();
    run.messages = getErrors();
    if (run.status == 0) {
        run.image.assign(getBytecode().begin(), getBytecode().end());
    }
    // Nothing of this compilation stays in the host buffers for the next caller to see.
    resetCompilerState();
    return run;
}

}  // namespace stvcc::pawn
