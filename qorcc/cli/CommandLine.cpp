// Parses a qorcc command line into its subcommand, options and project folder, or a refusal.
#include "qorcc/cli/CommandLine.h"

namespace qorcc::cli {

namespace {

// Reads the argument list once from left to right into a ParsedArgs. The first bad argument goes
// through refuse, which keeps the fields read so far and adds the error. The subcommand is stored
// unchecked, so an unknown one still parses and is left for the caller to turn down.
std::vector<std::string> splitNames(const std::string& list) {
    std::vector<std::string> names;
    std::size_t start = 0;
    // The inclusive bound lets the last name end at list.size(), after which start is one past it
    // and the loop stops. "a,,b" gives "a" and "b", and an empty list gives no names.
    while (start <= list.size()) {
        std::size_t end = list.find(',', start);
        if (end == std::string::npos) end = list.size();
        if (end > start) names.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

ParsedArgs refuse(ParsedArgs parsed, std::string message) {
    parsed.ok = false;
    parsed.error = std::move(message);
    return parsed;
}

}  // namespace

ParsedArgs parseArgs(const std::vector<std::string>& args) {
    ParsedArgs parsed;
    if (args.size() < 2) return refuse(parsed, "missing subcommand (build|validate|generate|extract|sync-stubs|info)");
    parsed.subcommand = args[1];
    const std::string onlyPrefix = "--only=";
    for (std::size_t i = 2; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Accepted with every subcommand and without effect.
        if (arg == "--json") continue;
        if (arg == "--verbose") {
            parsed.verbose = true;
        } else if (arg.starts_with(onlyPrefix)) {
            if (parsed.subcommand != "sync-stubs") return refuse(parsed, "--only is only valid for `sync-stubs`");
            parsed.only = splitNames(arg.substr(onlyPrefix.size()));
        } else if (arg == "--export-rules") {
            if (parsed.subcommand != "info") return refuse(parsed, "--export-rules is only valid for `info`");
            parsed.exportRules = true;
        } else if (arg.starts_with("-")) {
            // Tested after the known flags and before the folder, so a folder named "-x" has to be
            // written as "./-x".
            return refuse(parsed, "unknown flag: " + arg);
        } else if (parsed.projectDir.empty()) {
            parsed.projectDir = arg;
        } else {
            return refuse(parsed, "unexpected positional argument: " + arg);
        }
    }
    return parsed;
}

}  // namespace qorcc::cli
