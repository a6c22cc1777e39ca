// The usage text of qorcc.
#include "qorcc/cli/Usage.h"

namespace qorcc::cli {

std::string_view usageText() {
    // Adjacent literals join into one static array, so the returned view stays valid for the whole
    // run. Each piece needs its own \n, or two lines of help run together.
    return "usage: qorcc <subcommand> [options] [projectDir]\n"
           "\n"
           "subcommands:\n"
           "  build      <projectDir>   compile tw_project.json + main.p \u2192 main.amx + <id>.bin\n"
           "  validate   <projectDir>   validate project schema; emit diagnostics\n"
           "  generate   <projectDir>   load + validate + emit project.inc (no compile)\n"
           "  extract    <projectDir>   browse main.p \u2192 JSON manifest of public/EmitEvent/Subscribe\n"
           "  sync-stubs <projectDir>   reconcile endpoints[] \u2194 main.p; emit new mainPContent\n"
           "  info                      print qorcc identity (version, hashes, platform)\n"
           "\n"
           "options:\n"
           "  --json                  (default) emit one JSON document on stdout\n"
           "  --only=N1,N2,...        sync-stubs only \u2014 restrict to listed endpoints\n"
           "  --export-rules          info only \u2014 emit canonical PAWN identifier rules JSON\n"
           "  --verbose               echo per-phase notes to stderr\n"
           "\n"
           "exit codes:\n"
           "  0  success\n"
           "  1  build/validate failure (diagnostics in JSON output)\n"
           "  2  invocation error (bad args, missing project)\n"
           "  3  internal/spawn failure (worker missing, etc.)\n";
}

}  // namespace qorcc::cli
