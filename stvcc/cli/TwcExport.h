// Proven program text written with its script files, all or none.
#pragma once

#include <string>
#include <vector>

#include "stvcc/Diagnostic.h"
#include "stvcc/ast/Program.h"
#include "stvcc/schema/Schema.h"
#include "stvcc/twc/printer/VerifiedPrint.h"

namespace stvcc {

// A script file written beside converted program text.
struct SidecarFile {
    std::string path;
    std::string text;
};

struct TwcExportResult {
    int exitCode = 0;  // 0 every file written; 1 refused or a write failed
    Diagnostics diagnostics;
    std::string error;  // empty on success
};

// Prints the program as proven program text and writes it with its script files, all or none.
// Nothing is written when the text is not proven, or when a script file would not lie directly
// beside the output.
TwcExportResult exportVerifiedTwc(const ast::Program& program, const schema::Schema& schema,
                                  const std::string& outputPath, const std::vector<SidecarFile>& sidecars,
                                  const twc::VerifiedPrintHooks& hooks);

}  // namespace stvcc
