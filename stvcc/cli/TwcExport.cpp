// Printing a program as proven program text and writing it with its script files, all or none.
#include "stvcc/cli/TwcExport.h"

#include <algorithm>
#include <filesystem>

#include "stvcc/cli/FileReplacement.h"
#include "stvcc/cli/road/PathLedger.h"

namespace fs = std::filesystem;

namespace stvcc {

namespace {

fs::path directoryOf(const std::string& path) {
    const fs::path parent = fs::path(path).parent_path();
    return (parent.empty() ? fs::path(".") : parent).lexically_normal();
}

// Script names come from a container: a script file may only be a plain file name in the output's
// own directory, never a path that climbs out of it or names the output itself.
bool liesBeside(const SidecarFile& sidecar, const std::string& outputPath) {
    const fs::path name = fs::path(sidecar.path).filename();
    return !name.empty() && name != "." && name != ".." && directoryOf(sidecar.path) == directoryOf(outputPath) &&
           !isSameFile(sidecar.path, outputPath);
}

}  // namespace

TwcExportResult exportVerifiedTwc(const ast::Program& program, const schema::Schema& schema,
                                  const std::string& outputPath, const std::vector<SidecarFile>& sidecars,
                                  const twc::VerifiedPrintHooks& hooks) {
    TwcExportResult result;
    const auto outside = std::find_if(sidecars.begin(), sidecars.end(),
                                      [&](const SidecarFile& sidecar) { return !liesBeside(sidecar, outputPath); });
    if (outside != sidecars.end()) {
        result.exitCode = 1;
        result.error = "refusing to write " + outside->path + " — a script file must lie beside " + outputPath;
        return result;
    }

    twc::VerifiedPrintResult printed = twc::printVerifiedTwc(program, schema, hooks);
    result.diagnostics = std::move(printed.diagnostics);
    if (!printed.verified) {
        const bool differs = std::any_of(result.diagnostics.begin(), result.diagnostics.end(),
                                         [](const Diagnostic& d) { return codeNumber(d.code) == 720; });
        result.exitCode = 1;
        result.error = "refusing to write " + outputPath +
                       (differs ? " — the generated TWC does not reproduce the program"
                                : " — the generated TWC would not re-parse");
        return result;
    }

    std::vector<PendingFile> files;
    for (const SidecarFile& sidecar : sidecars) files.push_back({sidecar.path, sidecar.text, true});
    files.push_back({outputPath, printed.text, true});
    result.error = writeFilesReplacing(files);
    result.exitCode = result.error.empty() ? 0 : 1;
    return result;
}

}  // namespace stvcc
