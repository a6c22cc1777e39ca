// --to-twc: reading the container, placing its inline scripts, printing and writing the program text.
#include "stvcc/cli/ContainerToTwc.h"

#include <filesystem>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <system_error>
#include <vector>

#include "stvcc/cli/ArtifactPlan.h"
#include "stvcc/cli/LedgerObserver.h"
#include "stvcc/cli/Refusals.h"
#include "stvcc/cli/TwcExport.h"
#include "stvcc/cli/road/ContainerInput.h"
#include "stvcc/cli/road/FileIo.h"
#include "stvcc/cli/road/LocalConsts.h"
#include "stvcc/cli/road/RunPaths.h"
#include "stvcc/cli/road/StepNormalization.h"
#include "stvcc/schema/SchemaLoader.h"

namespace fs = std::filesystem;

namespace {

// A script to be written beside the output. The code points into the program's own script list, so
// that list must not grow or shrink while these records are in use.
struct InlineScript {
    std::string name;
    std::string fileName;
    std::string path;
    const std::string* code = nullptr;
};

// A script file name from a container is written only as a plain name: no directory part, no
// parent or current directory, nothing absolute.
bool isPlainFileName(const std::string& name) {
    // A slash is enough to refuse a name, so both "/tmp/a.p" and "sub/a.p" fail.
    return !name.empty() && name.find('/') == std::string::npos && name != "." && name != "..";
}

// Puts the path in double quotes and escapes quotes and backslashes inside it, so a path with
// spaces reads as one piece.
std::string quotedPath(const std::string& path) {
    std::ostringstream out;
    out << std::quoted(path);
    return out.str();
}

// What stands at a script's path: nothing, a file with the same text, a file with other text or
// one that cannot be read, or something that is not a regular file.
enum class Existing { Free, Same, Differs, Blocked };

// Compares the script with what is on disk, without changing it. A symbolic link is judged by what
// it points to.
Existing existingFile(const InlineScript& script) {
    std::error_code error;
    const fs::file_status status = fs::status(script.path, error);
    // Tested before the error code, which may be set for a missing file as well; in the other
    // order a free path could count as blocked.
    if (status.type() == fs::file_type::not_found) return Existing::Free;
    if (error || status.type() != fs::file_type::regular) return Existing::Blocked;
    try {
        return readFile(script.path) == *script.code ? Existing::Same : Existing::Differs;
    } catch (const std::bad_alloc&) {
        // Lack of memory says nothing about the file, so it is passed on and not taken for a
        // difference.
        throw;
    } catch (const std::exception&) {
        // A file that cannot be read cannot be shown to hold the script already.
        return Existing::Differs;
    }
}

}  // namespace

int runContainerToTwc(const Options& options, const stvcc::ScriptKeySelection& key, stvcc::PathLedger& ledger,
                      stvcc::ICompileSink& sink) {
    const std::string output = effectiveOutputPath(options);
    sink.progress("Converting TWS to TWC:");
    sink.progress("  Input: " + options.input);
    sink.progress("  Output: " + output);

    // The conversion always reads with the built-in schema; a --schema file is not read.
    stvcc::adapters::SchemaLoader loader;
    auto loaded = loader.loadBuiltIn();
    if (!loaded.isOk()) {
        sink.report("Error loading schema:", loaded.error());
        return 1;
    }
    // A reference, so the local constants applied below change the loaded schema that the reader
    // and the export then use.
    stvcc::schema::Schema& schema = loaded.value();
    LedgerObserver observer(options, ledger, sink);
    std::vector<stvcc::PathLedger::Entry> read;
    stvcc::RunPaths paths(read, &observer);
    if (!applyLocalConsts(loader, schema, LocalConstSource{options.executableDir, "", options.localConstPath}, sink,
                          paths)
             .goOn) {
        return 1;
    }

    auto container = readContainerInput(schema, key, options.input, sink, "Error parsing TWS:");
    if (!container.isOk()) return 1;
    stvcc::ast::Program& program = container.value().program;
    sink.progress("  Name: " + program.name);
    sink.progress("  Pages: " + std::to_string(program.pages.size()));
    normalizeAstForTwcPrint(program);

    // A bare output name such as "prog.twc" has an empty parent, and the current directory stands
    // in for it.
    const fs::path outputParent = fs::path(output).parent_path();
    const fs::path outputDirectory = outputParent.empty() ? fs::path(".") : outputParent;
    std::vector<InlineScript> scripts;
    // Scripts that already name a file, or have no code, are left as they are. For the others the
    // program itself is changed, so that the printed text refers to the file: script "calc" with
    // output "out/prog.twc" gets the file path "calc.p", relative to the text, and is written to
    // "out/calc.p".
    for (auto& script : program.scripts) {
        if (script.filePath || script.code.empty()) continue;
        script.filePath = script.name + ".p";
        scripts.push_back({script.name, *script.filePath, (outputDirectory / *script.filePath).string(), &script.code});
    }

    // Offending names are gathered first, so one run lists them together. A script called "../a"
    // would become "../a.p" and is caught here, before its path is reserved or looked at.
    std::vector<const InlineScript*> outside;
    for (const auto& script : scripts) {
        if (!isPlainFileName(script.fileName)) outside.push_back(&script);
    }
    if (!outside.empty()) {
        sink.message("Error: refusing to write a script file outside the output directory:");
        for (const InlineScript* script : outside) {
            sink.message("  script '" + script->name + "' would be written as " + script->fileName);
        }
        return 1;
    }

    // The script paths have to be in the ledger before the checks that follow, which compare the
    // log and the output with what this run will write.
    std::vector<std::string> scriptPaths;
    for (const auto& script : scripts) {
        ledger.reserve(script.path, ROLE_INLINE_SCRIPT);
        scriptPaths.push_back(script.path);
    }
    if (refuseLogClash(options, ledger, sink) || refuseTargetClash(output, scriptPaths, ledger, sink)) return 1;

    std::vector<std::string> blocked;
    std::vector<std::string> overwritten;
    std::vector<stvcc::SidecarFile> sidecars;
    // Sorts the scripts by what is on disk. A file that already holds the same code needs no
    // writing, so running the conversion twice is not refused; the free paths alone become
    // sidecars.
    for (const auto& script : scripts) {
        switch (existingFile(script)) {
            case Existing::Same: break;
            case Existing::Blocked: blocked.push_back(script.path); break;
            case Existing::Differs: overwritten.push_back(script.path); break;
            case Existing::Free: sidecars.push_back({script.path, *script.code}); break;
        }
    }
    // Both refusals come before the export, so a refused run has written neither the text nor a
    // script.
    if (!blocked.empty()) {
        sink.message("Error: a script file cannot be written, the path is taken by something that is not a file:");
        for (const auto& path : blocked) sink.message("  " + path);
        return 1;
    }
    if (!overwritten.empty()) {
        sink.message(std::string("Error: refusing to overwrite existing script ") +
                     (overwritten.size() == 1 ? "file" : "files") + " next to " + output + ":");
        for (const auto& path : overwritten) sink.message("  " + path);
        sink.message("note: each inline script is written as <name>.p beside the output; choose an output directory "
                     "of its own with -o");
        return 1;
    }

    stvcc::twc::VerifiedPrintHooks hooks;
    hooks.trace = flowTraceOf(options);
    // The text and the sidecars are handed over together, so that they can be written as one set.
    const stvcc::TwcExportResult exported = stvcc::exportVerifiedTwc(program, schema, output, sidecars, hooks);
    // Diagnostics are shown whether or not the export succeeded; the exit code decides that, not
    // the presence of a message.
    if (!exported.diagnostics.empty()) sink.report("", exported.diagnostics);
    if (!exported.error.empty()) sink.message("Error: " + exported.error);
    if (exported.exitCode != 0) return 1;
    // Lists the scripts written in this run; those found unchanged on disk are not named.
    for (const auto& sidecar : sidecars) sink.progress("  Wrote inline script: " + quotedPath(sidecar.path));
    std::cout << output << "\n";
    return 0;
}
