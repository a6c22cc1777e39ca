// The parsed qorcc command line and its parser.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qorcc::cli {

struct ParsedArgs {
    std::string subcommand;  // verbatim, may begin with "-"
    std::filesystem::path projectDir;
    bool verbose = false;
    std::vector<std::string> only;  // endpoint names of the last --only=
    bool exportRules = false;
    bool ok = true;
    std::string error;  // the refusal when `ok` is false
};

// `qorcc <subcommand> [options] [projectDir]`; `args` starts with the program name. The first
// refusal stops the parse.
ParsedArgs parseArgs(const std::vector<std::string>& args);

}  // namespace qorcc::cli
