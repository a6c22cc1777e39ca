// One qorcc run: reads the process's inputs, parses the command line and dispatches to a road.
#include "qorcc/cli/QorccMain.h"

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "qorcc/cli/BuildCommand.h"
#include "qorcc/cli/CommandLine.h"
#include "qorcc/cli/ExtractCommand.h"
#include "qorcc/cli/GenerateCommand.h"
#include "qorcc/cli/InfoCommand.h"
#include "qorcc/cli/OutputDocument.h"
#include "qorcc/cli/RunContext.h"
#include "qorcc/cli/SyncStubsCommand.h"
#include "qorcc/cli/Usage.h"
#include "qorcc/cli/ValidateCommand.h"

namespace qorcc::cli {

namespace fs = std::filesystem;

namespace {

// Runs the tool once, from raw process arguments to an exit status. runQorcc gathers the streams,
// the executable's path and two environment variables into a RunContext, and dispatch parses the
// arguments and hands that context to one road. An exception that escapes a road is caught in
// runQorcc and becomes a JSON document on standard output with status 3. The activity text is
// shared between the two, so that an out-of-memory document can name the work it stopped.
std::string variable(const char* name) {
    const char* value = std::getenv(name);
    // An unset variable and an empty one look the same from here on.
    return value != nullptr ? value : "";
}

// The real executable, symbolic links resolved, wherever it was started from.
fs::path runningExecutable() {
    std::error_code error;
    // This link exists on Linux. Where it cannot be read the path stays empty, and the searches
    // beside the executable are skipped.
    fs::path path = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : path;
}

int refuse(std::ostream& err, const std::string& message) {
    // Usage errors go to the error stream as plain text, so the output stream gets no JSON
    // document for them.
    err << "qorcc: " << message << "\n\n" << usageText();
    return 2;
}

// What a road does, in the words of "out of memory while ...".
const char* roadActivity(const std::string& subcommand) {
    if (subcommand == "build") return "building the project";
    if (subcommand == "validate") return "validating the project";
    if (subcommand == "generate") return "generating project.inc";
    if (subcommand == "extract") return "extracting the script's symbols";
    if (subcommand == "sync-stubs") return "synchronising the stubs";
    if (subcommand == "info") return "describing the tool";
    return "reading the command line";
}

int dispatch(const std::vector<std::string>& args, const RunContext& context, const char*& activity) {
    const ParsedArgs parsed = parseArgs(args);
    if (!parsed.ok) return refuse(context.err, parsed.error);
    const std::string& subcommand = parsed.subcommand;
    // Set before the road starts. It refers to the caller's variable and points to a string
    // literal, so it outlives the unwinding of this function and needs no memory.
    activity = roadActivity(subcommand);
    if (subcommand == "info") return runInfo(context, parsed.exportRules);
    if (subcommand == "generate") return runGenerate(context, parsed.projectDir);
    if (subcommand == "build") return runBuild(context, parsed.projectDir, parsed.verbose);
    if (subcommand == "validate") return runValidate(context, parsed.projectDir);
    if (subcommand == "extract") return runExtract(context, parsed.projectDir);
    if (subcommand == "sync-stubs") return runSyncStubs(context, parsed.projectDir, parsed.only);
    // Help counts only in the subcommand's place: "qorcc --help" prints the usage with status 0,
    // while "qorcc build --help" is refused as an unknown flag.
    if (subcommand == "--help" || subcommand == "-h") {
        context.err << usageText();
        return 0;
    }
    return refuse(context.err, "unknown subcommand: " + subcommand);
}

}  // namespace

int runQorcc(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    // Declared outside the try block so that the handlers can read it.
    const char* activity = "starting";
    try {
        const RunContext context{out, err, runningExecutable(), variable("QORCC_PAWN_WORKER_PATH"),
                                 variable("QORCC_NATIVES_INC_PATH")};
        std::vector<std::string> args;
        // With no arguments at all the list stays empty, and the parser refuses it as a missing
        // subcommand.
        for (int i = 0; i < argc; ++i) args.emplace_back(argv[i] != nullptr ? argv[i] : "");
        // The context and the arguments are destroyed before a handler runs, which frees their
        // memory for the failure document.
        return dispatch(args, context, activity);
    } catch (const std::bad_alloc&) {
        // A limit the user set, not a fault of ours: said as such, with the road it stopped.
        writeOutOfMemory(activity, out);
    } catch (const std::exception& error) {
        writeInternalFailure(std::string("unhandled exception: ") + error.what(), out);
    } catch (...) {
        writeInternalFailure("unhandled non-std exception", out);
    }
    // Reached only from the handlers above, since a finished dispatch returns its own status.
    return 3;
}

}  // namespace qorcc::cli
